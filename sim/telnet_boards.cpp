#include "sim/telnet_boards.h"
#include "sim/tool_texts.h"

#include "sim/board_call.h"
#include "sim/call_record.h"
#include "sim/caller_line.h"
#include "sim/sim_board.h"
#include "sim/terminal_questions.h"
#include "sim/zmodem_transfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace nrover::sim {

namespace {

// How much of the board's output a stamp shows: enough to tell its prompt.
constexpr std::size_t stampTail = 48;

std::int64_t monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

sockaddr_in loopbackAddress(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
}

// A socket bound to the port, shareable with the other sockets of this port.
int boundSocket(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in addr = loopbackAddress(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether nothing at all is bound to the port. Our own sockets share a port
// among themselves, so a second server given the same port would share it
// too unless it looks first.
bool portFree(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr = loopbackAddress(port);
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return free;
}

int listeningSocket(int port, int backlog) {
    int fd = boundSocket(port);
    if (fd >= 0 && ::listen(fd, backlog) < 0) closeFd(fd);
    return fd;
}

// Both sides offer BINARY at once, so a caller may still send a CR as CR NUL
// after its offer, when we already take its data as binary. What a caller
// types never holds a NUL (file data goes to the transfer programs, not
// here), so a NUL after a CR is dropped wherever it comes.
std::string typedText(std::string_view data, bool& afterCr) {
    std::string out;
    for (char c : data) {
        if (!(afterCr && c == '\0')) out += c;
        afterCr = c == '\r';
    }
    return out;
}

enum class Answer { refuse, ring, answer };

} // namespace

struct TelnetBoards::Slot {
    explicit Slot(BoardConfig config) : board(std::move(config)) {}
    SimBoard board;
    int port = 0;
    // Holds the port while nothing listens on it, so that no connection of
    // someone else's is given its number in the meantime.
    int holdFd = -1;
    int listenFd = -1;
    // Ringing: a listener whose one-place queue we fill ourselves, so the
    // caller's connect is never completed.
    int ringFd = -1;
    int ringFiller = -1;
    bool inCall = false;
    int callsEndedElsewhere = 0;
    std::size_t unitsSoFar = 0;
    std::size_t postedSoFar = 0;

    Answer wanted() const {
        const BoardConfig& c = board.config();
        if (inCall || c.alwaysBusy) return Answer::refuse;
        if (c.neverAnswer) return Answer::ring;
        if (callsEndedElsewhere < c.busyCount) return Answer::refuse;
        if (callsEndedElsewhere < c.busyCount + c.noAnswerCount) return Answer::ring;
        return Answer::answer;
    }
    ~Slot() {
        closeFd(listenFd);
        closeFd(ringFiller);
        closeFd(ringFd);
        closeFd(holdFd);
    }
};

struct TelnetBoards::Connection {
    Slot* slot = nullptr;
    std::unique_ptr<CallerLine> line;
    std::unique_ptr<BoardCall> call;
    std::unique_ptr<CallRecord> record;
    // Until the board comes on: what it asks first, and what the caller typed.
    std::unique_ptr<TerminalQuestions> questions;
    std::string droppedHow;    // set when we dropped the line ourselves
    bool afterCr = false;      // the last byte the caller typed was a CR
    std::string afterTransfer; // what the caller typed while a transfer program had the line
    std::string unstamped;     // the end of what the board said since the last stamp
    bool ended = false;
};

TelnetBoards::TelnetBoards(std::vector<BoardConfig> boards, const std::vector<int>& ports,
                           std::string callDir, std::ostream& log)
    : callDir_(std::move(callDir)), log_(log) {
    for (std::size_t i = 0; i < boards.size(); ++i) {
        auto slot = std::make_unique<Slot>(std::move(boards[i]));
        int port = i < ports.size() ? ports[i] : 0;
        if (port != 0 && !portFree(port))
            throw std::runtime_error("port " + std::to_string(port) + " for " +
                                     slot->board.config().name + " is in use");
        slot->holdFd = boundSocket(port);
        if (slot->holdFd < 0)
            throw std::runtime_error("cannot have port " + std::to_string(port) + " for " +
                                     slot->board.config().name + ": " + std::strerror(errno));
        sockaddr_in addr{};
        socklen_t length = sizeof addr;
        ::getsockname(slot->holdFd, reinterpret_cast<sockaddr*>(&addr), &length);
        slot->port = ntohs(addr.sin_port);
        slots_.push_back(std::move(slot));
    }
    for (auto& slot : slots_)
        applyAnswer(*slot);
}

TelnetBoards::~TelnetBoards() = default;

std::vector<std::pair<std::string, int>> TelnetBoards::ports() const {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& slot : slots_)
        out.emplace_back(slot->board.config().name, slot->port);
    return out;
}

void TelnetBoards::applyAnswer(Slot& slot) {
    Answer want = slot.wanted();
    if (want != Answer::answer) closeFd(slot.listenFd);
    if (want != Answer::ring) {
        closeFd(slot.ringFiller);
        closeFd(slot.ringFd);
    }
    if (want == Answer::answer && slot.listenFd < 0) {
        slot.listenFd = listeningSocket(slot.port, 4);
        if (slot.listenFd < 0)
            log_ << toolName << slot.board.config().name << ": cannot listen on port " << slot.port
                 << ": " << std::strerror(errno) << std::endl;
    }
    if (want == Answer::ring && slot.ringFd < 0) {
        slot.ringFd = listeningSocket(slot.port, 0);
        slot.ringFiller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr = loopbackAddress(slot.port);
        if (slot.ringFd < 0 || slot.ringFiller < 0 ||
            (::connect(slot.ringFiller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 &&
             errno != EINPROGRESS))
            log_ << toolName << slot.board.config().name << ": cannot ring on port " << slot.port
                 << std::endl;
    }
}

void TelnetBoards::accept(Slot& slot, std::int64_t nowMs) {
    int fd = ::accept4(slot.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<Connection>();
    c->slot = &slot;
    c->line = std::make_unique<CallerLine>(fd, true);
    c->questions = std::make_unique<TerminalQuestions>(slot.board.config(), *c->line, nowMs);
    slot.inCall = true;
    applyAnswer(slot);
    connections_.push_back(std::move(c));
}

void TelnetBoards::startBoard(Connection& c, std::int64_t nowMs) {
    Slot& slot = *c.slot;
    auto hook = [this, &c](const TransferRequest& request) {
        c.line->flush();
        TransferOutcome outcome = runZmodemTransfer(*c.line, request, c.record->receiveDir());
        c.record->transfer(request, outcome);
        c.afterTransfer += outcome.unread;
        if (outcome.cutShort) {
            c.line->hangUp();
            c.droppedHow = droppedInTransferText;
        }
        return monotonicMs();
    };
    c.call = std::make_unique<BoardCall>(slot.board, nowMs, hook);
    const int n = slot.board.connects();
    try {
        c.record = std::make_unique<CallRecord>(callDir_, slot.board.config().name, n,
                                                slot.unitsSoFar, slot.postedSoFar);
    } catch (const std::runtime_error& e) {
        // The call is served all the same; only its record is missing.
        log_ << toolName << e.what() << std::endl;
        c.record.reset();
    }
    if (c.record)
        for (const std::string& line : c.questions->record())
            c.record->note(line);
    log_ << toolName << slot.board.config().name << ": call " << n << std::endl;
    const std::string early = c.questions->takeTyped();
    if (!early.empty()) c.call->fromCaller(early, nowMs);
}

void TelnetBoards::service(Connection& c, bool ready, std::int64_t nowMs) {
    if (ready) {
        std::string data = typedText(c.line->receive(), c.afterCr);
        if (!data.empty()) stamp(c, "in", data);
        if (c.call)
            c.call->fromCaller(data, nowMs);
        else
            c.questions->heard(data);
    }
    if (!c.call && !c.line->gone() && c.questions->ready(nowMs)) startBoard(c, nowMs);
    if (c.call && !c.line->gone()) {
        auto say = [&](std::string said) {
            if (stamps_ && !said.empty()) {
                c.unstamped += said;
                if (c.unstamped.size() > stampTail)
                    c.unstamped.erase(0, c.unstamped.size() - stampTail);
            }
            c.line->send(said);
        };
        say(c.call->toCaller(nowMs));
        // The board reads again once a transfer is over; what the caller typed
        // meanwhile is its input from there on.
        if (!c.afterTransfer.empty()) {
            c.call->fromCaller(typedText(std::exchange(c.afterTransfer, {}), c.afterCr), nowMs);
            say(c.call->toCaller(nowMs));
        }
        if (c.record) c.record->catchUp(c.slot->board.transcript(), c.slot->board.posted());
    }
    if (!c.droppedHow.empty()) return endCall(c, c.droppedHow);
    if (c.line->gone()) return endCall(c, callerHungUpText);
    if (c.call && c.call->hungUp()) {
        c.line->flush();
        c.line->hangUp();
        return endCall(c, boardHungUpText);
    }
    c.line->flush();
    if (!c.unstamped.empty() && c.line->queued() == 0) {
        stamp(c, "out", c.unstamped);
        c.unstamped.clear();
    }
}

void TelnetBoards::stamp(const Connection& c, const char* what, std::string_view bytes) {
    if (!stamps_) return;
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    *stamps_ << us << '\t' << c.slot->board.config().name << '\t' << c.slot->board.connects()
             << '\t' << what << '\t' << CallRecord::showUnit(bytes) << '\n';
}

void TelnetBoards::endCall(Connection& c, const std::string& how) {
    if (c.ended) return;
    c.ended = true;
    Slot& slot = *c.slot;
    // The other boards learn of the end before the caller can: a caller that
    // redials at once finds a board that waited for this call ready.
    if (c.call)
        for (auto& other : slots_)
            if (other.get() != &slot) {
                ++other->callsEndedElsewhere;
                applyAnswer(*other);
            }
    c.line->hangUp();
    if (c.call) {
        c.call->callerGone();
        if (c.record) {
            c.record->catchUp(slot.board.transcript(), slot.board.posted());
            c.record->end(how);
        }
        log_ << toolName << slot.board.config().name << ": call " << slot.board.connects()
             << " ended, " << how << std::endl;
        if (stamps_) stamps_->flush();
    }
    slot.unitsSoFar = slot.board.transcript().size();
    slot.postedSoFar = slot.board.posted().size();
    slot.inCall = false;
    for (auto& s : slots_)
        applyAnswer(*s);
}

void TelnetBoards::serve(int stopFd) {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({stopFd, POLLIN, 0});
        for (auto& slot : slots_)
            fds.push_back({slot->listenFd, POLLIN, 0});
        for (auto& c : connections_)
            fds.push_back({c->line->fd(), c->line->pollEvents(true), 0});

        std::int64_t now = monotonicMs();
        std::optional<std::int64_t> next;
        for (auto& c : connections_) {
            std::optional<std::int64_t> due =
                c->call ? c->call->nextEventMs() : c->questions->dueMs();
            if (due && (!next || *due < *next)) next = due;
        }
        int timeout = next ? static_cast<int>(std::clamp<std::int64_t>(*next - now, 0, 60000)) : -1;
        int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::strerror(errno));
        if (fds[0].revents != 0) break;

        now = monotonicMs();
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (fds[1 + i].revents & POLLIN) accept(*slots_[i], now);
        // Connections accepted just now are served in the next round.
        std::size_t served = fds.size() - 1 - slots_.size();
        for (std::size_t i = 0; i < served; ++i) {
            const pollfd& p = fds[1 + slots_.size() + i];
            service(*connections_[i], p.revents != 0, now);
        }
        std::erase_if(connections_, [](const auto& c) { return c->ended; });
    }
    for (auto& c : connections_)
        endCall(*c, stoppedText);
    connections_.clear();
}

} // namespace nrover::sim
