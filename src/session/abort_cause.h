#pragma once
// What ended an aborted session, told in the report and the headless output
// ("Aborted by Esc", "Aborted by SIGTERM"), so a log read the next morning
// says whether the user or the system stopped the run.
#include <string>

namespace nrover {

struct Run;

// "Esc", or the name of the termination signal that asked for the stop.
std::string abortCause(const Run& run);

// Writes "Aborted by " and the cause as a line of the report and a note.
void tellAbortCause(Run& run);

} // namespace nrover
