#include "session/board_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace nrover {
namespace {

std::string row(const BoardScreen& screen, int r) {
    std::string text = screen.rowText(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Recorded streams of the kinds boards send, and where their text ends up.
TEST(BoardScreenTest, StreamsLandWhereATerminalPutsThem) {
    struct Case {
        const char* what;
        std::string stream;
        int row;
        std::string text;
        BoardScreen::Position cursor;
    };
    const Case cases[] = {
        {"a word split by colour codes",
         "\x1b[0;32m\xfe \x1b[1;36mMAIN\x1b[0;36m \x1b[1mMENU\x1b[0m",
         1,
         "\xfe MAIN MENU",
         {1, 12}},
        {"a cursor-addressed form",
         "\x1b[2J\x1b[10;20HLOGIN: \x1b[12;20HPASSW: \x1b[10;27H",
         10,
         "                   LOGIN:",
         {10, 27}},
        {"lines scroll at the last row",
         [] {
             std::string s;
             for (int i = 1; i <= 30; ++i)
                 s += "line " + std::to_string(i) + "\r\n";
             return s;
         }(),
         24,
         "line 30",
         {25, 1}},
        {"code page 437 comes back as its bytes, 0x9b no CSI",
         "\xc9\xcd\xbb \x9b"
         "31m \x80\xff",
         1,
         "\xc9\xcd\xbb \x9b"
         "31m \x80\xff",
         {1, 12}},
        {"cursor moves far outside stop at the edges",
         "\x1b[9999;9999HX\x1b[99999A\x1b[99999DY",
         1,
         "Y",
         {1, 2}},
        {"a repeat before anything was printed repeats a blank",
         "\x1b[b\x1b[5bX\x1b[3b",
         1,
         "      XXXX",
         {1, 11}},
        {"a reset clears all",
         "junk\x1b[5;5Hmore\x1b"
         "cZ",
         1,
         "Z",
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardScreen screen;
        screen.feed(c.stream);
        EXPECT_EQ(row(screen, c.row), c.text);
        EXPECT_EQ(screen.cursor().row, c.cursor.row);
        EXPECT_EQ(screen.cursor().col, c.cursor.col);
    }
}

TEST(BoardScreenTest, ColoursInThePcsOrder) {
    BoardScreen screen;
    // Default, red, bold blue on green, reverse, a 256-colour yellow, RGB white.
    screen.feed("a\x1b[31mb\x1b[1;34;42mc\x1b[0;7md\x1b[0;38;5;226me\x1b[38;2;250;250;250mf");
    const struct {
        int col, fg, bg;
    } want[] = {{1, -1, -1}, {2, 4, -1}, {3, 9, 2}, {4, -1, -1}, {5, 14, -1}, {6, 15, -1}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.col);
        EXPECT_EQ(screen.cell(1, w.col).fg, w.fg);
        EXPECT_EQ(screen.cell(1, w.col).bg, w.bg);
    }
}

TEST(BoardScreenTest, QuestionsGetATerminalsAnswers) {
    BoardScreen screen;
    screen.feed("\x1b[5;10HHi\x1b[6n");
    EXPECT_EQ(screen.takeAnswers(), "\x1b[5;12R");
    screen.feed("\x1b[c\x1b[>c\x1b[5n\x1b[0c");
    // The primary attributes, twice; the secondary and the status report go unanswered.
    EXPECT_EQ(screen.takeAnswers(), std::string(BoardScreen::attributesAnswer) +
                                        std::string(BoardScreen::attributesAnswer));
    EXPECT_EQ(screen.takeAnswers(), "");
    // A question split over two feeds is answered once it is whole.
    screen.feed("\x1b[");
    EXPECT_EQ(screen.takeAnswers(), "");
    screen.feed("6n");
    EXPECT_EQ(screen.takeAnswers(), "\x1b[5;12R");
    // A board that asks a hundred times between two takes gets a few answers.
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "\x1b[6n";
    screen.feed(many);
    EXPECT_EQ(screen.takeAnswers().size(),
              BoardScreen::maxAnswers * std::string("\x1b[5;12R").size());
}

// Whatever the sequences, the screen stays 80x25 and works on.
TEST(BoardScreenTest, HostileSequencesLeaveItWhole) {
    BoardScreen screen;
    std::string flood = "\x1b]0;" + std::string(1 << 20, 'T') + "\x07";
    flood += "\x1bP" + std::string(1 << 20, 'D') + "\x1b\\";
    flood += "\x1b[" + std::string(100000, '1') + ";" + std::string(100000, '9') + "H";
    flood += "\x1b[?1049h\x1b[?2004h\x1b[8;100;300t\x1b#8";
    screen.feed(flood);
    screen.feed("\x1b[2J\x1b[HOK");
    EXPECT_EQ(row(screen, 1), "OK");
    for (int r = 1; r <= BoardScreen::rows; ++r)
        EXPECT_EQ(screen.rowText(r).size(), 80u);
    EXPECT_EQ(screen.cell(26, 1).byte, ' '); // outside: a blank, never a read past the end
}

TEST(BoardScreenTest, ChangedRowsAreTold) {
    BoardScreen screen;
    screen.takeChanged();
    screen.feed("\x1b[3;1Hx\x1b[7;1Hy");
    EXPECT_EQ(screen.takeChanged(), (1u << 2) | (1u << 6));
    EXPECT_EQ(screen.takeChanged(), 0u);
    screen.feed("\x1b[2J");
    EXPECT_EQ(screen.takeChanged(), BoardScreen::allRows);
}

// Erased cells are told: a clear, an erase to the end of the row, a scroll;
// characters printed over cells and cursor moves erase none.
TEST(BoardScreenTest, ErasedCellsAreTold) {
    BoardScreen screen;
    screen.feed("\x1b[2J");
    EXPECT_TRUE(screen.takeErased()[24].all());
    screen.feed("\x1b[3;79Hab\x1b[3;5Hab\x1b[10;1H");
    EXPECT_TRUE(screen.takeErased()[2].none());
    screen.feed("\x1b[3;6H\x1b[K");
    BoardScreen::CellMask erased = screen.takeErased();
    EXPECT_EQ(erased[2].to_string(), std::string(75, '1') + std::string(5, '0')); // columns 80 to 1
    EXPECT_TRUE(erased[3].none());
    screen.feed("\x1b[25;1H\n");
    erased = screen.takeErased();
    EXPECT_TRUE(erased[0].all() && erased[24].all());
}

} // namespace
} // namespace nrover
