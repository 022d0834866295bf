#pragma once
// The fields of the status screen that move while a call goes on: the Date and
// Time of the clock, and the recent text under "Current Activity :". They are
// brought up to date whenever a frame is about to be shown, not on every pass
// of a wait, and the clock keeps time through the program's pauses; all of it
// only while the status screen is up.
#include "platform/clock.h"

#include <cstdint>

namespace nrover {

struct Run;

// The status screen, not the terminal view, on a screen that is drawn.
bool clockShown(Run& run);
// In status-screen mode: the clock, then the recent text at row 21, column 3,
// in the colours in effect and without clearing the rest of the row.
void drawLiveFields(Run& run);
// A blocking pause in which the clock on the status screen goes on ticking.
// Nothing is read and no key is polled meanwhile; a stoppable pause ends at a
// termination request.
void pauseShowingClock(Run& run, std::int64_t ms, PauseKind kind = PauseKind::stoppable);

} // namespace nrover
