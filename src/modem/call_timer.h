#pragma once
// The per-call time limit. The timer only reports; its handler runs between
// two steps of the program: at the start of every receive step and after
// every pause.
#include <cstdint>

namespace nrover {

struct Run;

inline constexpr std::int64_t callTimeLimitSeconds = 3000;

void startCallTimer(Run& run);
void stopCallTimer(Run& run);
// Runs the timer's handler when it has fired: sets maxTimeExceeded, shows
// "Max time online exceeded" and sets the reason "OK". The next receive step
// ends the call.
void serviceCallTimer(Run& run);
// A blocking pause, the clock on the status screen ticking through it, with
// the timer served afterwards.
void pauseFor(Run& run, std::int64_t ms);

} // namespace nrover
