#include "platform/screen_text.h"

#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

// What is left in the terminal is the screen's written part: blank rows above
// and below go, a blank row inside stays, trailing blanks are cut, and a
// terminal without UTF-8 gets the box in ASCII.
TEST(ScreenLines, KeepsTheWrittenRowsReadable) {
    ScreenModel screen;
    screen.clear();
    screen.writeAt(4, 1, utf8ToCp437(" ┌──┤ Box ├═╗"));
    screen.writeAt(6, 2, utf8ToCp437("│ Name:A.SES ½ │"));
    EXPECT_EQ(screenLines(screen, true), " ┌──┤ Box ├═╗\n\n │ Name:A.SES ½ │\n");
    EXPECT_EQ(screenLines(screen, false), " +--+ Box +-+\n\n | Name:A.SES ? |\n");

    ScreenModel blank;
    blank.clear();
    EXPECT_EQ(screenLines(blank, true), "");
}

} // namespace
} // namespace nrover
