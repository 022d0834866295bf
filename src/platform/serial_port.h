#pragma once
// A serial port as the program sees it: opened by a description such as
// "COM1:2400,N,8,1", a receive queue that says how many characters wait and
// hands them out, and a receive error that the next read raises (error 57)
// until the port is reopened. Which device backs COM1 and COM2 is the
// backend's affair.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nrover {

// Why a port's last result came about, in a few words.
struct PortReason {
    std::string text;
    // No redial can mend it (a bad address, a host name that does not
    // resolve, a host key not trusted, a login the far end refuses): the
    // board is given up at once.
    bool permanent = false;
    bool operator==(const PortReason&) const = default;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the port the description names. Throws ProgramError 68 when the
    // port or speed is not available. Opening an open port reopens it.
    virtual void open(const std::string& description) = 0;
    // Closes the port; characters still waiting are discarded. No-op when closed.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Hands the bytes to the port. Throws ProgramError when the port is not open.
    virtual void send(std::string_view bytes) = 0;
    // Characters waiting in the receive queue, not capped.
    virtual std::size_t available() = 0;
    // Removes and returns up to n waiting characters. Throws ProgramError 57
    // while a receive error is held, ProgramError 69 on a queue overflow.
    virtual std::string read(std::size_t n) = 0;
    // Appends up to max waiting characters to into and says how many came:
    // available() and read() in one, the same errors raised. A port whose
    // read says how much came does without asking first.
    virtual std::size_t readSome(std::string& into, std::size_t max);
    // A descriptor that becomes readable when characters arrive, or -1.
    virtual int readinessFd() const { return -1; }
    // The steps of the modem's own dialogue after which it may need time.
    enum class ModemStep { setUp, escape, command };
    // Milliseconds the modem behind the port needs after the step just sent
    // before it takes the next: a real modem on a device settles for 2 s
    // after its set-up string and 1 s after each step of the hang-up (the
    // escape's guard time among them), and that is the default. A modem
    // that needs less says so.
    virtual std::int64_t pauseAfter(ModemStep step) const;
    // Why the port's last result came about, when the port knows more than
    // its result word says (a virtual modem's bad address or refused
    // connection); empty otherwise. Taking it clears it.
    virtual PortReason takeReason() { return {}; }
    // The password of the board about to be dialled, for a port whose line
    // logs in itself (an SSH virtual modem); the others ignore it. The port
    // never shows or logs it.
    virtual void setLoginPassword(const std::string& password) { (void)password; }
    // Whether the port dials network addresses (the virtual modem) rather
    // than telephone numbers; asked once the port is open.
    virtual bool dialsAddresses() const { return false; }

    // For an external transfer program: a descriptor to give the child as its
    // standard input and output, or -1 when the port cannot lend one. While the
    // child runs, serviceChild(timeoutMs) is called whenever readinessFd()
    // turns readable (a backend that relays between the child and the line
    // does it there; it waits up to timeoutMs for something to do, 0: not at
    // all; a backend with nothing to relay just sleeps); readinessFd() is -1
    // meanwhile when there is nothing to relay. endChild() is called once
    // after the child has ended.
    virtual int beginChild() { return -1; }
    virtual void serviceChild(int timeoutMs);
    virtual void endChild() {}
};

} // namespace nrover
