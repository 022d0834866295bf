/*
 * Names what stopped the run and sends that one line to both the report and note.
 */
#include "session/abort_cause.h"

#include "platform/termination.h"
#include "session/run.h"

namespace nrover {

namespace {
constexpr const char* abortedByText = "Aborted by ";
constexpr const char* escCause = "Esc";
} // namespace

std::string abortCause(const Run& run) {
    // No stopSignal, or one holding 0, counts as no signal and gives "Esc".
    const int signal = run.stopSignal ? run.stopSignal->load() : 0;
    return signal != 0 ? signalName(signal) : escCause;
}

void tellAbortCause(Run& run) {
    const std::string line = abortedByText + abortCause(run);
    run.report.writeNote(run.platform.clock.timeOfDay(), line);
    run.platform.screen.note(line);
}

} // namespace nrover
