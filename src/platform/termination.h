#pragma once
// SIGTERM, SIGHUP and SIGINT ask the program to stop as Esc does: the flag is
// set, the stop descriptor turns readable, and a running transfer command
// gets the signal too. A signal that is ignored when the handlers are
// installed (nohup) stays ignored. SIGPIPE is ignored: standard output read
// by a pipe that closes (`| head -1`) must not cut a call short; the writes
// fail with EPIPE instead, and a command the program runs gets SIGPIPE back.
#include "platform/stop_signal.h"

#include <atomic>
#include <string>

namespace nrover {

void installTerminationHandlers();
// Set once one of the signals has arrived.
const std::atomic<bool>& terminationRequested();
// The flag with its descriptor (readable from the first signal on), once the
// handlers are installed.
StopSignal terminationSignal();
// The number of the last of them to arrive, 0 before any has.
const std::atomic<int>& lastTerminationSignal();
// "SIGTERM", "SIGHUP", "SIGINT"; "signal N" for any other number.
std::string signalName(int signal);

} // namespace nrover
