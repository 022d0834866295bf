#pragma once
// The activity line: what the program is doing right now, in one fixed place,
// with a time-stamped copy in the session report.
#include <string_view>

namespace nrover {

struct Run;

// Shows the text followed by "..." in a 36-character field: the Function
// field (row 9, column 14) on the status screen, row 25 from column 1 in the
// full-screen view. Leaves the cursor where it was, so a terminal view or a
// prompt in progress goes on undisturbed. Appends the whole text to the
// session report when it is open, and passes it on as a plain line for a run
// without a screen.
void showActivity(Run& run, std::string_view text);

} // namespace nrover
