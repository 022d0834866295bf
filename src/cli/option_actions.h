#pragma once
// What the options do. None of them takes the directory lock, opens a port
// or writes a file.
#include "cli/command_line.h"

namespace nrover {

// Carries out a command line whose action is not a run; returns the exit status.
int runOption(const CommandLine& line);

} // namespace nrover
