#pragma once
// The pop-up box: a double-line frame on rows 8 to 13, columns 20 to 59, with
// two centred lines of text, for moments when the status screen is not (yet)
// the thing to look at.
#include <string_view>

namespace nrover {

class TextScreen;

// Draws the box in the colours in effect, the first text centred on row 10
// and the second on row 11 (an empty text writes nothing), and leaves the
// cursor at column 1 of row 12. The box stays until something is drawn over
// it. The two texts are also passed on as one plain line for a run without a
// screen.
void showPopup(TextScreen& screen, std::string_view first, std::string_view second);

} // namespace nrover
