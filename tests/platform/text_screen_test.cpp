#include "platform/text_screen.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

// A write puts its bytes from the cursor on, in the current colours, drops
// what would pass column 80 and leaves the cursor after the last byte written.
TEST(TextScreen, WriteStopsAtTheRightEdge) {
    struct Case {
        int col;
        std::string text;
        std::string rowEnd; // columns 71-80 afterwards
        int cursorCol;
    };
    const Case cases[] = {
        {71, "ABCDEFGHIJ", "ABCDEFGHIJ", 81}, // exactly to the edge
        {75, "ABCDEFGHIJ", "....ABCDEF", 81}, // cut at the edge
        {80, "XY", ".........X", 81},
        {81, "XY", "..........", 81}, // already past the edge: nothing
        {73, "", "..........", 73},
        {72, "\x1b\xcd", ".\x1b\xcd.......", 74}, // any byte is a glyph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " " + c.text);
        TextScreen screen;
        screen.setColors(7, 0);
        screen.moveTo(3, 71);
        screen.write(std::string(10, '.'));
        screen.setColors(14, 1);
        screen.writeAt(3, c.col, c.text);
        EXPECT_EQ(screen.rowText(3).substr(70), c.rowEnd);
        EXPECT_EQ(screen.cursor(), (CursorPos{3, c.cursorCol}));
        for (int col = 71; col <= 80; ++col) {
            bool written = col >= c.col && col < c.col + static_cast<int>(c.text.size());
            EXPECT_EQ(screen.cell(3, col).fg, written ? 14 : 7) << col;
            EXPECT_EQ(screen.cell(3, col).bg, written ? 1 : 0) << col;
        }
        EXPECT_EQ(screen.rowText(4), std::string(80, ' ')); // never spills onto the next row
    }
}

} // namespace
} // namespace nrover
