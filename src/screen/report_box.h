#pragma once
// The screen that closes every session.
#include <string_view>

namespace nrover {

class TextScreen;

// Clears the screen and draws the "Session Report" box on rows 4 to 12 with
// the line "Session Name:<name> Completed at <12-hour time> on <date>" at
// row 10, column 10, in the colours in effect. The line is also passed on as
// a plain line for a run without a screen. time12 is the 12-hour time.
void showReportBox(TextScreen& screen, std::string_view sessionName, std::string_view time12,
                   std::string_view date);

} // namespace nrover
