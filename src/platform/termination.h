#pragma once
// SIGTERM, SIGHUP and SIGINT ask the program to stop as Esc does: the flag is
// set, a running transfer command gets the signal too, and an idle wait wakes
// so the flag is seen at once. A signal that is ignored when the handlers are
// installed (nohup) stays ignored.
#include <atomic>
#include <string>

namespace nrover {

void installTerminationHandlers();
// Set once one of the signals has arrived.
const std::atomic<bool>& terminationRequested();
// The number of the last of them to arrive, 0 before any has.
const std::atomic<int>& terminationSignal();
// "SIGTERM", "SIGHUP", "SIGINT"; "signal N" for any other number.
std::string signalName(int signal);

} // namespace nrover
