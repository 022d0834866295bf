#include "screen/clock_display.h"

#include "screen_fixture.h"

namespace nrover::test {
namespace {

// Noon and the hour after midnight are the tricky ones: both are "am", and
// 00 stays 00; the afternoon hours below ten are padded with a space.
TEST(FormatTime12, TwelveHourForm) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"09:05:07", "09:05:07 am"}, {"12:30:00", "12:30:00 am"}, {"13:15:00", " 1:15:00 pm"},
        {"21:59:59", " 9:59:59 pm"}, {"22:00:59", "10:00:59 pm"}, {"23:00:00", "11:00:00 pm"},
        {"00:10:00", "00:10:00 am"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(formatTime12(in), out);
        EXPECT_EQ(formatTime12(in).size(), 11u);
    }
}

// The clock writes over its fields in the colours in effect and puts the
// cursor back, so a terminal view or a line being typed is not disturbed.
TEST_F(ScreenTest, RefreshClockWritesDateAndTimeAndKeepsTheCursor) {
    fake.clock.setTimeOfDay("23:45:01");
    fake.screen.moveTo(21, 40);
    fake.screen.setColors(11, 1);
    refreshClock(fake.screen, fake.clock);
    EXPECT_EQ(textAt(10, 13, 12), " 12-22-2026 ");
    EXPECT_EQ(textAt(11, 13, 13), " 11:45:01 pm ");
    EXPECT_TRUE(coloursAt(10, 14, 10, 11, 1));
    EXPECT_TRUE(coloursAt(11, 14, 11, 11, 1));
    EXPECT_EQ(fake.screen.cursor(), (CursorPos{21, 40}));

    // A later refresh overwrites the earlier time exactly.
    fake.clock.setTimeOfDay("00:00:02");
    fake.screen.setColors(14, 1);
    refreshClock(fake.screen, fake.clock);
    EXPECT_EQ(textAt(11, 13, 13), " 00:00:02 am ");
    EXPECT_TRUE(coloursAt(11, 14, 11, 14, 1));
}

} // namespace
} // namespace nrover::test
