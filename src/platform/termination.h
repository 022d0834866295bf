#pragma once
// SIGTERM, SIGHUP and SIGINT ask the program to stop as Esc does: the flag is
// set, a running transfer command gets the signal too, and an idle wait wakes
// so the flag is seen at once. A signal that is ignored when the handlers are
// installed (nohup) stays ignored. SIGPIPE is ignored: standard output read
// by a pipe that closes (`| head -1`) must not cut a call short; the writes
// fail with EPIPE instead, and a command the program runs gets SIGPIPE back.
#include <atomic>

namespace nrover {

void installTerminationHandlers();
// Set once one of the signals has arrived.
const std::atomic<bool>& terminationRequested();

} // namespace nrover
