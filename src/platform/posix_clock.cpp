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

std::int64_t PosixClock::monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / nsPerMs;
}

void PosixClock::pause(std::int64_t ms) {
    if (ms <= 0 || stopRequested()) return;
    // An absolute deadline, so that a signal in the middle costs no time.
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    std::int64_t ns = deadline.tv_nsec + (ms % 1000) * nsPerMs;
    deadline.tv_sec += static_cast<std::time_t>(ms / 1000 + ns / nsPerSecond);
    deadline.tv_nsec = static_cast<long>(ns % nsPerSecond);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        if (stopRequested()) return;
    }
}

void PosixClock::idle(std::span<const int> fds) {
    // Wake just past the next whole second of the wall clock, so the clock on
    // the screen ticks on time.
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    std::int64_t timeoutMs = (nsPerSecond - wall.tv_nsec + nsPerMs - 1) / nsPerMs;
    if (std::int64_t deadline = timerDeadline(); deadline >= 0) {
        std::int64_t untilTimer = deadline - monotonicMs();
        if (untilTimer < 0) untilTimer = 0;
        if (untilTimer < timeoutMs) timeoutMs = untilTimer;
    }

    std::vector<pollfd> watched;
    for (int fd : fds) {
        if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    }
    // EINTR just returns: the caller goes round its loop and looks again.
    ::poll(watched.data(), watched.size(), static_cast<int>(timeoutMs));
}

} // namespace nrover
