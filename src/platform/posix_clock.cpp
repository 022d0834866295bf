#include "platform/posix_clock.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace nrover {

namespace {

constexpr std::int64_t nsPerMs = 1000000;
constexpr std::int64_t nsPerSecond = 1000000000;

} // namespace

// The status screen asks for the time on every pass of a wait; the texts are
// made once a second.
void PosixClock::refreshTexts() {
    std::time_t now = std::time(nullptr);
    if (now == textsSecond_) return;
    std::tm t{};
    ::localtime_r(&now, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    timeText_ = text;
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    dateText_ = text;
    textsSecond_ = now;
}

std::string PosixClock::timeOfDay() {
    refreshTexts();
    return timeText_;
}

std::string PosixClock::date() {
    refreshTexts();
    return dateText_;
}

// The coarse clock is the precise one as of the last tick, so it is behind by
// less than its resolution; a millisecond more covers the rounding of both.
std::int64_t PosixClock::monotonicCeilingMs() {
    static const std::int64_t tickMs = [] {
        timespec res{};
        if (::clock_getres(CLOCK_MONOTONIC_COARSE, &res) != 0) return std::int64_t{-1};
        return (static_cast<std::int64_t>(res.tv_sec) * nsPerSecond + res.tv_nsec + nsPerMs - 1) /
                   nsPerMs +
               1;
    }();
    timespec now{};
    if (tickMs < 0 || ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return monotonicMs();
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / nsPerMs + tickMs;
}

std::int64_t PosixClock::monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / nsPerMs;
}

namespace {

timespec monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec later(timespec t, std::int64_t ns) {
    ns += t.tv_nsec;
    t.tv_sec += static_cast<std::time_t>(ns / nsPerSecond);
    t.tv_nsec = static_cast<long>(ns % nsPerSecond);
    return t;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Nanoseconds from now to the next whole second of the wall clock.
std::int64_t nsToNextSecond() {
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    return nsPerSecond - wall.tv_nsec;
}

} // namespace

bool PosixClock::sleepUntil(const timespec& deadline, PauseKind kind) {
    const bool stoppable = kind == PauseKind::stoppable;
    if (!stoppable || stop().fd < 0) {
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
            if (stoppable && stopRequested()) return false;
        }
        return true;
    }
    // The stop's descriptor turns readable with the flag: a request that came
    // after the look at the flag still ends the sleep.
    pollfd watched{stop().fd, POLLIN, 0};
    for (;;) {
        if (stopRequested()) return false;
        const timespec now = monotonicNow();
        if (!before(now, deadline)) return true;
        std::int64_t ns = (static_cast<std::int64_t>(deadline.tv_sec) - now.tv_sec) * nsPerSecond +
                          (deadline.tv_nsec - now.tv_nsec);
        const timespec left{static_cast<std::time_t>(ns / nsPerSecond),
                            static_cast<long>(ns % nsPerSecond)};
        if (::ppoll(&watched, 1, &left, nullptr) > 0 && stopRequested()) return false;
    }
}

void PosixClock::pause(std::int64_t ms, const std::function<void()>& eachSecond, PauseKind kind) {
    if (ms <= 0 || (kind == PauseKind::stoppable && stopRequested())) return;
    // An absolute deadline, so that a signal or the ticks in the middle cost
    // no time: the pause lasts what it was asked to, to the nanosecond.
    const timespec deadline = later(monotonicNow(), ms * nsPerMs);
    if (eachSecond) {
        for (;;) {
            // Just past the second, so that the time of day read then is the new one.
            const timespec tick = later(monotonicNow(), nsToNextSecond() + nsPerMs);
            if (!before(tick, deadline)) break;
            if (!sleepUntil(tick, kind)) return;
            eachSecond();
        }
    }
    sleepUntil(deadline, kind);
}

void PosixClock::idle(std::span<const int> fds, IdleWake wake) {
    std::int64_t timeoutMs = -1; // nothing to wake for but input and signals
    auto wakeBy = [&](std::int64_t ms) {
        if (ms < 0) ms = 0;
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
    };
    // Just past the next whole second of the wall clock, so the clock on the
    // screen ticks on time.
    if (wake.eachSecond) wakeBy((nsToNextSecond() + nsPerMs - 1) / nsPerMs);
    if (wake.atMs >= 0) wakeBy(wake.atMs - monotonicMs());

    std::vector<pollfd> watched;
    if (stop().fd >= 0) watched.push_back({stop().fd, POLLIN, 0});
    if (stopRequested()) return;
    for (int fd : fds) {
        if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    }
    // EINTR just returns: the caller goes round its loop and looks again.
    ::poll(watched.data(), watched.size(), static_cast<int>(timeoutMs));
}

} // namespace nrover
