#pragma once
// A scripted serial line. Incoming bytes are queued as pieces; each piece
// becomes one batch of available() (once its time has come on the fake clock),
// so a test chooses the shape of what the program reads. Everything sent is
// recorded with the time it was sent. Faults: a receive error (57, or another) raised by
// reads until the port is reopened, a failing open, a failing send.
#include "platform/program_error.h"
#include "platform/serial_port.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nrover::test {

class FakeSerial : public SerialPort {
public:
    explicit FakeSerial(std::function<std::int64_t()> now = nullptr) : now_(std::move(now)) {}

    void open(const std::string& description) override;
    void close() override;
    bool isOpen() const override { return open_; }
    void send(std::string_view bytes) override;
    std::size_t available() override;
    std::string read(std::size_t n) override;
    PortReason takeReason() override { return std::exchange(reason_, {}); }
    // The reason the port gives for its next result (as a virtual modem does).
    void setReason(std::string reason, bool permanent = false) {
        reason_ = PortReason{std::move(reason), permanent};
    }

    // Queues one piece of incoming bytes, due at the given fake time.
    void deliver(std::string bytes, std::int64_t atMs = 0);
    // Queues each character as a piece of its own (a slow line).
    void deliverSlowly(const std::string& bytes, std::int64_t atMs = 0);
    bool incomingEmpty() const { return incoming_.empty(); }

    // A garbled character arrives, and the read that takes it (and every read
    // until the port is reopened) raises 57, or the error given.
    void raiseReceiveError(ErrorNumber number = errDeviceIo) {
        errorPending_ = number;
        deliver("\xff");
    }
    // Opens from the nth on (1 = the next one) fail with error 68.
    void failOpensFrom(int n) { failOpenAt_ = opens_.size() + n; }
    void failSends(bool fail) { failSends_ = fail; }

    struct Send {
        std::int64_t atMs;
        std::string bytes;
    };
    const std::vector<Send>& sends() const { return sends_; }
    std::string sentText() const;
    const std::vector<std::string>& opens() const { return opens_; }
    // The password the program handed over last, and how many sends came before it.
    void setLoginPassword(const std::string& password) override {
        loginPassword_ = password;
        sendsBeforePassword_ = sends_.size();
    }
    const std::string& loginPassword() const { return loginPassword_; }
    std::size_t sendsBeforePassword() const { return sendsBeforePassword_; }
    int closes() const { return closes_; }
    void clearRecord() { sends_.clear(); }

    // What the modem behind the port needs after each step; a device's
    // seconds unless set.
    std::function<std::int64_t(ModemStep)> modemPauses;
    std::int64_t pauseAfter(ModemStep step) const override {
        return modemPauses ? modemPauses(step) : SerialPort::pauseAfter(step);
    }

    // Called with every send while the port is open (a simulated board listens here).
    std::function<void(std::string_view)> onSend;
    // Called at every available(), so a peer can queue what it has to say.
    std::function<void()> onPoll;

private:
    struct Piece {
        std::string bytes;
        std::int64_t atMs;
    };
    std::int64_t now() const { return now_ ? now_() : 0; }

    std::function<std::int64_t()> now_;
    std::deque<Piece> incoming_;
    std::vector<Send> sends_;
    std::vector<std::string> opens_;
    std::size_t failOpenAt_ = 0;
    int closes_ = 0;
    bool open_ = false;
    ErrorNumber errorPending_ = errNone; // the error reads raise
    bool failSends_ = false;
    PortReason reason_;
    std::string loginPassword_;
    std::size_t sendsBeforePassword_ = 0;
};

} // namespace nrover::test
