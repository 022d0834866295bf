#pragma once
// The fields of the status screen that move while a call goes on: the Date and
// Time of the clock, and the recent text under "Current Activity :". They are
// brought up to date whenever a frame is about to be shown, not on every pass
// of a wait, and the clock keeps time through the program's pauses; all of it
// only while the status screen is up.
#include <string_view>

namespace nrover {

class Clock;
class TextScreen;

// The clock, then the recent text at row 21, column 3, in the colours in
// effect and without clearing the rest of the row.
void drawLiveFields(TextScreen& screen, Clock& clock, std::string_view recentText);

} // namespace nrover
