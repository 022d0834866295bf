#pragma once
// The transfer program's end of a line that is not a tty: a socket pair whose
// one end the program gets as its standard input and output, and what is held
// for it in between. Whoever owns the line moves the bytes: what comes off the
// line goes in with fromLine(), what the program wrote comes out of
// fromChild(); the owner polls relayFd() alongside its own descriptor.
//
// Nothing is dropped: data for the program is held until it reads it, and
// wantsLineData() says when to stop reading the line so that the sender is
// held back instead. Once the line is gone (lineGone()) the program sees the
// end of its input after the data that came before, as a program on a tty
// sees a hang-up.
#include "platform/unique_fd.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nrover {

class ChildRelay {
public:
    ChildRelay() = default;
    ChildRelay(const ChildRelay&) = delete;
    ChildRelay& operator=(const ChildRelay&) = delete;

    // Makes the pair. pending is what came off the line before and nobody
    // read: the start of the program's input. Returns the program's end (owned
    // by the relay until close()), or -1 when no pair can be made.
    int open(std::string pending = {});
    bool isOpen() const { return relayEnd_.isOpen(); }
    // Our end, to poll: readable when the program wrote, writable when it reads.
    int relayFd() const { return relayEnd_.get(); }

    bool wantsLineData() const;
    void fromLine(std::string_view data);
    bool holdsLineData() const { return !toChild_.empty(); }
    // Hands the program what it takes now; data it no longer reads is dropped.
    void flush();
    // Up to max bytes the program has written, without waiting.
    std::string fromChild(std::size_t max);
    void lineGone();

    struct Leftovers {
        std::string fromChild; // what the program wrote last and nobody collected
        std::string forChild;  // what came off the line and the program never read
    };
    // Closes both ends, once the program has ended. What it never read goes
    // back to the line's owner, as it would stay in a tty's input for the
    // next reader.
    Leftovers close();

private:
    void endInputIfDue();

    UniqueFd relayEnd_;
    UniqueFd childEnd_;
    std::string toChild_;
    bool lineGone_ = false;
    bool eofSent_ = false;
};

} // namespace nrover
