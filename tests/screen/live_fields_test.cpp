#include "screen/run_screen.h"
#include "screen_fixture.h"

namespace nrover::test {
namespace {

// The clock keeps time through a pause while the status screen shows it on a
// terminal: each whole second within the pause is drawn and shown. In the
// terminal view and without a terminal the pause is one sleep, shown once.
TEST_F(ScreenTest, ClockTicksThroughAPauseOnlyWhereItIsShown) {
    struct Case {
        const char* what;
        bool fullScreen;
        bool onTerminal;
        int presents;
        std::string timeField; // row 11 from column 14 after the pause
    };
    const Case cases[] = {
        {"status screen", false, true, 3, " 2:05:11 pm"},
        {"terminal view", true, true, 1, std::string(11, ' ')},
        {"no terminal", false, false, 1, " 2:05:09 pm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clock.setTimeOfDay("14:05:09");
        fake.clock.advance(500); // half way into the second
        fake.screen.clear();
        fake.screen.presents = 0;
        fake.screen.onTerminal = c.onTerminal;
        run.fullScreenMode = c.fullScreen;
        const std::int64_t start = fake.clock.monotonicMs();
        const std::size_t pausesBefore = fake.clock.pauses().size();

        pauseShowingClock(run, 2500);

        EXPECT_EQ(fake.clock.monotonicMs() - start, 2500);
        ASSERT_EQ(fake.clock.pauses().size(), pausesBefore + 1);
        EXPECT_EQ(fake.screen.presents, c.presents);
        EXPECT_EQ(textAt(11, 14, 11), c.timeField);
        EXPECT_EQ(fake.screen.shown(), fake.screen.dump()) << "the last tick was not shown";
    }
}

} // namespace
} // namespace nrover::test
