#include "platform/platform.h"

#include "support/fake_platform.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

// A keyboard holding the start of an escape sequence for a given time.
class HoldingKeyboard : public Keyboard {
public:
    std::string poll() override { return {}; }
    std::int64_t settlesInMs() const override { return settles; }
    std::int64_t settles = -1;
};

// The idle wait sleeps until the earliest deadline any part gives: the
// keyboard's escape time, the call's timer, the waiter's own moment. The
// fake clock stops at the next whole second when nothing is due sooner.
TEST(Idle, WakesAtTheEarliestDeadlineOfItsParts) {
    struct Case {
        const char* what;
        bool timerArmed; // armed at 0 for a second
        std::int64_t keyboardMs;
        std::int64_t waiterAtMs;
        std::int64_t wokeAtMs;
    };
    const Case cases[] = {
        {"nothing due", false, -1, -1, 1300},
        {"escape time", false, 50, -1, 350},
        {"call's timer", true, -1, -1, 1000},
        {"waiter before the keyboard", false, 600, 400, 400},
        {"keyboard before the waiter and the timer", true, 200, 800, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakePlatform fake;
        HoldingKeyboard keyboard;
        keyboard.settles = c.keyboardMs;
        Platform platform{fake.clock, fake.files,  fake.screen,
                          keyboard,   fake.serial, fake.commands};
        if (c.timerArmed) fake.clock.startTimer(1);
        fake.clock.advance(300);
        fake.clock.setTimeOfDay("14:05:09"); // the next second at 1300
        idle(platform, {.atMs = c.waiterAtMs});
        EXPECT_EQ(fake.clock.monotonicMs(), c.wokeAtMs);
    }
}

} // namespace
} // namespace nrover
