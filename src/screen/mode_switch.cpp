/*
 * Blanks the screen row by row when the view changes, in the colours in effect, and announces the
 * terminal view on the bottom row.
 */
#include "screen/mode_switch.h"

#include "platform/text_screen.h"

#include <string>

namespace nrover {

namespace {
constexpr int noticeRow = 25;
constexpr int lastScrollRow = 24;
constexpr const char* fullScreenNotice = "Mode switched to full screen...";

void blankRow(TextScreen& screen, int row, int width) {
    screen.writeAt(row, 1, std::string(static_cast<std::size_t>(width), ' '));
}
} // namespace

void clearForTerminalView(TextScreen& screen) {
    // From the outside in: rows 1 and 23, 2 and 22, ... 12 (twice).
    for (int k = 1; k <= 12; ++k) {
        // k = 1 blanks rows 1 and 23, and k = 12 meets itself, since 24 - 12 is 12 again.
        blankRow(screen, k, screenCols);
        blankRow(screen, lastScrollRow - k, screenCols);
    }
    // One column short of the full width, so the bottom right corner cell is not written.
    blankRow(screen, noticeRow, screenCols - 1);
    screen.writeAt(noticeRow, 1, fullScreenNotice);
}

void clearForStatusScreen(TextScreen& screen) {
    for (int row = 1; row <= lastScrollRow; ++row)
        blankRow(screen, row, screenCols);
}

} // namespace nrover
