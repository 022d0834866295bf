#pragma once
// The telnet side of one connection. What arrives from the network goes in and
// comes out as the board's data bytes, with the protocol's commands taken out
// and the answers they need queued for the network; what the program sends is
// escaped (IAC doubled) and queued the same way.
//
// It asks for and agrees to BINARY in both directions and SUPPRESS-GO-AHEAD,
// lets the peer ECHO, and agrees, as a BBS terminal does, to tell its
// terminal type ("ANSI", RFC 1091) when asked and its window size (80x25,
// RFC 1073) at once; it refuses every other option. Negotiation follows the
// Q method (RFC 1143), so two sides can never loop on an option, and an
// option is answered at most once per change of its state: a peer that
// repeats a request we refused gets one refusal, not one per request, so a
// flood of requests costs us no output. Once the peer has taken the refusal
// back (WONT or DONT), a new request is a new change and is refused again.
//
// The options each end performs are the link's agreement: by default a BBS
// terminal's, as above; the simulated board's end of a call agrees to others
// (TelnetLink(Agreement)) and asks for what it wants to know (offer(),
// request(), subnegotiate()).
//
// Nothing inside a subnegotiation ever becomes data. The question for our
// terminal type is answered; one of an option the peer performs, no longer
// than keptSubnegotiationLength, is kept for takeSubnegotiations() (up to
// keptSubnegotiations of them until they are taken); the rest are dropped.
// One ends at IAC SE; at IAC and any other command byte but IAC, which then
// acts as that command; or after subnegotiationLimit bytes of content, as
// nothing legitimate is longer. From there on the peer's bytes are data
// again, so a subnegotiation left open cannot deafen the call.
//
// The parser keeps its state between calls, so a command split over two reads
// is understood. While the peer does not send in binary, the NUL that telnet
// puts after a bare CR is taken out; while it does not receive in binary, a CR
// we send is followed by that NUL unless a LF follows it. A CR that ends a
// send() is held back until the next byte is known, or until idle() says no
// more is coming, so a CR LF split over two sends still goes out as CR LF.
#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class TelnetLink {
public:
    // The options an end agrees to, when the other end asks.
    struct Agreement {
        std::bitset<256> weDo;     // the peer says DO: we answer WILL
        std::bitset<256> peerDoes; // the peer says WILL: we answer DO
        static Agreement of(std::initializer_list<unsigned char> weDo,
                            std::initializer_list<unsigned char> peerDoes);
    };
    // The option numbers the program and the simulated board speak of.
    static constexpr unsigned char optBinary = 0, optEcho = 1, optSga = 3, optTtype = 24,
                                   optNaws = 31;

    // A BBS terminal's end.
    TelnetLink();
    explicit TelnetLink(const Agreement& agreement);

    // Queues our opening offers: BINARY both ways and SUPPRESS-GO-AHEAD. Call
    // once the connection is up.
    void start();
    // Offers to perform the option (WILL), or asks the peer to (DO).
    void offer(unsigned char option);
    void request(unsigned char option);
    // Queues IAC SB option content IAC SE, the content escaped.
    void subnegotiate(unsigned char option, std::string_view content);
    // Whether the peer performs the option; whether our DO still waits for its answer.
    bool peerDoes(unsigned char option) const;
    bool requestPending(unsigned char option) const;
    // The peer's subnegotiations kept since the last call, oldest first, each
    // its option byte and then its content (IAC IAC taken as one byte).
    std::vector<std::string> takeSubnegotiations();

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
    // The longest subnegotiation of the peer's that is kept, option byte
    // included, and how many wait to be taken at most.
    static constexpr std::size_t keptSubnegotiationLength = 64;
    static constexpr std::size_t keptSubnegotiations = 16;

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

    Agreement agreement_;
    std::array<Option, 256> options_{};
    Parse parse_ = Parse::data;
    unsigned char verb_ = 0;
    std::size_t subLength_ = 0; // content of the subnegotiation under way
    std::string subKept_;       // its first keptSubnegotiationLength bytes
    std::vector<std::string> peerSubnegotiations_;
    int typeAnswers_ = 0;
    bool heldCr_ = false;  // a CR sent last, its NUL not decided yet
    bool afterCr_ = false; // the last data byte received was a CR
    std::string outgoing_;
};

} // namespace nrover
