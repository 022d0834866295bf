/*
 * Runs a poll loop that carries bytes between a pty's master side and a simulated modem, and keeps
 * a record of the call in progress. Input goes to the modem, its output is queued on the line, and
 * noteCalls() compares the modem's counters with those last seen to open, extend or close the
 * record. A transfer runs inside the modem's callback, and bytes left over from it are fed back by
 * the loop. current_ names the board whose call is being recorded and is empty between calls.
 */
#include "sim/pty_boards.h"
#include "sim/tool_texts.h"

#include "sim/call_record.h"
#include "sim/caller_line.h"
#include "sim/zmodem_transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace nrover::sim {

namespace {

std::int64_t monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::vector<std::string> namesOf(const std::vector<BoardConfig>& boards) {
    std::vector<std::string> names;
    for (const auto& b : boards)
        names.push_back(b.name);
    return names;
}

[[noreturn]] void cannot(const std::string& what) {
    throw std::runtime_error("cannot " + what + ": " + std::strerror(errno));
}

} // namespace

// names_ is declared before modem_, so the names are copied while boards is still whole; the other
// order would read a moved-from vector.
PtyBoards::PtyBoards(std::vector<BoardConfig> boards, std::string callDir, std::ostream& log)
    : names_(namesOf(boards)), modem_(std::move(boards)), callDir_(std::move(callDir)), log_(log) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) cannot("open a pty");
    if (::grantpt(master) < 0 || ::unlockpt(master) < 0) {
        ::close(master);
        cannot("unlock the pty");
    }
    const char* name = ::ptsname(master);
    slavePath_ = name ? name : "";
    // Holding the slave open keeps the master from seeing a hang-up each
    // time the program closes its port.
    slaveFd_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveFd_ < 0) {
        ::close(master);
        cannot("open " + slavePath_);
    }
    termios raw{};
    // Raw mode turns off echo and newline translation, so bytes pass unchanged until the program
    // sets modes of its own.
    if (::tcgetattr(slaveFd_, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(slaveFd_, TCSANOW, &raw);
    }
    line_ = std::make_unique<CallerLine>(master, false);
    for (const auto& n : names_)
        states_[n];

    modem_.onTransfer = [this](const TransferRequest& request) {
        // A transfer can start before noteCalls() has seen the connect, and its outcome needs a
        // record to go into.
        if (current_ != request.boardName) beginCall(request.boardName);
        line_->flush();
        TransferOutcome outcome = runZmodemTransfer(*line_, request, record_->receiveDir());
        record_->transfer(request, outcome);
        // Kept for serve() to hand over, as the modem is still in the middle of this callback.
        afterTransfer_ += outcome.unread;
    };
}

PtyBoards::~PtyBoards() {
    line_.reset();
    if (slaveFd_ >= 0) ::close(slaveFd_);
}

void PtyBoards::beginCall(const std::string& name) {
    if (!current_.empty()) endCall(boardHungUpText);
    BoardState& state = states_[name];
    // The connect count doubles as the call's number in the file name, and storing it here stops
    // noteCalls() from opening the same call again.
    state.connectsSeen = modem_.connects(name);
    current_ = name;
    hangUpsSeen_ = modem_.hangUps();
    try {
        record_ = std::make_unique<CallRecord>(callDir_, name, state.connectsSeen, state.unitsSoFar,
                                               state.postedSoFar);
    } catch (const std::runtime_error& e) {
        log_ << toolName << e.what() << std::endl;
        throw;
    }
    log_ << toolName << name << ": call " << state.connectsSeen << std::endl;
}

void PtyBoards::endCall(const std::string& how) {
    if (current_.empty()) return;
    BoardState& state = states_[current_];
    record_->catchUp(modem_.transcript(current_), modem_.posted(current_));
    record_->end(how);
    record_.reset();
    // The lists run on across calls: if the transcript holds 5 units now, the board's next record
    // starts at the sixth.
    state.unitsSoFar = modem_.transcript(current_).size();
    state.postedSoFar = modem_.posted(current_).size();
    log_ << toolName << current_ << ": call " << state.connectsSeen << " ended, " << how
         << std::endl;
    current_.clear();
}

void PtyBoards::noteCalls() {
    for (const auto& name : names_)
        if (modem_.connects(name) > states_[name].connectsSeen) beginCall(name);
    if (current_.empty()) return;
    record_->catchUp(modem_.transcript(current_), modem_.posted(current_));
    // A hang-up count above the one taken when the call began is logged as the caller's doing, an
    // unchanged one as the board's.
    if (!modem_.online())
        endCall(modem_.hangUps() > hangUpsSeen_ ? callerHungUpText : boardHungUpText);
}

void PtyBoards::serve(int stopFd) {
    for (;;) {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {line_->fd(), line_->pollEvents(true), 0}};
        std::int64_t now = monotonicMs();
        std::optional<std::int64_t> next = modem_.nextEventMs();
        // An event 250 ms away waits 250, an overdue one 0, and one five minutes off 60000 before
        // looking again; with no event, poll waits without limit.
        int timeout = next ? static_cast<int>(std::clamp<std::int64_t>(*next - now, 0, 60000)) : -1;
        int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::strerror(errno));
        if (fds[0].revents != 0) break;

        now = monotonicMs();
        if (fds[1].revents != 0) {
            std::string data = line_->receive();
            if (!data.empty()) modem_.fromProgram(data, now);
            noteCalls();
        }
        line_->send(modem_.toProgram(now));
        // The board reads again once a transfer is over; what the caller sent
        // meanwhile is its input from there on.
        if (!afterTransfer_.empty()) {
            // Emptied before the call, so that bytes left by another transfer started by this
            // input are kept for a later pass.
            modem_.fromProgram(std::exchange(afterTransfer_, {}), now);
            line_->send(modem_.toProgram(now));
        }
        noteCalls();
        line_->flush();
        if (line_->gone()) throw std::runtime_error("the pty has gone");
    }
    endCall(stoppedText);
}

} // namespace nrover::sim
