#pragma once
// SIGTERM, SIGHUP and SIGINT ask the program to stop as Esc does: the flag is
// set, a running transfer command gets the signal too, and pauses and idle
// waits end early so the flag is seen at once.
#include <atomic>

namespace nrover {

void installTerminationHandlers();
// Set once one of the signals has arrived.
const std::atomic<bool>& terminationRequested();

} // namespace nrover
