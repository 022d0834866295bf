#pragma once
// The virtual modem: a serial port with a Hayes modem behind it that "dials"
// host[:port] (port 23 when none is given) over TCP, through telnet or raw,
// or [user@]host[:port] (port 22) over SSH, as the port's kind says; or a
// URL (telnet://, raw://, ssh://, see dial_address.h), which chooses the kind
// of line for that call alone.
//
// What the computer gets, framed as a modem frames it: "CONNECT" and the
// port's speed once the connection is up and, over telnet, the board has
// answered our binary offers either way, so that the first bytes sent go out
// in the agreed mode. That wait lasts only while the board sends telnet
// commands and nothing else: its first data byte ends it, and so do 200 ms
// without a byte, or two seconds in all; "BUSY" when the host refuses it;
// "NO CARRIER" when it is not reached within S7 seconds, when the name does not
// resolve, and whenever the remote closes the connection; "ERROR" at once for
// an empty or malformed dial string. A failed dial also leaves its reason, in
// a few words, for takeReason(). A byte typed while dialling abandons the dial
// ("NO CARRIER"). Online, "+++" and then the guard time (S12, a tenth of a
// second unless set) with nothing sent returns to command mode with "OK" and
// keeps the connection; the "+++" itself goes to the remote as data, as with a
// real modem. ATO goes back
// online ("CONNECT", or "NO CARRIER" when there is no connection to go back
// to); ATH0, ATZ, the remote closing or the modem's destruction drop it. While
// in command mode with a connection held, what the remote sends is dropped.
//
// The port opens and closes independently of the line: close() discards what
// waits in the receive queue but keeps the connection, and results that fall
// due while the port is closed are lost, as with a real modem on a closed port.
// The one exception is a lost connection, whose "NO CARRIER" is reported the
// next time the port is read, so that a drop during a transfer is not missed.
//
// It needs no time to settle: pauseAfter() is 0 but for an escape made
// online, which is the rest of its guard time.
//
// No busy waiting: readinessFd() is one descriptor that becomes readable when
// there is anything to do: data from the remote, a connect that completes or
// fails, the S7 deadline, the escape's guard time, the network ready for
// output we hold. available() then does it.
//
// Transfers: beginChild() hands out one end of a socket pair, owned by the
// modem until endChild(); serviceChild() relays between it and the connection
// (through telnet when on) and is the only place that moves data meanwhile.
// readinessFd() stays the one descriptor: it turns readable when the relay
// has work.
// No escape is watched in what the child sends, since a file may hold "+++".
#include "platform/serial_port.h"
#include "platform/unique_fd.h"
#include "vmodem/child_relay.h"
#include "vmodem/dial_address.h"
#include "vmodem/hayes_interpreter.h"
#include "vmodem/name_lookup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nrover {

class TelnetLink;

// What carries a call's data when it is more than the socket itself (SSH):
// it reads and writes the socket on its own terms.
class LineChannel {
public:
    virtual ~LineChannel() = default;
    // Data bytes (>0), 0 once the line has ended, -1 when nothing waits now.
    virtual long receive(char* buffer, std::size_t size) = 0;
    // How many bytes it took (maybe none for now), -1 when the line has failed.
    virtual long transmit(std::string_view data) = 0;
    // Whether receive() has data although the socket shows nothing.
    virtual bool holdsInput() = 0;
    // Whether it holds output that waits for the socket to become writable.
    virtual bool writePending() const = 0;
    virtual void flush() = 0;
};

// One connection being made. The modem asks it, never blocking, how far it has got.
class DialAttempt {
public:
    // rejected: the host answered, but the call was not let through (an SSH
    // host key not trusted, a login refused); problem() says why.
    enum class State { pending, connected, refused, unresolved, unreachable, rejected };
    virtual ~DialAttempt() = default;
    virtual State check() = 0;
    // A descriptor that turns ready (for waitEvents(), poll's POLLIN and
    // POLLOUT) when check() may have news, or -1.
    virtual int waitFd() const = 0;
    virtual short waitEvents() const;
    // Once connected: the connected socket, from then on owned by the caller.
    virtual int takeSocket() = 0;
    // Once connected: what carries the data, or nullptr for the socket itself.
    virtual std::unique_ptr<LineChannel> takeChannel() { return nullptr; }
    // After a failure: what went wrong, in a few words, or empty.
    virtual std::string problem() const { return {}; }
    // After a failure: true when no redial can mend it (a host key not
    // trusted, a login refused).
    virtual bool permanent() const { return false; }
    // The reason when the carrier wait (seconds) ends with the attempt still
    // pending; target is "host:port" as dialled.
    virtual std::string timedOut(const std::string& target, int seconds) const;
};

// What a dial asks for: the address of the dial string and the kind of line
// it is dialled as, and the password of the board being called for a line
// that logs in itself. An ssh:// URL's own password (accountPassword) is the
// ssh account's and goes before the board's.
struct DialRequest {
    LineKind kind = LineKind::telnet;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::optional<std::string> accountPassword;
};

using Connector = std::function<std::unique_ptr<DialAttempt>(const DialRequest& request)>;
using TimeSource = std::function<std::int64_t()>; // milliseconds, never going back

// Starts a TCP connection to host:port without blocking, neither on looking the
// name up nor on the connect. Tries each address the name has; "refused" when
// a host refused and none answered, "unresolved" when the name does not
// resolve, "unreachable" when no address could be reached.
std::unique_ptr<DialAttempt> connectTcp(const DialRequest& request);
// The same, with the names looked up by resolver.
Connector tcpConnector(Resolver resolver);

class VirtualModem : public SerialPort {
public:
    // kind is how a bare address is dialled. An empty connector dials each
    // call's own way (TCP, or SSH over TCP); an empty nowMs reads the
    // monotonic clock.
    explicit VirtualModem(LineKind kind, Connector connector = {}, TimeSource nowMs = {});
    explicit VirtualModem(bool telnet, Connector connector = connectTcp, TimeSource nowMs = {})
        : VirtualModem(telnet ? LineKind::telnet : LineKind::raw, std::move(connector),
                       std::move(nowMs)) {}
    ~VirtualModem() override;
    VirtualModem(const VirtualModem&) = delete;
    VirtualModem& operator=(const VirtualModem&) = delete;

    // Takes the speed from the description ("COM1:2400,N,8,1"); a description
    // the port does not take (see port_description.h) throws ProgramError 68.
    void open(const std::string& description) override;
    void close() override;
    bool isOpen() const override { return portOpen_; }
    void send(std::string_view bytes) override;
    std::size_t available() override;
    std::string read(std::size_t n) override;
    std::size_t readSome(std::string& into, std::size_t max) override;
    int readinessFd() const override;
    // Kept for the dials that follow, also over ATZ: a line that logs in
    // itself (SSH) offers it; it is never shown.
    void setLoginPassword(const std::string& password) override { password_ = password; }
    bool dialsAddresses() const override { return true; }

    PortReason takeReason() override { return std::exchange(reason_, {}); }
    std::int64_t pauseAfter(ModemStep step) const override;

    int beginChild() override;
    void serviceChild(int timeoutMs) override;
    void endChild() override;

    bool hasConnection() const { return sock_.isOpen(); }
    // Bytes waiting for the network: telnet answers and the program's data.
    std::size_t queuedForNetwork() const { return toNetwork_.size(); }

    // The factory guard time of the escape, S12 in 1/50 s: a virtual modem has
    // no line noise to tell an escape from, and the program never sends "+++"
    // with a pause after it but to hang up.
    static constexpr int guardTime = 5;

private:
    enum class Mode { command, dialing, online };

    std::int64_t now() const;
    // reportLossNow false: a lost connection stays pending, to be reported
    // at a later read (the queue is about to go to a child).
    void pump(bool reportLossNow = true);
    void checkEscape();
    void progressDial();
    void abandonDial();
    void failDial(ModemResult result, std::string reason, bool permanent = false);
    void execute(const ModemAction& action);
    void connected(int sock);
    // Connected, but CONNECT waits for the telnet options to settle.
    bool settling() const { return mode_ == Mode::dialing && sock_.isOpen(); }
    void settle();
    void goOnline();
    bool roomForNetwork(bool toChild) const;
    void dropConnection();
    void reportLoss();
    void receiveNetwork(bool toChild);
    bool flushNetwork();
    void sendData(std::string_view bytes);
    void encode(std::string_view data);
    void decode(std::string_view network, std::string& data);
    void releaseHeldCr();
    void consume(std::size_t n);
    void toComputer(const std::string& text);
    void updateWatch();
    void watchRelay();
    void rewatch(int& watchedFd, std::uint32_t& watchedEvents, int fd, std::uint32_t events,
                 bool renew);
    bool channelHoldsForChild() const;
    long receiveLine(char* buffer, std::size_t size);
    // One send as sendPending wants it: bytes taken, 0 for now, -1 failed.
    long sendLine(std::string_view data);
    bool lineHoldsOutput() const;

    Connector connector_;
    bool telnet_ = false; // the call under way speaks telnet
    TimeSource nowMs_;
    HayesInterpreter hayes_{guardTime};
    EscapeGuard escape_;

    bool portOpen_ = false;
    long speed_ = 0;
    Mode mode_ = Mode::command;
    std::unique_ptr<DialAttempt> dial_;
    std::string dialTarget_; // "host:port" of the dial under way
    std::int64_t dialDeadline_ = 0;
    PortReason reason_;
    UniqueFd sock_;
    std::unique_ptr<TelnetLink> link_;
    std::int64_t settleDeadline_ = 0; // settleQuietMs after the last byte, within the limit
    std::int64_t settleLimit_ = 0;
    std::string held_; // what the board sent before CONNECT
    std::unique_ptr<LineChannel> channel_;
    bool lossPending_ = false;
    std::string password_;

    std::string received_; // the receive queue, from receivedHead_ on
    std::size_t receivedHead_ = 0;
    std::string toNetwork_;

    bool childActive_ = false;
    ChildRelay relay_;

    UniqueFd epoll_;
    UniqueFd timer_;
    int watchedFd_ = -1;
    std::uint32_t watchedEvents_ = 0;
    int relayWatchedFd_ = -1;
    std::uint32_t relayWatchedEvents_ = 0;
    std::int64_t timerDeadline_ = -1;
};

// The virtual modem on the real network and clock.
std::unique_ptr<SerialPort> makeVirtualModem(LineKind kind);

} // namespace nrover
