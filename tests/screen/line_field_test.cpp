/*
 * Checks the bracketed input field on row 11 by queueing keys on the fake keyboard, running
 * readLineField and comparing the returned text, the drawn cells and the cursor. Enter ends the
 * read, so each test queues it last. Keys can also come due later on the fake clock, which tests
 * the waiting without real delay.
 */
#include "screen/line_field.h"

#include "screen_fixture.h"

namespace nrover::test {
namespace {

const std::string enter = "\r";
const std::string esc = "\x1b";
const std::string backspace = "\b";
// Extended keys are two bytes starting with NUL; without the explicit length the string would end
// at the NUL and be empty.
const std::string cursorUp = std::string("\0H", 2);
const std::string functionKey1 = std::string("\0;", 2);

TEST_F(ScreenTest, LineFieldKeys) {
    struct Case {
        const char* what;
        std::vector<std::string> keys; // Enter is pressed after these
        std::string result;
    };
    const std::vector<Case> cases{
        {"letters are taken in upper case", {"a", "b", "c"}, "ABC"},
        {"a ninth key is ignored", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, "ABCDEFGH"},
        {"room again after a backspace",
         {"a", "b", "c", "d", "e", "f", "g", "h", backspace, "z"},
         "ABCDEFGZ"},
        {"Esc empties the text", {"a", "b", esc}, ""},
        {"typing goes on after Esc", {"a", esc, "m"}, "M"},
        {"Backspace first does nothing", {backspace, "x"}, "X"},
        {"Backspace removes the last character", {"a", "b", backspace}, "A"},
        {"extended keys change nothing", {"a", cursorUp, functionKey1, "b"}, "AB"},
        {"digits, punctuation and controls are kept", {"1", ".", "\x01", "~"}, "1.\x01~"},
        {"nothing typed", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.screen.clear();
        for (const auto& key : c.keys)
            fake.keyboard.press(key);
        fake.keyboard.press(enter);
        EXPECT_EQ(readLineField(fake.platform, 8), c.result);
        // The field stays: brackets at 35 and 44, the text from 36, the cursor after it.
        std::string area = c.result + std::string(8 - c.result.size(), ' ');
        EXPECT_EQ(textAt(11, 35, 10), "[" + area + "]");
        // A full field puts the cursor on the closing bracket: 36 + 8 = 44.
        EXPECT_EQ(fake.screen.cursor(), (CursorPos{11, 36 + static_cast<int>(c.result.size())}));
        EXPECT_TRUE(fake.screen.cursorVisible());
        // Nothing may be left over, or the next case would read it as its own input.
        EXPECT_TRUE(fake.keyboard.empty());
    }
}

// The field stands centred for any width: "[" at 39 - w/2, rounded down.
TEST_F(ScreenTest, LineFieldPlacement) {
    // The result is rounded, not w/2: width 7 gives 35.5 and so 35, where 39 - 7/2 in integers
    // would give 36.
    const std::vector<std::pair<int, int>> cases{{8, 35}, {7, 35}, {1, 38}, {20, 29}};
    for (const auto& [width, bracket] : cases) {
        SCOPED_TRACE(width);
        fake.screen.clear();
        fake.keyboard.press(enter);
        readLineField(fake.platform, width);
        // The extra three columns are the space before the field and the two brackets.
        EXPECT_EQ(textAt(11, bracket - 1, static_cast<std::size_t>(width) + 3),
                  " [" + std::string(static_cast<std::size_t>(width), ' ') + "]");
        EXPECT_EQ(fake.screen.cursor(), (CursorPos{11, bracket + 1}));
    }
}

// While nobody types, the field idles instead of polling in a tight loop.
TEST_F(ScreenTest, LineFieldIdlesBetweenKeys) {
    fake.screen.setCursorVisible(false);
    fake.keyboard.press("q", 4000);
    fake.keyboard.press(enter, 9000);
    EXPECT_EQ(readLineField(fake.platform, 8), "Q");
    EXPECT_GE(fake.clock.monotonicMs(), 9000);
    // Each poll that finds nothing must be matched by an idle; the 2 allows for the polls that
    // find "q" and Enter.
    EXPECT_LE(fake.keyboard.polls(), fake.clock.idleCount() + 2);
    EXPECT_GT(fake.screen.presents, 0);
}

} // namespace
} // namespace nrover::test
