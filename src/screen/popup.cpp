/*
 * Draws a framed message box over what the screen shows and passes the same message to note as one
 * plain line. The frame is written first because its inner rows are blanks that would wipe the
 * texts, which showPopup then centres with writeCentred.
 */
#include "screen/popup.h"

#include "platform/cp437.h"
#include "platform/text_screen.h"

#include <string>

namespace nrover {

namespace {
constexpr int boxTop = 8;
constexpr int boxBottom = 13;
constexpr int boxLeft = 20;
constexpr int firstTextRow = 10;
constexpr int secondTextRow = 11;
constexpr int cursorRow = 12;
constexpr const char* boxTopRow = "╔══════════════════════════════════════╗";
constexpr const char* boxInnerRow = "║                                      ║";
constexpr const char* boxBottomRow = "╚══════════════════════════════════════╝";

// (80 - length) / 2, halves rounded to the even neighbour.
int centredColumn(int length) {
    // At 33 characters the room is 47 and half of it 23.5, so 23 goes up to 24; at 35 characters
    // the half is 22.5 and 22 stays.
    int room = screenCols - length;
    // A text of 80 characters or more starts at column 1.
    if (room <= 0) return 1;
    int column = room / 2;
    if (room % 2 != 0 && column % 2 != 0) ++column;
    return column;
}

void writeCentred(TextScreen& screen, int row, std::string_view text) {
    if (text.empty()) return;
    screen.writeAt(row, centredColumn(static_cast<int>(text.size())), text);
}
} // namespace

void showPopup(TextScreen& screen, std::string_view first, std::string_view second) {
    static const std::string top = utf8ToCp437(boxTopRow);
    static const std::string inner = utf8ToCp437(boxInnerRow);
    static const std::string bottom = utf8ToCp437(boxBottomRow);
    screen.writeAt(boxTop, boxLeft, top);
    for (int row = boxTop + 1; row < boxBottom; ++row)
        screen.writeAt(row, boxLeft, inner);
    screen.writeAt(boxBottom, boxLeft, bottom);
    writeCentred(screen, firstTextRow, first);
    writeCentred(screen, secondTextRow, second);
    // The second line ends like a printed line: the cursor stands at the
    // start of the next row.
    screen.moveTo(cursorRow, 1);

    std::string line(first);
    // With an empty second text the line ends without a trailing space.
    if (!second.empty()) line += " " + std::string(second);
    screen.note(line);
}

} // namespace nrover
