#pragma once
// Waiting for the board: the receive step run pass after pass until what is
// expected stands in the current line. A wait has no time limit of its own;
// it may end the call instead of returning (the receive step's CallEnded).
#include "session/prompt_registry.h"

#include <cstdint>
#include <functional>

namespace nrover {

struct Run;

// Empties the current line, then runs receive passes until found() holds after
// a pass. A pass with nothing to do idles until input, a signal or the timer's
// deadline, and while the status screen shows the clock the next second too.
// wakeAtMs (monotonicMs(), -1 for none) is one more moment to wake at, for a
// found() that looks at the clock; it is read before every idle, so found()
// may move it.
inline constexpr std::int64_t noWakeMs = -1;
void waitUntil(Run& run, const std::function<bool()>& found,
               const std::int64_t& wakeAtMs = noWakeMs);
// The waits of the task sequence, as the call's dialect has them: by default
// a prompt wait returns when the current line contains the target anywhere,
// a menu wait when the current line, from its second character on, begins
// with the title. A dialect may look on the board's screen instead, or not
// wait at all. A text looked for on the screen counts once the board, having
// shown it, has sent nothing for screenSettleMs: a full-screen board draws a
// screen in pieces and drops what is typed before it has finished, and it
// may show a notice ("placed in your download queue") only for a moment
// before the next screen.
inline constexpr std::int64_t screenSettleMs = 500;
// The moment (monotonicMs()) the board will have been quiet for screenSettleMs.
std::int64_t screenSettledAtMs(const Run& run);
void waitForPrompt(Run& run, PromptId target);
void waitForMenu(Run& run, PromptId title);

} // namespace nrover
