#include "platform/posix_clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace nrover {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::int64_t msSince(steady_clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

TEST(PosixClock, TimeAndDateAreLocalInTheProgramsFormat) {
    PosixClock clock;
    std::string date = clock.date();
    std::string time = clock.timeOfDay();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char expectedDate[16];
    std::strftime(expectedDate, sizeof expectedDate, "%m-%d-%Y", &local);
    EXPECT_EQ(date, expectedDate);
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    EXPECT_EQ(std::stoi(time.substr(0, 2)), local.tm_hour);
}

std::int64_t msIntoSecond() {
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    return wall.tv_nsec / 1'000'000;
}

// Idling must neither spin nor oversleep: it ends at once when an fd has
// input, at the moment asked for, and at the next whole second only when
// asked to.
TEST(PosixClock, IdleEndsAtInputOrWhatItIsAskedFor) {
    PosixClock clock;
    auto start = steady_clock::now();
    clock.idle({}, {.eachSecond = true});
    EXPECT_LE(msSince(start), 1100);
    EXPECT_LT(msIntoSecond(), 200) << "woke away from a second boundary";

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    std::array<int, 2> fds{-1, pipeFds[0]}; // a -1 is skipped, not an error
    start = steady_clock::now();
    clock.idle(fds, {});
    EXPECT_LT(msSince(start), 50);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    // A deadline already past ends it at once.
    start = steady_clock::now();
    clock.idle({}, {.atMs = clock.monotonicMs() - 5});
    EXPECT_LT(msSince(start), 50);

    // Not asked to tick: a second boundary passes unnoticed, and only the
    // moment asked for ends the wait.
    start = steady_clock::now();
    clock.idle({}, {.atMs = clock.monotonicMs() + 1300});
    EXPECT_GE(msSince(start), 1290);
    EXPECT_LT(msSince(start), 1600);
}

// A pause that ticks: called at each whole second within it, and the whole
// pause no longer for it.
TEST(PosixClock, PauseTicksAtEachSecondAndLastsItsTime) {
    PosixClock clock;
    std::vector<std::int64_t> ticksAt;
    auto start = steady_clock::now();
    clock.pause(2300, [&] {
        ticksAt.push_back(msIntoSecond());
        std::this_thread::sleep_for(milliseconds(30)); // drawing takes a moment
    });
    const std::int64_t took = msSince(start);
    EXPECT_GE(took, 2300);
    EXPECT_LT(took, 2450);
    ASSERT_GE(ticksAt.size(), 2u);
    ASSERT_LE(ticksAt.size(), 3u);
    for (std::int64_t at : ticksAt)
        EXPECT_LT(at, 100) << "ticked away from a second boundary";
}

std::atomic<bool> stopFlag{false};
std::atomic<bool> handlerSetsStop{false};
void onSignal(int) {
    stopFlag = handlerSetsStop.load();
}

// A signal during a pause: without a stop request the pause still lasts the
// whole time; with one it ends there.
TEST(PosixClock, PauseLastsThroughSignalsUnlessStopped) {
    struct sigaction action {
    }, previous{};
    action.sa_handler = onSignal;
    ::sigaction(SIGUSR1, &action, &previous);
    pthread_t self = ::pthread_self();

    struct Case {
        bool stop;
        std::int64_t minMs, maxMs;
    };
    const Case cases[] = {{false, 400, 1500}, {true, 0, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop ? "stop requested" : "no stop");
        stopFlag = false;
        handlerSetsStop = c.stop;
        PosixClock clock(StopSignal{&stopFlag});
        std::thread signaller([self] {
            std::this_thread::sleep_for(milliseconds(100));
            ::pthread_kill(self, SIGUSR1);
        });
        auto start = steady_clock::now();
        clock.pause(400);
        std::int64_t took = msSince(start);
        signaller.join();
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
    }
    ::sigaction(SIGUSR1, &previous, nullptr);
}

// A stop request as a termination signal makes it, but from another thread
// and with no signal at all: only the descriptor can wake the sleeper, as it
// must when the signal came just before the sleep began. Stoppable pauses and
// idle waits end at once (also when the stop came first); a guard time lasts
// its whole length.
TEST(PosixClock, StopRequestEndsPausesAndIdlesButNoGuardTime) {
    struct Case {
        const char* name;
        bool stopFirst;
        std::function<void(Clock&)> wait;
        std::int64_t minMs, maxMs;
    };
    const Case cases[] = {
        {"pause", false, [](Clock& c) { c.pause(3000); }, 80, 600},
        {"ticking pause", false, [](Clock& c) { c.pause(3000, [] {}); }, 80, 600},
        {"pause after the stop", true, [](Clock& c) { c.pause(3000); }, 0, 50},
        {"idle", false, [](Clock& c) { c.idle({}, {}); }, 80, 600},
        {"idle after the stop", true, [](Clock& c) { c.idle({}, {}); }, 0, 50},
        {"guard time", false, [](Clock& c) { c.pause(700, {}, PauseKind::guard); }, 700, 1000},
        {"guard time after the stop", true,
         [](Clock& c) {
             c.pause(
                 700, [] {}, PauseKind::guard);
         },
         700, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::atomic<bool> flag{false};
        auto requestStop = [&] {
            flag = true;
            ASSERT_EQ(::write(fds[1], "x", 1), 1);
        };
        PosixClock clock(StopSignal{&flag, fds[0]});
        if (c.stopFirst) requestStop();
        std::thread requester([&] {
            if (c.stopFirst) return;
            std::this_thread::sleep_for(milliseconds(100));
            requestStop();
        });
        auto start = steady_clock::now();
        c.wait(clock);
        const std::int64_t took = msSince(start);
        requester.join();
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

} // namespace
} // namespace nrover
