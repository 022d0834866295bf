#pragma once
// The telnet side of one connection. What arrives from the network goes in and
// comes out as the board's data bytes, with the protocol's commands taken out
// and the answers they need queued for the network; what the program sends is
// escaped (IAC doubled) and queued the same way.
//
// It asks for and agrees to BINARY in both directions and SUPPRESS-GO-AHEAD,
// and refuses every other option; negotiation follows the Q-method, so two
// sides can never loop on an option. The parser keeps its state between calls,
// so a command split over two reads is understood. While the peer does not
// send in binary, the NUL that telnet puts after a bare CR is taken out; while
// it does not receive in binary, a CR we send is followed by that NUL.
#include <memory>
#include <string>
#include <string_view>

namespace nrover {

class TelnetLink {
public:
    TelnetLink();
    ~TelnetLink();
    TelnetLink(const TelnetLink&) = delete;
    TelnetLink& operator=(const TelnetLink&) = delete;

    // Queues our opening offers; call once the connection is up.
    void start();
    // Takes bytes from the network; appends their data bytes to data.
    void receive(std::string_view network, std::string& data);
    // Queues data for the network, escaped.
    void send(std::string_view data);
    // Removes and returns everything queued for the network.
    std::string takeOutgoing();

    // Whether the peer sends to us in binary, and whether it takes binary from us.
    bool binaryIn() const;
    bool binaryOut() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace nrover
