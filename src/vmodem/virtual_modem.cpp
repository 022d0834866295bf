#include "vmodem/virtual_modem.h"

#include "platform/port_description.h"
#include "platform/program_error.h"
#include "vmodem/name_lookup.h"
#include "vmodem/pending_send.h"
#include "vmodem/ssh_link.h"
#include "vmodem/telnet_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace nrover {

namespace {

// What the modem holds for the program before it stops reading the network;
// TCP keeps the rest, so nothing is ever lost to an overflow.
constexpr std::size_t receiveCap = 64 * 1024;
// What the relay holds in each direction while a transfer runs.
constexpr std::size_t relayCap = 64 * 1024;
// Output for a remote that has stopped reading. Beyond this the program's data
// is lost, as on a stalled serial line, and the network is not read until the
// remote takes some: the answers to its telnet commands wait within it too.
constexpr std::size_t sendCap = 1024 * 1024;
constexpr std::size_t chunk = 4096;
// One read of the network: a flooding board's stream in few system calls.
constexpr std::size_t networkPiece = 16 * 1024;
// What one look at the network takes, whether it held data or only telnet
// commands, before control goes back to the program's receive loop: a board
// that floods commands must not keep it from its keys and its clock.
constexpr std::size_t networkBudget = 64 * 1024;
// How long CONNECT waits for the board to answer our binary offers, so that the
// program's first bytes go out in the mode both ends agreed: while the board
// sends telnet commands and nothing else, each within settleQuietMs of the
// one before, up to settleLimitMs in all. Its first data byte ends the wait.
constexpr std::int64_t settleQuietMs = 200;
constexpr std::int64_t settleLimitMs = 2000;

const char* const notOpenText = "serial port not open";
const char* const cannotOpenText = "cannot open ";
const char* const setupFailedText = "virtual modem: ";

// The reasons a dial failed, as takeReason() gives them.
const char* const refusedText = "Connection refused by ";
const char* const hostStartText = "Host '";
const char* const notFoundText = "' not found";
const char* const cannotReachText = "Cannot reach ";
const char* const noAnswerText = "No answer from ";
const char* const withinText = " within ";
const char* const secondsText = " s";
const char* const problemSeparator = ": ";

// host:port as it is dialled, an IPv6 address in brackets.
std::string targetText(const std::string& host, int port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool wouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK;
}

class TcpDialAttempt : public DialAttempt {
public:
    TcpDialAttempt(const std::string& host, int port, Resolver resolver)
        : lookup_(std::make_unique<NameLookup>(host, port, std::move(resolver))) {
        if (lookup_->done()) takeAddresses();
    }
    State check() override {
        if (lookup_) {
            if (!lookup_->done()) return State::pending;
            takeAddresses();
        }
        while (fd_.isOpen()) {
            pollfd p{fd_.get(), POLLOUT, 0};
            int ready = ::poll(&p, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return State::pending;
            int err = 0;
            socklen_t length = sizeof err;
            if (::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &err, &length) < 0) err = errno;
            if (err == 0) return State::connected;
            note(err);
            fd_.reset();
            startNext();
        }
        if (refused_) return State::refused;
        return addresses_.empty() && !lookupMayMend_ ? State::unresolved : State::unreachable;
    }
    std::string problem() const override { return problem_; }
    int waitFd() const override { return lookup_ ? lookup_->waitFd() : fd_.get(); }
    short waitEvents() const override { return lookup_ ? POLLIN : DialAttempt::waitEvents(); }
    int takeSocket() override { return fd_.release(); }

private:
    void takeAddresses() {
        LookupAnswer answer = lookup_->take();
        lookup_.reset();
        if (answer.error != 0) {
            problem_ = ::gai_strerror(answer.error);
            // A name server out of reach now may answer at the next redial.
            lookupMayMend_ = answer.error == EAI_AGAIN || answer.error == EAI_SYSTEM ||
                             answer.error == EAI_MEMORY;
        }
        addresses_ = std::move(answer.addresses);
        startNext();
    }

    void note(int err) {
        if (err == ECONNREFUSED) refused_ = true;
        problem_ = std::strerror(err);
    }
    void startNext() {
        while (!fd_.isOpen() && next_ < addresses_.size()) {
            const ResolvedAddress& a = addresses_[next_++];
            int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) continue;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) == 0 ||
                errno == EINPROGRESS || errno == EINTR) {
                fd_.reset(fd); // a connect that is already done shows as writable at once
                return;
            }
            note(errno);
            ::close(fd);
        }
    }

    std::unique_ptr<NameLookup> lookup_; // until the answer has come
    std::vector<ResolvedAddress> addresses_;
    std::size_t next_ = 0;
    UniqueFd fd_;
    bool refused_ = false;
    bool lookupMayMend_ = false;
    std::string problem_;
};

} // namespace

short DialAttempt::waitEvents() const {
    return POLLOUT; // a connect in progress
}

std::string DialAttempt::timedOut(const std::string& target, int seconds) const {
    return noAnswerText + target + withinText + std::to_string(seconds) + secondsText;
}

std::unique_ptr<DialAttempt> connectTcp(const DialRequest& request) {
    return std::make_unique<TcpDialAttempt>(request.host, request.port, systemResolver);
}

Connector tcpConnector(Resolver resolver) {
    return [resolver = std::move(resolver)](const DialRequest& request) {
        return std::make_unique<TcpDialAttempt>(request.host, request.port, resolver);
    };
}

static std::unique_ptr<DialAttempt> connectByKind(const DialRequest& request) {
    return request.kind == LineKind::ssh ? connectSsh(request) : connectTcp(request);
}

VirtualModem::VirtualModem(LineKind kind, Connector connector, TimeSource nowMs)
    : connector_(connector ? std::move(connector) : Connector(connectByKind)),
      nowMs_(std::move(nowMs)) {
    hayes_.setPortKind(kind);
    epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
    timer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = timer_.get();
    if (!epoll_.isOpen() || !timer_.isOpen() ||
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, timer_.get(), &ev) < 0) {
        std::string why = std::strerror(errno);
        timer_.reset();
        epoll_.reset();
        throw ProgramError(errDeviceUnavailable, siteSerialOpen, setupFailedText + why);
    }
}

VirtualModem::~VirtualModem() {
    endChild();
    dial_.reset();
    sock_.reset();
    timer_.reset();
    epoll_.reset();
}

std::int64_t VirtualModem::now() const {
    if (nowMs_) return nowMs_();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void VirtualModem::open(const std::string& description) {
    std::optional<PortRequest> request = readPortDescription(description);
    if (!request)
        throw ProgramError(errDeviceUnavailable, siteSerialOpen, cannotOpenText + description);
    if (portOpen_) close();
    speed_ = request->speed;
    portOpen_ = true;
}

void VirtualModem::close() {
    portOpen_ = false;
    received_.clear();
    receivedHead_ = 0;
}

void VirtualModem::send(std::string_view bytes) {
    if (!portOpen_) throw ProgramError(errBadFileMode, siteSerialNotOpen, notOpenText);
    // Bring the escape and the dial up to date first: "+++", a second, then
    // "ATH0" must find the modem in command mode.
    pump();
    while (!bytes.empty()) {
        switch (mode_) {
        case Mode::command: {
            HayesOutput out;
            std::size_t taken = hayes_.feed(bytes, out);
            bytes.remove_prefix(taken);
            // A dial string that is no address stays one at every redial.
            if (!out.reason.empty()) reason_ = PortReason{out.reason, true};
            toComputer(out.text);
            for (const ModemAction& action : out.actions)
                execute(action);
            break;
        }
        case Mode::dialing:
            if (bytes.front() == '\n') { // the line feed of a CR LF is no key
                bytes.remove_prefix(1);
                break;
            }
            // Any key abandons a dial on a real modem.
            abandonDial();
            toComputer(hayes_.result(ModemResult::noCarrier));
            bytes.remove_prefix(1);
            break;
        case Mode::online:
            escape_.sent(bytes, hayes_.escapeChar(), now());
            sendData(bytes);
            bytes = {};
            break;
        }
    }
    updateWatch();
}

std::size_t VirtualModem::available() {
    releaseHeldCr(); // the program has stopped sending for now
    pump();
    return received_.size() - receivedHead_;
}

std::string VirtualModem::read(std::size_t n) {
    releaseHeldCr();
    if (receivedHead_ == received_.size()) pump();
    std::size_t take = std::min(n, received_.size() - receivedHead_);
    std::string out = received_.substr(receivedHead_, take);
    consume(take);
    return out;
}

std::size_t VirtualModem::readSome(std::string& into, std::size_t max) {
    const std::size_t take = std::min(available(), max);
    into.append(received_, receivedHead_, take);
    consume(take);
    return take;
}

// The program has taken n bytes from the head of the receive queue.
void VirtualModem::consume(std::size_t n) {
    receivedHead_ += n;
    if (receivedHead_ == received_.size()) {
        received_.clear();
        receivedHead_ = 0;
    } else if (receivedHead_ > chunk && receivedHead_ * 2 > received_.size()) {
        received_.erase(0, receivedHead_);
        receivedHead_ = 0;
    }
}

std::int64_t VirtualModem::pauseAfter(ModemStep step) const {
    if (step != ModemStep::escape || mode_ != Mode::online) return 0;
    std::int64_t due = escape_.deadline(hayes_.guardTimeMs());
    return due < 0 ? 0 : std::max<std::int64_t>(due - now(), 0);
}

int VirtualModem::readinessFd() const {
    return portOpen_ || childActive_ ? epoll_.get() : -1;
}

void VirtualModem::pump(bool reportLossNow) {
    if (!portOpen_ || childActive_) return;
    if (timerDeadline_ >= 0) {
        std::uint64_t expirations = 0;
        if (::read(timer_.get(), &expirations, sizeof expirations) == sizeof expirations)
            timerDeadline_ = -1; // spent; updateWatch arms it again if still wanted
    }
    checkEscape();
    if (mode_ == Mode::dialing) progressDial();
    if (sock_.isOpen() && flushNetwork()) receiveNetwork(false);
    if (settling()) settle();
    if (lossPending_ && reportLossNow) reportLoss();
    updateWatch();
}

void VirtualModem::checkEscape() {
    if (mode_ != Mode::online || !escape_.due(now(), hayes_.guardTimeMs())) return;
    mode_ = Mode::command;
    escape_.clear();
    toComputer(hayes_.result(ModemResult::ok));
}

void VirtualModem::progressDial() {
    if (!dial_) return;
    const DialAttempt::State state = dial_->check();
    switch (state) {
    case DialAttempt::State::connected: {
        int sock = dial_->takeSocket();
        channel_ = dial_->takeChannel();
        dial_.reset();
        connected(sock);
        return;
    }
    case DialAttempt::State::pending:
        if (now() < dialDeadline_) return;
        return failDial(ModemResult::noCarrier,
                        dial_->timedOut(dialTarget_, hayes_.carrierWaitSeconds()));
    case DialAttempt::State::refused:
        return failDial(ModemResult::busy, refusedText + dialTarget_);
    case DialAttempt::State::unresolved:
        return failDial(
            ModemResult::noCarrier,
            hostStartText + dialTarget_.substr(0, dialTarget_.rfind(':')) + notFoundText, true);
    case DialAttempt::State::unreachable: {
        const std::string problem = dial_->problem();
        return failDial(ModemResult::noCarrier,
                        cannotReachText + dialTarget_ +
                            (problem.empty() ? "" : problemSeparator + problem));
    }
    case DialAttempt::State::rejected:
        return failDial(ModemResult::noCarrier, dial_->problem(), dial_->permanent());
    }
}

void VirtualModem::failDial(ModemResult result, std::string reason, bool permanent) {
    abandonDial();
    reason_ = PortReason{std::move(reason), permanent};
    toComputer(hayes_.result(result));
}

void VirtualModem::abandonDial() {
    if (dial_ && watchedFd_ >= 0 && watchedFd_ == dial_->waitFd()) {
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, watchedFd_, nullptr);
        watchedFd_ = -1;
    }
    dial_.reset();
    if (settling()) dropConnection(); // a line still agreeing its options is no call yet
    if (mode_ == Mode::dialing) mode_ = Mode::command;
}

void VirtualModem::execute(const ModemAction& action) {
    switch (action.kind) {
    case ModemAction::Kind::hangUp:
    case ModemAction::Kind::reset:
        abandonDial();
        dropConnection();
        lossPending_ = false;
        mode_ = Mode::command;
        break;
    case ModemAction::Kind::online:
        if (sock_.isOpen()) {
            mode_ = Mode::online;
            escape_.clear();
            toComputer(hayes_.result(ModemResult::connect, speed_));
        } else {
            toComputer(hayes_.result(ModemResult::noCarrier));
        }
        break;
    case ModemAction::Kind::dial:
        if (sock_.isOpen()) {
            // Still holding a line: it has to be hung up first.
            toComputer(hayes_.result(ModemResult::error));
            break;
        }
        lossPending_ = false;
        reason_ = {};
        telnet_ = action.address.kind == LineKind::telnet;
        dialTarget_ = targetText(action.address.host, action.address.port);
        dial_ = connector_(DialRequest{
            action.address.kind, action.address.host, action.address.port, action.address.user,
            password_,
            action.address.hasPassword ? std::optional(action.address.password) : std::nullopt});
        dialDeadline_ = now() + std::int64_t{hayes_.carrierWaitSeconds()} * 1000;
        mode_ = Mode::dialing;
        progressDial();
        break;
    }
}

void VirtualModem::connected(int sock) {
    sock_.reset(sock);
    int on = 1;
    // Keystrokes go out one by one; do not hold them back for company.
    ::setsockopt(sock_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    escape_.clear();
    if (telnet_) {
        // Still dialling until the options settle: see settle().
        link_ = std::make_unique<TelnetLink>();
        link_->start();
        toNetwork_ += link_->takeOutgoing();
        settleLimit_ = now() + settleLimitMs;
        settleDeadline_ = std::min(now() + settleQuietMs, settleLimit_);
        flushNetwork();
        return;
    }
    goOnline();
    flushNetwork();
}

void VirtualModem::settle() {
    if (link_ && !link_->settled() && held_.empty() && now() < settleDeadline_) return;
    goOnline();
}

void VirtualModem::goOnline() {
    mode_ = Mode::online;
    escape_.clear();
    toComputer(hayes_.result(ModemResult::connect, speed_));
    // What the board sent while the options were agreed comes after CONNECT.
    if (portOpen_) received_ += held_;
    held_.clear();
}

void VirtualModem::dropConnection() {
    if (sock_.isOpen() && watchedFd_ == sock_.get()) {
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, sock_.get(), nullptr);
        watchedFd_ = -1;
    }
    const bool wasSettling = settling();
    channel_.reset(); // says good-bye on the socket while it is still there
    sock_.reset();
    link_.reset();
    toNetwork_.clear();
    held_.clear();
    escape_.clear();
    if (mode_ == Mode::online || wasSettling) mode_ = Mode::command;
}

void VirtualModem::reportLoss() {
    lossPending_ = false;
    toComputer(hayes_.result(ModemResult::noCarrier));
}

bool VirtualModem::roomForNetwork(bool toChild) const {
    if (toNetwork_.size() >= sendCap) return false;
    if (toChild) return relay_.wantsLineData();
    return (settling() ? held_.size() : received_.size() - receivedHead_) < receiveCap;
}

void VirtualModem::receiveNetwork(bool toChild) {
    char buffer[networkPiece];
    std::size_t taken = 0;
    while (sock_.isOpen() && taken < networkBudget && roomForNetwork(toChild)) {
        long n = receiveLine(buffer, sizeof buffer);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            const std::string_view network(buffer, static_cast<std::size_t>(n));
            if (!toChild && mode_ == Mode::online) {
                decode(network, received_); // straight onto the receive queue
                continue;
            }
            std::string data;
            decode(network, data);
            if (toChild) {
                relay_.fromLine(data);
            } else if (settling()) {
                held_ += data;
                settleDeadline_ = std::min(now() + settleQuietMs, settleLimit_);
            }
            // In command mode the remote's text has nowhere to go.
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (channel_ || wouldBlock(errno))) break;
        // End of stream or a broken connection: the carrier is gone.
        dropConnection();
        lossPending_ = true;
    }
    flushNetwork(); // answers to the remote's negotiation
}

bool VirtualModem::flushNetwork() {
    if (sock_.isOpen()) {
        switch (
            sendPending(toNetwork_, [this](std::string_view bytes) { return sendLine(bytes); })) {
        case SendState::drained:
            break;
        case SendState::blocked:
            return true; // a full socket, or over SSH the server's window closed for now
        case SendState::failed:
            dropConnection();
            lossPending_ = true;
            break;
        }
    }
    if (channel_) channel_->flush();
    return sock_.isOpen();
}

long VirtualModem::receiveLine(char* buffer, std::size_t size) {
    if (channel_) return channel_->receive(buffer, size);
    return ::recv(sock_.get(), buffer, size, MSG_DONTWAIT);
}

long VirtualModem::sendLine(std::string_view data) {
    if (channel_) return channel_->transmit(data);
    return sendSomeToSocket(sock_.get(), data);
}

// Whether the socket is to be watched for output. Over SSH only the channel's
// own backlog waits for the socket; data it has not taken waits for the
// server's window, which comes as input.
bool VirtualModem::lineHoldsOutput() const {
    if (channel_) return channel_->writePending();
    return !toNetwork_.empty();
}

void VirtualModem::sendData(std::string_view bytes) {
    if (toNetwork_.size() >= sendCap) return;
    encode(bytes);
    flushNetwork();
}

void VirtualModem::encode(std::string_view data) {
    if (!sock_.isOpen()) return; // no line to put it on
    if (link_) {
        link_->send(data);
        toNetwork_ += link_->takeOutgoing();
    } else {
        toNetwork_.append(data);
    }
}

void VirtualModem::releaseHeldCr() {
    if (!link_ || !link_->holdsCr()) return;
    link_->idle();
    toNetwork_ += link_->takeOutgoing();
    flushNetwork();
}

void VirtualModem::decode(std::string_view network, std::string& data) {
    if (link_) {
        link_->receive(network, data);
        toNetwork_ += link_->takeOutgoing();
    } else {
        data.append(network);
    }
}

void VirtualModem::toComputer(const std::string& text) {
    if (portOpen_) received_ += text;
}

void VirtualModem::updateWatch() {
    int fd = -1;
    std::uint32_t events = 0;
    if (mode_ == Mode::dialing && dial_) {
        fd = dial_->waitFd();
        short wanted = dial_->waitEvents();
        if (wanted & POLLIN) events |= EPOLLIN;
        if (wanted & POLLOUT) events |= EPOLLOUT;
    } else if (sock_.isOpen() && childActive_) {
        fd = sock_.get();
        // Over SSH the server's window for what we hold comes as input too.
        if (relay_.wantsLineData() || (channel_ && !toNetwork_.empty()))
            events |= EPOLLIN | EPOLLRDHUP;
        if (lineHoldsOutput()) events |= EPOLLOUT;
    } else if (sock_.isOpen()) {
        fd = sock_.get();
        if (roomForNetwork(false)) events |= EPOLLIN | EPOLLRDHUP;
        if (lineHoldsOutput()) events |= EPOLLOUT;
    }
    watchRelay();
    // A dial may move to another address on a new descriptor with the same
    // number, so while dialling the registration is always renewed.
    rewatch(watchedFd_, watchedEvents_, fd, events, mode_ == Mode::dialing);

    std::int64_t deadline = -1;
    if (childActive_) {
        // No escape is watched while the child has the line; data the
        // channel holds unseen on the socket wants a pass at once.
        if (channelHoldsForChild()) deadline = now();
    } else {
        if (mode_ == Mode::dialing) deadline = settling() ? settleDeadline_ : dialDeadline_;
        if (mode_ == Mode::online) deadline = escape_.deadline(hayes_.guardTimeMs());
        // A CR held back from the last send goes out as soon as the program waits.
        if (link_ && link_->holdsCr()) deadline = deadline < 0 ? now() : std::min(deadline, now());
    }
    if (deadline == timerDeadline_ && !childActive_) return;
    itimerspec timeout{};
    if (deadline >= 0) {
        std::int64_t ms = std::max<std::int64_t>(deadline - now(), 1);
        timeout.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        timeout.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    }
    ::timerfd_settime(timer_.get(), 0, &timeout, nullptr);
    timerDeadline_ = deadline;
}

int VirtualModem::beginChild() {
    if (!portOpen_ || childActive_) return -1;
    releaseHeldCr();
    // A loss seen now is the program's to hear after the child, not the
    // child's to read as text.
    pump(false);
    // What the program has not read yet is the start of what the child reads,
    // as it would be on a tty.
    int fd = relay_.open(received_.substr(receivedHead_));
    if (fd < 0) return -1;
    received_.clear();
    receivedHead_ = 0;
    childActive_ = true;
    if (!sock_.isOpen()) relay_.lineGone();
    updateWatch();
    return fd;
}

bool VirtualModem::channelHoldsForChild() const {
    return channel_ && sock_.isOpen() && relay_.wantsLineData() && channel_->holdsInput();
}

// The relay's end is watched while the child runs: readable when the child
// wrote and there is room for it, writable when it reads what we hold.
void VirtualModem::watchRelay() {
    const int fd = childActive_ ? relay_.relayFd() : -1;
    std::uint32_t events = 0;
    if (fd >= 0) {
        if (toNetwork_.size() < relayCap) events |= EPOLLIN;
        if (relay_.holdsLineData()) events |= EPOLLOUT;
    }
    rewatch(relayWatchedFd_, relayWatchedEvents_, fd, events, false);
}

// One registration in the epoll set: the descriptor and events wanted now
// (none: -1 or 0), what is registered in watchedFd and watchedEvents.
void VirtualModem::rewatch(int& watchedFd, std::uint32_t& watchedEvents, int fd,
                           std::uint32_t events, bool renew) {
    if (watchedFd >= 0 && (watchedFd != fd || events == 0)) {
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, watchedFd, nullptr);
        watchedFd = -1;
    }
    if (fd < 0 || events == 0 || (fd == watchedFd && events == watchedEvents && !renew)) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &ev) < 0 && errno == ENOENT)
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &ev);
    watchedFd = fd;
    watchedEvents = events;
}

void VirtualModem::serviceChild(int timeoutMs) {
    if (!childActive_) {
        SerialPort::serviceChild(timeoutMs);
        return;
    }
    std::uint64_t expirations = 0; // a pass asked for at once is this one
    if (::read(timer_.get(), &expirations, sizeof expirations) == sizeof expirations)
        timerDeadline_ = -1;
    struct WatchAfter {
        VirtualModem& modem;
        ~WatchAfter() { modem.updateWatch(); }
    } watchAfter{*this};
    pollfd fds[2]{};
    nfds_t count = 1;
    fds[0].fd = relay_.relayFd();
    if (toNetwork_.size() < relayCap) fds[0].events |= POLLIN;
    if (relay_.holdsLineData()) fds[0].events |= POLLOUT;
    // Data the channel already holds is not seen on the socket.
    const bool held = channel_ && relay_.wantsLineData() && channel_->holdsInput();
    if (sock_.isOpen()) {
        fds[1].fd = sock_.get();
        // Over SSH the server's window for what we hold comes as input too.
        if (relay_.wantsLineData() || (channel_ && !toNetwork_.empty())) fds[1].events |= POLLIN;
        if (lineHoldsOutput()) fds[1].events |= POLLOUT;
        count = 2;
    }
    // A CR the child sent last waits only while more of its output is ready.
    const bool crHeld = link_ && link_->holdsCr();
    if (::poll(fds, count, held || crHeld ? 0 : timeoutMs) <= 0 && !held && !crHeld) return;

    if (fds[0].revents & (POLLIN | POLLERR))
        encode(relay_.fromChild(relayCap - std::min(relayCap, toNetwork_.size())));
    else
        releaseHeldCr();
    if (count == 2 && (fds[1].revents != 0 || held)) receiveNetwork(true);
    flushNetwork();
    relay_.flush();
    // Once the line is gone and the child has had what came before, it sees
    // the end of its input, as a program on a tty sees a hang-up.
    if (!sock_.isOpen()) relay_.lineGone();
}

void VirtualModem::endChild() {
    if (!childActive_) return;
    // What the child wrote last still goes out on the line, and what it did
    // not read is the program's to read, as on a tty.
    if (relayWatchedFd_ >= 0) ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, relayWatchedFd_, nullptr);
    relayWatchedFd_ = -1;
    ChildRelay::Leftovers left = relay_.close();
    encode(left.fromChild);
    releaseHeldCr();
    flushNetwork();
    if (portOpen_) {
        received_ = left.forChild + received_.substr(receivedHead_);
        receivedHead_ = 0;
    }
    childActive_ = false;
    updateWatch();
}

std::unique_ptr<SerialPort> makeVirtualModem(LineKind kind) {
    return std::make_unique<VirtualModem>(kind);
}

} // namespace nrover
