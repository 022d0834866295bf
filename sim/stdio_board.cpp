/*
 * Runs one board's call as a single poll loop on one descriptor. serveStdioCall checks the line,
 * puts a terminal in raw mode, then sets up a SimBoard, a CallerLine that carries the bytes and a
 * BoardCall that drives the board by the clock. Each round sends what the board has due, records
 * it, tests the reasons to end, and then sleeps until the board's next event, activity on the line
 * or stopFd. The transfer hook reports to the loop through two shared strings, droppedHow and
 * afterTransfer.
 */
#include "sim/stdio_board.h"
#include "sim/tool_texts.h"

#include "sim/board_call.h"
#include "sim/call_record.h"
#include "sim/caller_line.h"
#include "sim/sim_board.h"
#include "sim/zmodem_transfer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace nrover::sim {

namespace {

constexpr const char* noLineText =
    "standard input is no line to serve on (it must be a socket or a terminal)";

std::int64_t monotonicMs() {
    using namespace std::chrono;
    // The steady clock keeps the board's delays right when the system time is changed; only
    // differences between readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminal line in raw mode while it lives, as it was before afterwards.
class RawTerminal {
public:
    explicit RawTerminal(int fd) : fd_(fd) {
        // Fails on a socket, which leaves active_ false, so the destructor restores nothing.
        if (::tcgetattr(fd_, &saved_) != 0) return;
        termios raw = saved_;
        ::cfmakeraw(&raw);
        active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

// "a socket", or "a terminal TERM COLSxROWS": what the server outside made.
std::string describeLine(int fd) {
    winsize size{};
    if (!::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return "a socket";
    const char* term = std::getenv("TERM");
    return std::string("a terminal ") + (term ? term : "(no TERM)") + " " +
           std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row);
}

// The first call number whose transcript is not in the directory yet: each
// call is a process of its own, and none may overwrite another's record.
int nextCallNumber(const std::string& dir, const std::string& name) {
    int n = 1;
    auto transcript = [&](int k) {
        return std::filesystem::path(dir) / (CallRecord::fileName(name, k) + ".transcript");
    };
    // Takes the first gap, not the highest number plus one: with transcripts 1 and 3 present the
    // answer is 2.
    while (std::filesystem::exists(transcript(n)))
        ++n;
    return n;
}

// What the board said last reaches the caller before the line is dropped:
// the server outside ends the call once this program has ended.
void drain(CallerLine& caller) {
    constexpr int drainLimitMs = 5000;
    const std::int64_t until = monotonicMs() + drainLimitMs;
    // The short polls let the loop look at the limit again, so a caller that has stopped reading
    // cannot hold this wait beyond about five seconds.
    while (!caller.gone() && caller.queued() > 0 && monotonicMs() < until) {
        pollfd p{caller.fd(), POLLOUT, 0};
        ::poll(&p, 1, 100);
        caller.flush();
    }
    if (!caller.gone() && ::isatty(caller.fd())) ::tcdrain(caller.fd());
}

} // namespace

void requireLine(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISSOCK(st.st_mode) || ::isatty(fd)))
        throw std::runtime_error(noLineText);
}

std::string serveStdioCall(BoardConfig config, int fd, const std::string& callDir, int stopFd,
                           std::ostream& log) {
    requireLine(fd);
    int line = ::dup(fd); // the line object owns and closes what it is given
    if (line < 0) throw std::runtime_error(std::string("no line: ") + std::strerror(errno));
    // Works on fd and not on the duplicate, which belongs to the line object, so the old mode can
    // still be restored once that object has closed its own.
    RawTerminal raw(fd);
    SimBoard board(std::move(config));
    CallerLine caller(line, false);
    const std::string name = board.config().name;
    std::unique_ptr<CallRecord> record;
    try {
        // The board is new in this process, so its transcript and posts are recorded from position
        // 0.
        record = std::make_unique<CallRecord>(callDir, name, nextCallNumber(callDir, name), 0, 0);
    } catch (const std::runtime_error& e) {
        log << toolName << e.what() << std::endl; // served all the same, without a record
    }
    std::string droppedHow;
    std::string afterTransfer;
    auto hook = [&](const TransferRequest& request) {
        caller.flush();
        TransferOutcome outcome =
            runZmodemTransfer(caller, request, record ? record->receiveDir() : callDir);
        if (record) record->transfer(request, outcome);
        afterTransfer += outcome.unread;
        if (outcome.cutShort) {
            caller.hangUp();
            droppedHow = droppedInTransferText;
        }
        // A transfer takes real time, so the loop's now is stale by its end and a fresh reading is
        // returned.
        return monotonicMs();
    };
    BoardCall call(board, monotonicMs(), hook);
    log << toolName << name << ": call on " << describeLine(fd) << std::endl;

    std::string how;
    while (how.empty()) {
        std::int64_t now = monotonicMs();
        caller.send(call.toCaller(now));
        if (!afterTransfer.empty()) {
            call.fromCaller(std::exchange(afterTransfer, {}), now);
            caller.send(call.toCaller(now));
        }
        if (record) record->catchUp(board.transcript(), board.posted());
        caller.flush();
        // Tested before gone(), because the hook has hung up the line itself and the record should
        // name the transfer as the cause.
        if (!droppedHow.empty()) {
            how = droppedHow;
            break;
        }
        if (caller.gone()) {
            how = callerHungUpText;
            break;
        }
        if (call.hungUp()) {
            drain(caller);
            how = boardHungUpText;
            break;
        }

        std::optional<std::int64_t> due = call.nextEventMs();
        // With now at 1000, an event at 1250 gives 250, an overdue one 0, and one two minutes off
        // 60000, after which the loop simply goes round again. With no event due, -1 waits for a
        // descriptor alone.
        int timeout = due ? static_cast<int>(std::clamp<std::int64_t>(*due - now, 0, 60000)) : -1;
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {caller.fd(), caller.pollEvents(true), 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            throw std::runtime_error(std::strerror(errno));
        if (fds[0].revents != 0) {
            how = stoppedText;
            break;
        }
        if (fds[1].revents != 0) call.fromCaller(caller.receive(), monotonicMs());
    }
    caller.hangUp();
    call.callerGone();
    if (record) {
        record->catchUp(board.transcript(), board.posted());
        record->end(how);
    }
    log << toolName << name << ": call ended, " << how << std::endl;
    return how;
}

} // namespace nrover::sim
