#pragma once
// The telnet side of one connection. What arrives from the network goes in and
// comes out as the board's data bytes, with the protocol's commands taken out
// and the answers they need queued for the network; what the program sends is
// escaped (IAC doubled) and queued the same way.
//
// It asks for and agrees to BINARY in both directions and SUPPRESS-GO-AHEAD,
// and refuses every other option. Negotiation follows the Q method (RFC 1143),
// so two sides can never loop on an option, and an option is answered at most
// once per change of its state: a peer that repeats a request we refused gets
// one refusal, not one per request, so a flood of requests costs us no output.
// Subnegotiations carry nothing we use: everything from IAC SB up to its IAC SE
// is dropped however long it is, and never becomes data.
//
// The parser keeps its state between calls, so a command split over two reads
// is understood. While the peer does not send in binary, the NUL that telnet
// puts after a bare CR is taken out; while it does not receive in binary, a CR
// we send is followed by that NUL.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nrover {

class TelnetLink {
public:
    // Queues our opening offers; call once the connection is up.
    void start();
    // Takes bytes from the network; appends their data bytes to data.
    void receive(std::string_view network, std::string& data);
    // Queues data for the network, escaped.
    void send(std::string_view data);
    // Removes and returns everything queued for the network.
    std::string takeOutgoing();
    std::size_t outgoingSize() const { return outgoing_.size(); }

    // Whether the peer sends to us in binary, and whether it takes binary from us.
    bool binaryIn() const;
    bool binaryOut() const;
    // True once the peer has answered both of our BINARY offers, either way.
    bool settled() const;

private:
    // One direction of one option, RFC 1143's "us" or "him".
    enum class Q : std::uint8_t { no, yes, wantNo, wantYes };
    struct Side {
        Q state = Q::no;
        bool opposite = false; // the queue bit: the other change is wanted next
        bool refused = false;  // a request in state no was refused already
    };
    struct Option {
        Side us;  // we perform it: the peer says DO / DONT, we say WILL / WONT
        Side him; // the peer performs it: it says WILL / WONT, we say DO / DONT
    };
    enum class Parse : std::uint8_t { data, iac, verb, sub, subIac };

    void takeData(std::string_view bytes, std::string& data);
    void command(unsigned char verb, unsigned char option);
    void askEnable(Side& side, unsigned char verb, unsigned char option);
    void onEnable(Side& side, bool supported, unsigned char agree, unsigned char refuse,
                  unsigned char option);
    void onDisable(Side& side, unsigned char agree, unsigned char refuse, unsigned char option);
    void reply(unsigned char verb, unsigned char option);

    std::array<Option, 256> options_{};
    Parse parse_ = Parse::data;
    unsigned char verb_ = 0;
    bool afterCr_ = false; // the last data byte received was a CR
    std::string outgoing_;
};

} // namespace nrover
