// Fibers and the waits of several lines as one.
#include "platform/fiber.h"
#include "platform/line_scheduler.h"
#include "platform/program_error.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace nrover {
namespace {

TEST(Fiber, RunsUntilItSuspendsAndGoesOnFromThere) {
    std::vector<std::string> steps;
    Fiber fiber([&] {
        steps.push_back("a1");
        EXPECT_EQ(Fiber::current() != nullptr, true);
        Fiber::suspend();
        steps.push_back("a2");
    });
    EXPECT_EQ(Fiber::current(), nullptr);
    fiber.resume();
    EXPECT_EQ(steps, std::vector<std::string>{"a1"});
    EXPECT_FALSE(fiber.ended());
    fiber.resume();
    EXPECT_EQ(steps, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_TRUE(fiber.ended());
}

// An exception is caught on the stack that threw it: a call's own handlers
// see it, and one it lets out comes to the resume that saw the end.
TEST(Fiber, ExceptionsStayOnTheirStackUntilTheFiberEnds) {
    bool caughtInside = false;
    Fiber fiber([&] {
        try {
            Fiber::suspend();
            throw std::runtime_error("inside");
        } catch (const std::runtime_error&) {
            caughtInside = true;
        }
        Fiber::suspend();
        throw ProgramError(errDeviceUnavailable, siteSerialOpen, "port gone");
    });
    fiber.resume();
    fiber.resume();
    EXPECT_TRUE(caughtInside);
    EXPECT_THROW(fiber.resume(), ProgramError);
    EXPECT_TRUE(fiber.ended());
}

// A call that suspends inside a handler (a hang-up path after CallEnded)
// while another line throws and handles its own: each handler still has its
// own exception when it goes on, and each rethrow throws its own.
TEST(Fiber, HandlersOfTwoFibersKeepTheirOwnExceptions) {
    std::vector<std::string> seen;
    auto body = [&seen](const char* name) {
        return [&seen, name] {
            try {
                throw std::runtime_error(name);
            } catch (const std::runtime_error&) {
                Fiber::suspend();
                try {
                    throw;
                } catch (const std::runtime_error& again) {
                    seen.push_back(again.what());
                }
                Fiber::suspend();
            }
            seen.push_back(std::string(name) + " done, " +
                           std::to_string(std::uncaught_exceptions()) + " in flight");
        };
    };
    Fiber a(body("a")), b(body("b"));
    a.resume();
    b.resume();
    a.resume(); // a ends b's handler in no way
    b.resume();
    b.resume();
    a.resume();
    EXPECT_TRUE(a.ended() && b.ended());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"a", "b", "b done, 0 in flight", "a done, 0 in flight"}));
    EXPECT_EQ(std::current_exception(), nullptr);
}

// Two lines' pauses on one fake clock: each line waits its own time, and the
// clock moves only as far as the earliest of them at each wait.
TEST(LineScheduler, PausesOfSeveralLinesRunSideBySide) {
    test::FakeClock clock;
    LineScheduler scheduler(clock);
    LineClock first(scheduler), second(scheduler);
    std::vector<std::pair<int, std::int64_t>> ends;
    Fiber a([&] {
        first.pause(3000);
        ends.emplace_back(1, clock.monotonicMs());
    });
    Fiber b([&] {
        second.pause(1500);
        ends.emplace_back(2, clock.monotonicMs());
        second.pause(500, {}, PauseKind::guard);
        ends.emplace_back(2, clock.monotonicMs());
    });
    while (!a.ended() || !b.ended()) {
        if (!a.ended()) a.resume();
        if (!b.ended()) b.resume();
        if (!a.ended() || !b.ended()) scheduler.waitForAny({}, {});
    }
    EXPECT_EQ(ends, (std::vector<std::pair<int, std::int64_t>>{{2, 1500}, {2, 2000}, {1, 3000}}));
    // Each line has its own call timer.
    first.startTimer(10);
    EXPECT_TRUE(first.timerArmed());
    EXPECT_FALSE(second.timerArmed());
}

} // namespace
} // namespace nrover
