#pragma once
// The telnet side of one connection. What arrives from the network goes in and
// comes out as the board's data bytes, with the protocol's commands taken out
// and the answers they need queued for the network; what the program sends is
// escaped (IAC doubled) and queued the same way.
//
// It asks for and agrees to BINARY in both directions and SUPPRESS-GO-AHEAD,
// lets the peer ECHO, and agrees, as a BBS terminal does, to tell its
// terminal type ("ANSI", RFC 1091) when asked and its window size (80x25,
// RFC 1073) at once; it refuses every other option. Negotiation follows the Q method (RFC 1143),
// so two sides can never loop on an option, and an option is answered at most
// once per change of its state: a peer that repeats a request we refused gets
// one refusal, not one per request, so a flood of requests costs us no output.
// Once the peer has taken the refusal back (WONT or DONT), a new request is a
// new change and is refused again.
//
// Subnegotiations carry nothing we use, and nothing inside one ever becomes
// data. One ends at IAC SE; at IAC and any other command byte but IAC, which
// then acts as that command; or after subnegotiationLimit bytes of content, as
// nothing legitimate is longer. From there on the peer's bytes are data again,
// so a subnegotiation left open cannot deafen the call.
//
// The parser keeps its state between calls, so a command split over two reads
// is understood. While the peer does not send in binary, the NUL that telnet
// puts after a bare CR is taken out; while it does not receive in binary, a CR
// we send is followed by that NUL unless a LF follows it. A CR that ends a
// send() is held back until the next byte is known, or until idle() says no
// more is coming, so a CR LF split over two sends still goes out as CR LF.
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
    // Queues data for the network, escaped; a CR at its end may be held back.
    void send(std::string_view data);
    // Nothing more to send for now: a CR held back goes out (as CR NUL).
    void idle();
    bool holdsCr() const { return heldCr_; }
    // Removes and returns everything queued for the network.
    std::string takeOutgoing();
    std::size_t outgoingSize() const { return outgoing_.size(); }

    // Whether the peer sends to us in binary, and whether it takes binary from us.
    bool binaryIn() const;
    bool binaryOut() const;
    // True once the peer has answered both of our BINARY offers, either way.
    bool settled() const;

    // The most content a subnegotiation has before it is taken as ended.
    static constexpr std::size_t subnegotiationLimit = 4096;
    // The most times a call tells its terminal type, however often it is asked.
    static constexpr int maxTypeAnswers = 8;

private:
    // One direction of one option, RFC 1143's "us" or "him".
    enum class Q : std::uint8_t { no, yes, wantNo, wantYes };
    struct Side {
        Q state = Q::no;
        bool opposite = false; // the queue bit: the other change is wanted next
        bool refused = false;  // a request in state no was refused, and not taken back
    };
    struct Option {
        Side us;  // we perform it: the peer says DO / DONT, we say WILL / WONT
        Side him; // the peer performs it: it says WILL / WONT, we say DO / DONT
    };
    enum class Parse : std::uint8_t { data, iac, verb, sub, subIac };

    void takeData(std::string_view bytes, std::string& data);
    void afterIac(unsigned char byte, std::string& data);
    void takeSubnegotiation(std::string_view& network);
    void subnegotiationEnded();
    void sendWindowSize();
    void sendCr(bool lineFeedNext);
    void command(unsigned char verb, unsigned char option);
    void askEnable(Side& side, unsigned char verb, unsigned char option);
    void onEnable(Side& side, bool supported, unsigned char agree, unsigned char refuse,
                  unsigned char option);
    void onDisable(Side& side, unsigned char agree, unsigned char refuse, unsigned char option);
    void reply(unsigned char verb, unsigned char option);

    std::array<Option, 256> options_{};
    Parse parse_ = Parse::data;
    unsigned char verb_ = 0;
    std::size_t subLength_ = 0;              // content of the subnegotiation under way
    std::array<unsigned char, 2> subHead_{}; // its first two bytes: option and command
    int typeAnswers_ = 0;
    bool heldCr_ = false;  // a CR sent last, its NUL not decided yet
    bool afterCr_ = false; // the last data byte received was a CR
    std::string outgoing_;
};

} // namespace nrover
