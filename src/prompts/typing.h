#pragma once
// Typing keys to the board (session/keys.h): the texts with their
// placeholders filled in, each CR ending a line as sendLine ends it, END the
// call's command end, pauses as the call's pauses. A step's keys are the
// call's dialect's.
#include "session/dialect.h"

#include <string>

namespace nrover {

struct Run;

// The values of the step being typed, for its placeholders; the user's and
// the board's (name, password, birth date, telephone) come from the run.
struct StepValues {
    std::string command, request, arguments, door, file, reply, description1, description2, name;
};

void typeKeys(Run& run, const Keys& keys, const StepValues& values = {});
void typeStep(Run& run, Step step, const StepValues& values = {});

} // namespace nrover
