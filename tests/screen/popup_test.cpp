/*
 * Checks the message box that showPopup draws over the screen: a double-line frame on rows 8 to
 * 13, columns 20 to 59, with up to two centred texts on rows 10 and 11. The tests read the cells
 * back for position and colour, and look at the notes the screen keeps of the texts shown.
 */
#include "screen/popup.h"

#include "screen_fixture.h"

namespace nrover::test {
namespace {

// Top row first, for screen rows 8 to 13. A frame character takes three bytes in UTF-8 but one in
// CP437, so a row is converted before it is compared with 40 cells.
const std::vector<std::string> expectedBox{
    "╔══════════════════════════════════════╗", "║                                      ║",
    "║                                      ║", "║                                      ║",
    "║                                      ║", "╚══════════════════════════════════════╝",
};

TEST_F(ScreenTest, PopupDrawsADoubleLineBox) {
    // Colours other than the screen's 14 on 1 tell the box's cells from untouched ones.
    fake.screen.setColors(15, 4);
    showPopup(fake.screen, "", "");
    for (int row = 8; row <= 13; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(textAt(row, 20, 40), utf8ToCp437(expectedBox[static_cast<std::size_t>(row - 8)]));
        EXPECT_TRUE(coloursAt(row, 20, 40, 15, 4));
        // Nothing outside the box.
        EXPECT_EQ(textAt(row, 1, 19), std::string(19, ' '));
        EXPECT_EQ(textAt(row, 60, 21), std::string(21, ' '));
        EXPECT_TRUE(coloursAt(row, 60, 21, 14, 1));
    }
    EXPECT_EQ(fake.screen.rowText(7), std::string(80, ' '));
    EXPECT_EQ(fake.screen.rowText(14), std::string(80, ' '));
    EXPECT_EQ(fake.screen.cursor(), (CursorPos{12, 1}));
}

// (80 - n) / 2 with halves to the even neighbour.
TEST_F(ScreenTest, PopupCentresEachText) {
    // Lengths 7 and 13 together pin the rule: rounding halves up would put 36.5 at 37, and cutting
    // them off would put 33.5 at 33.
    const std::vector<std::pair<std::string, int>> cases{
        {"Not found!", 35},             // 10 characters
        {"Session file", 34},           // 12
        {"file transfer software", 29}, // 22
        {"Loading", 36},                // 7: 36.5 goes down to the even 36
        {"Session In Prog", 32},        // 15: 32.5 goes down to 32
        {"Enter session", 34},          // 13: 33.5 goes up to 34
        {"x", 40},                      // 1: 39.5 goes up to 40
    };
    for (const auto& [text, col] : cases) {
        SCOPED_TRACE(text);
        fake.screen.clear();
        showPopup(fake.screen, text, text);
        EXPECT_EQ(textAt(10, col, text.size()), text);
        EXPECT_EQ(textAt(11, col, text.size()), text);
        EXPECT_EQ(textAt(10, col - 1, 1), " ");
    }
}

TEST_F(ScreenTest, PopupShowsBothLinesAndNotesThem) {
    showPopup(fake.screen, "Session file", "Not found!");
    // Twelve characters from column 34 leave 13 spaces on either side within the 38 columns of the
    // frame.
    EXPECT_EQ(textAt(10, 21, 38), "             Session file             ");
    EXPECT_EQ(textAt(11, 21, 38), "              Not found!              ");
    showPopup(fake.screen, "Please wait...", "");
    // The screen is not cleared in between, so an empty second text has to erase "Not found!".
    EXPECT_EQ(textAt(11, 21, 38), std::string(38, ' '));
    // The two texts are joined by a space; an empty second one adds no trailing space.
    EXPECT_EQ(fake.screen.notes,
              (std::vector<std::string>{"Session file Not found!", "Please wait..."}));
}

} // namespace
} // namespace nrover::test
