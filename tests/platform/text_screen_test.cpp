#include "platform/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace nrover {
namespace {

// A TAB writes spaces up to the next column 8n+1; in the last eight columns
// that stop lies beyond the row, so the spaces fill the row and the cursor
// wraps to the start of the next one.
TEST(TextScreenTeletype, TabStopsInEveryColumn) {
    for (int col = 1; col <= screenCols; ++col) {
        SCOPED_TRACE(col);
        ScreenModel screen;
        screen.clear();
        screen.moveTo(3, 1);
        for (int i = 1; i < col; ++i)
            screen.teletype('x');
        screen.teletype(9);
        const int stop = ((col - 1) / 8 + 1) * 8 + 1;
        const CursorPos expected = stop > screenCols ? CursorPos{4, 1} : CursorPos{3, stop};
        EXPECT_EQ(screen.cursor(), expected);
        EXPECT_EQ(screen.rowText(3),
                  std::string(col - 1, 'x') + std::string(screenCols - col + 1, ' '));
        EXPECT_EQ(screen.rowText(4), std::string(screenCols, ' '));
    }
}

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
        ScreenModel screen;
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

// Rows 1-24 scroll up one at a time and row 25 stays; a scrolled screen
// equals one written straight with the same rows.
TEST(TextScreen, ScrollingKeepsTheRowsInOrder) {
    ScreenModel scrolled;
    scrolled.writeAt(25, 1, "status line");
    scrolled.moveTo(1, 1);
    for (int i = 1; i <= 30; ++i)
        scrolled.teletype("line " + std::to_string(i) + "\r");
    ScreenModel straight;
    straight.writeAt(25, 1, "status line");
    for (int row = 1; row <= 23; ++row)
        straight.writeAt(row, 1, "line " + std::to_string(row + 7));
    EXPECT_TRUE(scrolled.sameCells(straight)) << scrolled.dump() << straight.dump();
    EXPECT_EQ(scrolled.rowText(1).substr(0, 7), "line 8 ");
    EXPECT_EQ(scrolled.rowText(24), std::string(80, ' '));
    EXPECT_EQ(scrolled.cursor(), (CursorPos{24, 1}));
    straight.writeAt(3, 1, "X");
    EXPECT_FALSE(scrolled.sameCells(straight));
}

// The terminal view takes a batch at once; it must come out as the bytes one
// by one do: wraps, scrolls, control codes, a start past the right edge.
TEST(TextScreen, TeletypeOfABatchIsTheSameAsByteByByte) {
    const std::string longLine(200, 'x');
    const std::string cases[] = {
        "plain text",
        longLine,
        std::string(80, 'a') + "\r\n" + std::string(79, 'b') + "\rc",
        "\rtab\tstop\t" + std::string(40, '-') + "\tend",
        "\x0bhome\x1c\x1c\x1d\x1e\x1f\x1fmoved",
        "\x1b[2J\x08\x07\xcd\xff\x00 glyphs",
        [] {
            std::string many;
            for (int i = 0; i < 40; ++i)
                many += "line " + std::to_string(i) + "\r";
            return many;
        }(),
    };
    for (int startCol : {1, 75, 81}) {
        for (const std::string& bytes : cases) {
            SCOPED_TRACE(std::to_string(startCol) + ": " + bytes.substr(0, 20));
            ScreenModel one;
            ScreenModel batch;
            for (ScreenModel* s : {&one, &batch}) {
                s->setColors(14, 1);
                s->moveTo(23, startCol);
            }
            for (char c : bytes)
                one.teletype(static_cast<std::uint8_t>(c));
            batch.teletype(bytes);
            EXPECT_TRUE(batch.sameCells(one)) << batch.dump() << one.dump();
            EXPECT_EQ(batch.cursor(), one.cursor());
        }
    }
}

// A frame is a value: a copy is equal, and every part of what the user would
// see (a cell, its colours, the cursor, its visibility) makes two frames differ.
TEST(ScreenModel, FramesCompareAsValues) {
    ScreenModel base;
    base.clear();
    base.writeAt(5, 10, "Nightrover");
    const ScreenModel copy = base;
    EXPECT_EQ(copy, base);

    struct Case {
        const char* what;
        void (*change)(ScreenModel&);
    };
    const Case cases[] = {
        {"a cell", [](ScreenModel& s) { s.writeAt(25, 80, "x"); }},
        {"a cell's colours",
         [](ScreenModel& s) {
             const CursorPos at = s.cursor();
             s.setColors(14, 1);
             s.writeAt(5, 10, "N");
             s.setColors(7, 0);
             s.moveTo(at.row, at.col);
         }},
        {"the cursor", [](ScreenModel& s) { s.moveTo(1, 1); }},
        {"its visibility", [](ScreenModel& s) { s.setCursorVisible(false); }},
        {"the colours in effect", [](ScreenModel& s) { s.setColors(15, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenModel changed = base;
        c.change(changed);
        EXPECT_NE(changed, base) << changed.dump();
    }

    // Scrolled or written straight, the same picture is the same frame.
    ScreenModel scrolled;
    for (int i = 1; i <= 30; ++i)
        scrolled.teletype("line " + std::to_string(i) + "\r");
    ScreenModel straight;
    for (int row = 1; row <= 23; ++row)
        straight.writeAt(row, 1, "line " + std::to_string(row + 7));
    straight.moveTo(24, 1);
    EXPECT_EQ(scrolled, straight) << scrolled.dump() << straight.dump();
}

} // namespace
} // namespace nrover
