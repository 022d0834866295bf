#pragma once
// The activity line: what the program is doing right now, in one fixed place.
#include <string_view>

namespace nrover {

class TextScreen;

// Shows the text followed by "..." in a 36-character field: the Function
// field (row 9, column 14) on the status screen, row 25 from column 1 in the
// full-screen view. Leaves the cursor where it was, so a terminal view or a
// prompt in progress goes on undisturbed.
void writeActivityField(TextScreen& screen, bool fullScreen, std::string_view text);

} // namespace nrover
