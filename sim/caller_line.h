#pragma once
// The board's end of a caller's line, on a descriptor: an accepted telnet
// connection, or the master side of a pty. What goes in and out here is the
// line's data; on a telnet connection the protocol's commands are taken out,
// IAC is escaped, and BINARY and SUPPRESS-GO-AHEAD are agreed both ways. As
// a board's end of telnet it also agrees to ECHO, and lets the caller tell
// its terminal type and window size when asked (terminal_questions.h).
//
// Nothing blocks: receive() takes what has come, send() queues, flush() writes
// what the descriptor takes now. Output beyond a megabyte that the caller does
// not read is lost, as on a line nobody listens to. The end of the stream or
// an error makes the line gone; hangUp() drops it on purpose.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace nrover {
class TelnetLink;
}

namespace nrover::sim {

class CallerLine {
public:
    // Takes ownership of fd. With telnet, our offers are queued at once.
    CallerLine(int fd, bool telnet);
    ~CallerLine();
    CallerLine(const CallerLine&) = delete;
    CallerLine& operator=(const CallerLine&) = delete;

    // The descriptor to poll, or -1 once the line is gone.
    int fd() const { return fd_; }
    bool gone() const { return fd_ < 0; }
    // Poll events wanted now: input while wanted, output while some is queued.
    short pollEvents(bool wantInput) const;

    // Up to max data bytes that have come in, without waiting.
    std::string receive(std::size_t max = 64 * 1024);
    void send(std::string_view data);
    void flush();
    std::size_t queued() const;
    void hangUp();

    // Telnet: both directions are agreed binary. Always true without telnet.
    bool binary() const;
    // The telnet end, nullptr without telnet. What is queued on it goes out
    // with the line's next flush.
    TelnetLink* telnet() { return link_.get(); }

    // From now on the bytes that come in are also kept as they came, telnet
    // commands and all, up to limit of them, until taken.
    void keepReceived(std::size_t limit);
    std::string takeReceived();

private:
    int fd_ = -1;
    bool socket_ = false;
    std::unique_ptr<TelnetLink> link_;
    std::string out_;
    std::string received_;
    std::size_t receivedLimit_ = 0;
};

} // namespace nrover::sim
