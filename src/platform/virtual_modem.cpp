/*
 * Presents a serial port with a Hayes modem on it, carried over a TCP socket. Bytes sent by the
 * program are read as commands, break off a dial or go to the socket, as mode_ says; the modem's
 * results and the remote's data gather in received_ until read() takes them. pump() does whatever
 * has come due, and updateWatch() then sets one epoll descriptor and its timer to wake the caller
 * for the next pump(). From beginChild() to endChild() a child process has the line through
 * relay_, and pump() stands still.
 */
#include "platform/virtual_modem.h"

#include "platform/program_error.h"
#include "platform/telnet_link.h"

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
#include <vector>

namespace nrover {

namespace {

// What the modem holds for the program before it stops reading the network;
// TCP keeps the rest, so nothing is ever lost to an overflow.
constexpr std::size_t receiveCap = 64 * 1024;
// What the relay holds in each direction while a transfer runs.
constexpr std::size_t relayCap = 64 * 1024;
// Output for a remote that has stopped reading; beyond this it is lost, as on a
// stalled serial line.
constexpr std::size_t sendCap = 1024 * 1024;
// Size of one recv(), and the amount of read-off text that read() lets pile up before it may
// compact received_.
constexpr std::size_t chunk = 4096;

// parseSpeed() turns away texts of more than four digits, so a faster entry here needs that check
// widened too.
const long acceptedSpeeds[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600};

const char* const notOpenText = "serial port not open";
const char* const cannotOpenText = "cannot open ";
const char* const setupFailedText = "virtual modem: ";

// The speed of "COMn:speed,N,8,1", or 0 when it is not one the port takes.
long parseSpeed(const std::string& description) {
    auto colon = description.find(':');
    if (colon == std::string::npos) return 0;
    auto comma = description.find(',', colon);
    // In "COM1:2400,N,8,1" the colon is at 4 and the comma at 9, so four characters from 5 are
    // taken: "2400". Without a comma the rest of the text is the speed. What follows the comma is
    // not checked.
    std::string text = description.substr(
        colon + 1, comma == std::string::npos ? std::string::npos : comma - colon - 1);
    if (text.empty() || text.size() > 4) return 0;
    long speed = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        speed = speed * 10 + (c - '0');
    }
    return std::find(std::begin(acceptedSpeeds), std::end(acceptedSpeeds), speed) !=
                   std::end(acceptedSpeeds)
               ? speed
               : 0;
}

// Leaves -1 behind, so closing twice is harmless and cannot hit a number the system has since
// given to another descriptor.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool wouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK;
}

// Tries the host's addresses in turn, one non-blocking connect at a time. The object owns the
// socket until takeSocket() hands it over.
class TcpDialAttempt : public DialAttempt {
public:
    TcpDialAttempt(const std::string& host, int port) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        std::string service = std::to_string(port);
        addrinfo* list = nullptr;
        // The lookup blocks the caller, the connects do not. A failed lookup leaves no addresses,
        // so the first check() answers unreachable.
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0) {
            for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
                Address address{};
                std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
                address.length = a->ai_addrlen;
                address.family = a->ai_family;
                addresses_.push_back(address);
            }
            ::freeaddrinfo(list);
        }
        startNext();
    }
    ~TcpDialAttempt() override { closeFd(fd_); }

    // Never waits. When an address fails, the next one is started and polled in the same call, so
    // waitFd() may differ afterwards.
    State check() override {
        while (fd_ >= 0) {
            pollfd p{fd_, POLLOUT, 0};
            int ready = ::poll(&p, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return State::pending;
            // Writable means that the connect has ended, not that it worked; SO_ERROR tells which.
            int err = 0;
            socklen_t length = sizeof err;
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &length) < 0) err = errno;
            if (err == 0) return State::connected;
            note(err);
            closeFd(fd_);
            startNext();
        }
        // One refusal among the addresses outweighs other failures: if the first refuses and the
        // second cannot be reached, the answer is refused.
        return refused_ ? State::refused : State::unreachable;
    }
    int waitFd() const override { return fd_; }
    int takeSocket() override {
        int fd = fd_;
        // Without this the destructor would close the connection the caller now owns.
        fd_ = -1;
        return fd;
    }

private:
    struct Address {
        sockaddr_storage storage;
        socklen_t length;
        int family;
    };

    void note(int err) {
        if (err == ECONNREFUSED) refused_ = true;
    }
    void startNext() {
        while (fd_ < 0 && next_ < addresses_.size()) {
            const Address& a = addresses_[next_++];
            int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) continue;
            // An interrupted connect carries on in the background, so EINTR is waited for just
            // like EINPROGRESS.
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) == 0 ||
                errno == EINPROGRESS || errno == EINTR) {
                fd_ = fd; // a connect that is already done shows as writable at once
                return;
            }
            // Noted before the close, which may change errno.
            note(errno);
            ::close(fd);
        }
    }

    std::vector<Address> addresses_;
    std::size_t next_ = 0;
    int fd_ = -1;
    bool refused_ = false;
};

} // namespace

std::unique_ptr<DialAttempt> connectTcp(const std::string& host, int port) {
    return std::make_unique<TcpDialAttempt>(host, port);
}

// An empty connector dials over TCP; an empty nowMs makes now() read the steady clock.
VirtualModem::VirtualModem(bool telnet, Connector connector, TimeSource nowMs)
    : telnet_(telnet), connector_(connector ? std::move(connector) : Connector(connectTcp)),
      nowMs_(std::move(nowMs)) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = timer_;
    if (epoll_ < 0 || timer_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &ev) < 0) {
        // The text is taken before the closes can change errno. The destructor does not run when a
        // constructor throws, so both descriptors are closed here.
        std::string why = std::strerror(errno);
        closeFd(timer_);
        closeFd(epoll_);
        throw ProgramError(errDeviceUnavailable, siteSerialOpen, setupFailedText + why);
    }
}

VirtualModem::~VirtualModem() {
    // Comes first because it still sends the child's last output on sock_ and updates the epoll
    // set.
    endChild();
    dial_.reset();
    closeFd(sock_);
    closeFd(timer_);
    closeFd(epoll_);
}

std::int64_t VirtualModem::now() const {
    if (nowMs_) return nowMs_();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void VirtualModem::open(const std::string& description) {
    // Checked before anything is touched: a bad description leaves an open port as it was.
    long speed = parseSpeed(description);
    if (speed == 0)
        throw ProgramError(errDeviceUnavailable, siteSerialOpen, cannotOpenText + description);
    if (portOpen_) close();
    speed_ = speed;
    portOpen_ = true;
}

// Closes the port but not the line: socket, dial and mode stay, and pump() leaves them alone until
// the port is open again.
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
    // Each round gives the bytes to the mode of the moment, since a command or a broken-off dial
    // can change it halfway through.
    while (!bytes.empty()) {
        switch (mode_) {
        case Mode::command: {
            HayesOutput out;
            std::size_t taken = hayes_.feed(bytes, out);
            bytes.remove_prefix(taken);
            // The command's own text is queued before the actions run, because they add results
            // after it.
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
            // The key itself is used up. With "\nAT" during a dial, the line feed is skipped, "A"
            // ends the dial and "T" is already command text.
            bytes.remove_prefix(1);
            break;
        case Mode::online:
            // Told before the data goes out, because sendData() may find the line broken and clear
            // the escape again.
            escape_.sent(bytes, hayes_.escapeChar(), now());
            sendData(bytes);
            bytes = {};
            break;
        }
    }
    updateWatch();
}

std::size_t VirtualModem::available() {
    pump();
    return received_.size() - receivedHead_;
}

std::string VirtualModem::read(std::size_t n) {
    // The network is looked at when nothing is buffered; the result may be shorter than n, or
    // empty.
    if (receivedHead_ == received_.size()) pump();
    std::size_t take = std::min(n, received_.size() - receivedHead_);
    std::string out = received_.substr(receivedHead_, take);
    receivedHead_ += take;
    if (receivedHead_ == received_.size()) {
        received_.clear();
        receivedHead_ = 0;
    } else if (receivedHead_ > chunk && receivedHead_ * 2 > received_.size()) {
        // Compacting waits for more than a chunk and more than half, so small reads do not shift
        // the text each time. Of 10000 bytes, 5000 read stay in place; at 5001 they are erased and
        // 4999 remain.
        received_.erase(0, receivedHead_);
        receivedHead_ = 0;
    }
    return out;
}

// Tells how long to stay silent until the escape counts: due at 5000 and now 4200 gives 800. Other
// steps, and a modem that is not online, need no pause.
std::int64_t VirtualModem::pauseAfter(ModemStep step) const {
    if (step != ModemStep::escape || mode_ != Mode::online) return 0;
    std::int64_t due = escape_.deadline(hayes_.guardTimeMs());
    return due < 0 ? 0 : std::max<std::int64_t>(due - now(), 0);
}

int VirtualModem::readinessFd() const {
    return portOpen_ && !childActive_ ? epoll_ : -1;
}

void VirtualModem::pump() {
    if (!portOpen_ || childActive_) return;
    if (timerDeadline_ >= 0) {
        // An expired timer stays readable until its count is read, and would keep waking the
        // caller through epoll_.
        std::uint64_t expirations = 0;
        if (::read(timer_, &expirations, sizeof expirations) == sizeof expirations)
            timerDeadline_ = -1; // spent; updateWatch arms it again if still wanted
    }
    // The order matters: the escape settles the mode before network data is sorted by it, a dial
    // that succeeds is read from in the same pass, and a loss is reported after the remote's last
    // data.
    checkEscape();
    if (mode_ == Mode::dialing) progressDial();
    if (sock_ >= 0 && flushNetwork()) receiveNetwork(false);
    if (lossPending_) reportLoss();
    updateWatch();
}

// The socket stays open, so a later online action can resume the call.
void VirtualModem::checkEscape() {
    if (mode_ != Mode::online || !escape_.due(now(), hayes_.guardTimeMs())) return;
    mode_ = Mode::command;
    escape_.clear();
    toComputer(hayes_.result(ModemResult::ok));
}

void VirtualModem::progressDial() {
    if (!dial_) return;
    ModemResult failure = ModemResult::noCarrier;
    switch (dial_->check()) {
    case DialAttempt::State::connected: {
        // Taken out before dial_ is destroyed, which would close it.
        int sock = dial_->takeSocket();
        dial_.reset();
        connected(sock);
        return;
    }
    case DialAttempt::State::pending:
        // The deadline counts after check() has looked, so a connect that is ready just then still
        // succeeds.
        if (now() < dialDeadline_) return;
        break;
    case DialAttempt::State::refused:
        failure = ModemResult::busy;
        break;
    case DialAttempt::State::unreachable:
        break;
    }
    abandonDial();
    toComputer(hayes_.result(failure));
}

void VirtualModem::abandonDial() {
    // Unregistered before dial_ closes it; with a stale watchedFd_, updateWatch() could take a
    // later socket of the same number for one already watched.
    if (dial_ && watchedFd_ >= 0 && watchedFd_ == dial_->waitFd()) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, watchedFd_, nullptr);
        watchedFd_ = -1;
    }
    dial_.reset();
    if (mode_ == Mode::dialing) mode_ = Mode::command;
}

void VirtualModem::execute(const ModemAction& action) {
    switch (action.kind) {
    case ModemAction::Kind::hangUp:
    case ModemAction::Kind::reset:
        abandonDial();
        dropConnection();
        // The hang-up was asked for, so a loss noticed earlier is not reported on top of it.
        lossPending_ = false;
        mode_ = Mode::command;
        break;
    case ModemAction::Kind::online:
        if (sock_ >= 0) {
            mode_ = Mode::online;
            escape_.clear();
            toComputer(hayes_.result(ModemResult::connect, speed_));
        } else {
            toComputer(hayes_.result(ModemResult::noCarrier));
        }
        break;
    case ModemAction::Kind::dial:
        if (sock_ >= 0) {
            // Still holding a line: it has to be hung up first.
            toComputer(hayes_.result(ModemResult::error));
            break;
        }
        lossPending_ = false;
        dial_ = connector_(action.host, action.port);
        // Counted from after the connector returns, so time spent in its lookup is not charged to
        // the wait. Widening first keeps the product out of int range trouble.
        dialDeadline_ = now() + std::int64_t{hayes_.carrierWaitSeconds()} * 1000;
        mode_ = Mode::dialing;
        // Checked at once, so a dial with no address to try gets its result without waiting for a
        // pump().
        progressDial();
        break;
    }
}

void VirtualModem::connected(int sock) {
    sock_ = sock;
    int on = 1;
    // Keystrokes go out one by one; do not hold them back for company.
    ::setsockopt(sock_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    mode_ = Mode::online;
    escape_.clear();
    if (telnet_) {
        link_ = std::make_unique<TelnetLink>();
        link_->start();
        toNetwork_ += link_->takeOutgoing();
    }
    // Queued before the flush: if the line breaks right there, the program still sees the connect
    // result first and the loss after it.
    toComputer(hayes_.result(ModemResult::connect, speed_));
    flushNetwork();
}

// Says nothing to the program; callers that lost the line set lossPending_ themselves. Unsent
// output is discarded, but received_ stays readable.
void VirtualModem::dropConnection() {
    if (sock_ >= 0 && watchedFd_ == sock_) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, sock_, nullptr);
        watchedFd_ = -1;
    }
    closeFd(sock_);
    link_.reset();
    toNetwork_.clear();
    escape_.clear();
    if (mode_ == Mode::online) mode_ = Mode::command;
}

void VirtualModem::reportLoss() {
    lossPending_ = false;
    toComputer(hayes_.result(ModemResult::noCarrier));
}

void VirtualModem::receiveNetwork(bool toChild) {
    char buffer[chunk];
    while (sock_ >= 0) {
        // Tested before each recv(), so the cap can be passed by part of a chunk: without telnet,
        // 65535 unread bytes can become 69631.
        if (toChild ? !relay_.wantsLineData() : received_.size() - receivedHead_ >= receiveCap)
            break;
        ssize_t n = ::recv(sock_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            std::string data;
            // Decoded even when the data is then dropped, so the telnet link follows the
            // negotiation and its answers go out.
            decode(std::string_view(buffer, static_cast<std::size_t>(n)), data);
            if (toChild)
                relay_.fromLine(data);
            else if (mode_ == Mode::online)
                received_ += data; // in command mode the remote's text has nowhere to go
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && wouldBlock(errno)) break;
        // End of stream or a broken connection: the carrier is gone.
        dropConnection();
        lossPending_ = true;
    }
    flushNetwork(); // answers to the remote's negotiation
}

// Returns whether the line still stands, not whether everything went out; a full socket leaves the
// rest in toNetwork_ for later.
bool VirtualModem::flushNetwork() {
    while (sock_ >= 0 && !toNetwork_.empty()) {
        // MSG_NOSIGNAL turns a write to a broken connection into an error here instead of a
        // SIGPIPE that could end the process.
        ssize_t n =
            ::send(sock_, toNetwork_.data(), toNetwork_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            toNetwork_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && wouldBlock(errno)) return true;
        dropConnection();
        lossPending_ = true;
    }
    return sock_ >= 0;
}

void VirtualModem::sendData(std::string_view bytes) {
    // Tested before the piece is added, so a piece is queued or lost whole and the queue may pass
    // the cap by one piece.
    if (toNetwork_.size() >= sendCap) return;
    encode(bytes);
    flushNetwork();
}

void VirtualModem::encode(std::string_view data) {
    if (sock_ < 0) return; // no line to put it on
    if (link_) {
        link_->send(data);
        toNetwork_ += link_->takeOutgoing();
    } else {
        toNetwork_.append(data);
    }
}

// May add telnet answers to toNetwork_, so callers have to flush afterwards.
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

// Has to follow changes of mode, socket, dial or buffers; otherwise the caller sleeps through an
// event or wakes for nothing.
void VirtualModem::updateWatch() {
    int fd = -1;
    std::uint32_t events = 0;
    if (mode_ == Mode::dialing && dial_) {
        fd = dial_->waitFd();
        events = EPOLLOUT;
    } else if (sock_ >= 0 && !childActive_) {
        fd = sock_;
        // Epoll is level-triggered: data that pump() would not read for lack of room would wake
        // the caller without end.
        if (received_.size() - receivedHead_ < receiveCap) events |= EPOLLIN | EPOLLRDHUP;
        if (!toNetwork_.empty()) events |= EPOLLOUT;
    }
    // With no events wanted the descriptor must leave the set altogether, since epoll reports
    // errors and hang-ups even for an empty mask.
    if (watchedFd_ >= 0 && (watchedFd_ != fd || events == 0)) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, watchedFd_, nullptr);
        watchedFd_ = -1;
    }
    // A dial may move to another address on a new descriptor with the same
    // number, so while dialling the registration is always renewed.
    if (fd >= 0 && events != 0 &&
        (fd != watchedFd_ || events != watchedEvents_ || mode_ == Mode::dialing)) {
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = fd;
        if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) < 0 && errno == ENOENT)
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
        watchedFd_ = fd;
        watchedEvents_ = events;
    }

    std::int64_t deadline = -1;
    if (mode_ == Mode::dialing) deadline = dialDeadline_;
    if (mode_ == Mode::online) deadline = escape_.deadline(hayes_.guardTimeMs());
    if (deadline == timerDeadline_) return;
    itimerspec timeout{};
    if (deadline >= 0) {
        // At least 1 ms, because a zero time disarms the timer and a deadline already past would
        // never fire. 1500 ms becomes 1 s and 500000000 ns; a deadline of -1 leaves zeros and
        // disarms.
        std::int64_t ms = std::max<std::int64_t>(deadline - now(), 1);
        timeout.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        timeout.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    }
    ::timerfd_settime(timer_, 0, &timeout, nullptr);
    timerDeadline_ = deadline;
}

int VirtualModem::beginChild() {
    if (!portOpen_ || childActive_) return -1;
    pump();
    // What the program has not read yet is the start of what the child reads,
    // as it would be on a tty.
    int fd = relay_.open(received_.substr(receivedHead_));
    if (fd < 0) return -1;
    // Emptied once the relay has opened, so a failure leaves the unread text with the program.
    received_.clear();
    receivedHead_ = 0;
    childActive_ = true;
    if (sock_ < 0) relay_.lineGone();
    updateWatch();
    return fd;
}

void VirtualModem::serviceChild(int timeoutMs) {
    if (!childActive_) {
        SerialPort::serviceChild(timeoutMs);
        return;
    }
    pollfd fds[2]{};
    nfds_t count = 1;
    fds[0].fd = relay_.relayFd();
    // The child is not read while the network queue is full, which makes it wait instead of losing
    // output.
    if (toNetwork_.size() < relayCap) fds[0].events |= POLLIN;
    if (relay_.holdsLineData()) fds[0].events |= POLLOUT;
    if (sock_ >= 0) {
        fds[1].fd = sock_;
        if (relay_.wantsLineData()) fds[1].events |= POLLIN;
        if (!toNetwork_.empty()) fds[1].events |= POLLOUT;
        count = 2;
    }
    if (::poll(fds, count, timeoutMs) <= 0) return;

    // The queue may already exceed relayCap, as sendCap is larger; the min() then gives a room of
    // 0 where a plain subtraction would wrap round.
    if (fds[0].revents & (POLLIN | POLLERR))
        encode(relay_.fromChild(relayCap - std::min(relayCap, toNetwork_.size())));
    if (count == 2 && fds[1].revents != 0) receiveNetwork(true);
    flushNetwork();
    relay_.flush();
    // Once the line is gone and the child has had what came before, it sees
    // the end of its input, as a program on a tty sees a hang-up.
    if (sock_ < 0) relay_.lineGone();
}

void VirtualModem::endChild() {
    if (!childActive_) return;
    // What the child wrote last still goes out on the line, and what it did
    // not read is the program's to read, as on a tty.
    ChildRelay::Leftovers left = relay_.close();
    encode(left.fromChild);
    flushNetwork();
    if (portOpen_) {
        // What the child left unread arrived earlier, so it goes in front.
        received_ = left.forChild + received_.substr(receivedHead_);
        receivedHead_ = 0;
    }
    // Cleared before updateWatch(), which does not watch the socket while a child is active.
    childActive_ = false;
    updateWatch();
}

std::unique_ptr<SerialPort> makeVirtualModem(bool telnet) {
    return std::make_unique<VirtualModem>(telnet);
}

} // namespace nrover
