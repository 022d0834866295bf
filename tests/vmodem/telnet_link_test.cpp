#include "vmodem/telnet_link.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace nrover {
namespace {

std::string bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

constexpr int iac = 255, dont = 254, doCmd = 253, wont = 252, will = 251, sb = 250, se = 240,
              nop = 241;
constexpr int optBinary = 0, optEcho = 1, optSga = 3, optStatus = 5, optTtype = 24, optNaws = 31,
              optLinemode = 34;

// A link whose peer has agreed to everything we offered.
void agreeAll(TelnetLink& link) {
    link.start();
    link.takeOutgoing();
    std::string data;
    link.receive(
        bytes({iac, doCmd, optBinary, iac, will, optBinary, iac, doCmd, optSga, iac, will, optSga}),
        data);
    ASSERT_EQ(data, "");
}

TEST(TelnetLink, OffersBinaryAndSgaAndDoesNotLoop) {
    TelnetLink link;
    link.start();
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, will, optBinary, iac, doCmd, optBinary, iac, will,
                                          optSga, iac, doCmd, optSga}));
    std::string data;
    link.receive(
        bytes({iac, doCmd, optBinary, iac, will, optBinary, iac, doCmd, optSga, iac, will, optSga}),
        data);
    EXPECT_EQ(data, "");
    // the peer's agreement answers our offers; answering it again would loop
    EXPECT_EQ(link.takeOutgoing(), "");
    EXPECT_TRUE(link.binaryIn());
    EXPECT_TRUE(link.binaryOut());
}

// A BBS terminal's options: the board may echo and suppress go-ahead, we tell
// our terminal type and window size when asked; everything else is refused.
TEST(TelnetLink, AgreesToATerminalsOptionsAndRefusesTheRest) {
    TelnetLink link;
    std::string data;
    link.receive(bytes({iac, will, optEcho, iac, will, optSga, iac, doCmd, optEcho, iac, will,
                        optStatus, iac, doCmd, optLinemode}),
                 data);
    EXPECT_EQ(data, "");
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, doCmd, optEcho, iac, doCmd, optSga, iac, wont,
                                          optEcho, iac, dont, optStatus, iac, wont, optLinemode}));
    // The board's terminal type and window size are ours, not its.
    link.receive(bytes({iac, will, optTtype, iac, will, optNaws}), data);
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, dont, optTtype, iac, dont, optNaws}));
}

// The exchanges a board starts on connect, byte for byte: DO TTYPE and the
// question for the type (RFC 1091), DO NAWS and the size, sent at once (RFC 1073).
TEST(TelnetLink, TellsItsTerminalTypeAndWindowSize) {
    TelnetLink link;
    std::string data;
    link.receive(bytes({iac, doCmd, optTtype, iac, doCmd, optNaws}), data);
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, will, optTtype, iac, will, optNaws, iac, sb, optNaws,
                                          0, 80, 0, 25, iac, se}));
    link.receive(bytes({iac, sb, optTtype, 1, iac, se}), data);
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, sb, optTtype, 0}) + "ANSI" + bytes({iac, se}));
    // Asked again (a board cycling through types), the answer is the same.
    link.receive("x" + bytes({iac, sb, optTtype, 1, iac, se}) + "y", data);
    EXPECT_EQ(data, "xy");
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, sb, optTtype, 0}) + "ANSI" + bytes({iac, se}));
    // A repeated DO changes nothing and costs nothing.
    link.receive(bytes({iac, doCmd, optTtype, iac, doCmd, optNaws}), data);
    EXPECT_EQ(link.takeOutgoing(), "");
    // DONT NAWS, then DO again: the size is sent again.
    link.receive(bytes({iac, dont, optNaws, iac, doCmd, optNaws}), data);
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, wont, optNaws, iac, will, optNaws, iac, sb, optNaws,
                                          0, 80, 0, 25, iac, se}));
}

// The type is told only once agreed, only for a whole SEND, and a few times
// per call at most, however often a board asks.
TEST(TelnetLink, TerminalTypeIsToldOnlyWhenAskedProperly) {
    const std::string ask = bytes({iac, sb, optTtype, 1, iac, se});
    const std::string is = bytes({iac, sb, optTtype, 0}) + "ANSI" + bytes({iac, se});
    {
        TelnetLink link; // not agreed
        std::string data;
        link.receive(ask, data);
        EXPECT_EQ(link.takeOutgoing(), "");
    }
    TelnetLink link;
    std::string data;
    link.receive(bytes({iac, doCmd, optTtype}), data);
    link.takeOutgoing();
    for (const std::string& odd :
         {bytes({iac, sb, optTtype, 0, 'X', iac, se}), bytes({iac, sb, optTtype, 1, iac, nop}),
          bytes({iac, sb, optNaws, 1, iac, se}), bytes({iac, sb, optTtype, iac, se})}) {
        link.receive(odd, data);
        EXPECT_EQ(link.takeOutgoing(), "");
    }
    std::string flood;
    for (int i = 0; i < 1000; ++i)
        flood += ask;
    link.receive(flood, data);
    const std::string answers = link.takeOutgoing();
    EXPECT_EQ(answers.size(), TelnetLink::maxTypeAnswers * is.size());
    EXPECT_EQ(answers.substr(0, is.size()), is);
}

// The board's end: it agrees to other options and keeps what the caller
// tells of those it performs, whole, IAC IAC as one byte, and a bounded
// number of them until taken; the rest of the subnegotiations are dropped.
TEST(TelnetLink, KeepsThePeersSubnegotiationsOfWhatItPerforms) {
    TelnetLink::Agreement agreement;
    agreement.peerDoes.set(optNaws);
    TelnetLink link(agreement);
    link.request(optNaws);
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, doCmd, optNaws}));
    EXPECT_TRUE(link.requestPending(optNaws));
    std::string data;
    // Before the agreement, and for an option it does not perform: nothing kept.
    link.receive(bytes({iac,     sb,  optNaws, 0,        80,  0,  25,       iac, se,  iac, will,
                        optNaws, iac, will,    optTtype, iac, sb, optTtype, 0,   'X', iac, se}),
                 data);
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, dont, optTtype}));
    EXPECT_TRUE(link.peerDoes(optNaws));
    EXPECT_FALSE(link.requestPending(optNaws));
    EXPECT_TRUE(link.takeSubnegotiations().empty());

    const std::string size255 = bytes({iac, sb, optNaws, 0, iac, iac, 0, 25, iac, se});
    const std::string tooLong = bytes({iac, sb, optNaws}) +
                                std::string(TelnetLink::keptSubnegotiationLength, 'x') +
                                bytes({iac, se});
    std::string flood = tooLong;
    for (int i = 0; i < 100; ++i)
        flood += size255;
    link.receive(flood, data);
    EXPECT_EQ(data, "");
    const std::vector<std::string> kept = link.takeSubnegotiations();
    ASSERT_EQ(kept.size(), TelnetLink::keptSubnegotiations);
    EXPECT_EQ(kept[0], bytes({optNaws, 0, 255, 0, 25}));
    link.receive(size255, data);
    EXPECT_EQ(link.takeSubnegotiations().size(), 1u);
    // What it asks for itself goes out escaped.
    link.subnegotiate(optTtype, bytes({1, 255}));
    EXPECT_EQ(link.takeOutgoing(), bytes({iac, sb, optTtype, 1, iac, iac, iac, se}));
}

// Whatever way the network cuts the stream, the data and the answers are the same.
TEST(TelnetLink, CommandsSplitAcrossReads) {
    const std::string stream = "ab" + bytes({iac, iac}) + "c" + bytes({iac, will, optStatus}) +
                               "d" + bytes({iac, sb, optTtype, 1, iac, se}) + "e" +
                               bytes({iac, nop}) + "f";
    const std::string wantData = "ab\xFF"
                                 "cdef";
    const std::string wantReply = bytes({iac, dont, optStatus});
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TelnetLink link;
        std::string data;
        link.receive(std::string_view(stream).substr(0, cut), data);
        link.receive(std::string_view(stream).substr(cut), data);
        EXPECT_EQ(data, wantData);
        EXPECT_EQ(link.takeOutgoing(), wantReply);
    }
    TelnetLink link;
    std::string data;
    for (char c : stream)
        link.receive(std::string_view(&c, 1), data);
    EXPECT_EQ(data, wantData);
}

TEST(TelnetLink, SendEscapesIac) {
    TelnetLink link;
    agreeAll(link);
    link.send(bytes({'a', iac, 'b', '\r', 0, iac, iac}));
    EXPECT_EQ(link.takeOutgoing(), bytes({'a', iac, iac, 'b', '\r', 0, iac, iac, iac, iac}));
}

// Before binary is agreed the NVT rules hold: a bare CR travels as CR NUL.
TEST(TelnetLink, CarriageReturnOutsideBinary) {
    TelnetLink plain;
    plain.send("x\ry\r\nz\r");
    EXPECT_EQ(plain.takeOutgoing(), bytes({'x', '\r', 0, 'y', '\r', '\n', 'z'}));
    plain.idle();
    EXPECT_EQ(plain.takeOutgoing(), bytes({'\r', 0}));

    std::string data;
    plain.receive(bytes({'x', '\r', 0, 'y', '\r'}), data);
    plain.receive(bytes({0, 'z', 0}), data);
    EXPECT_EQ(data, bytes({'x', '\r', 'y', '\r', 'z', 0}));

    TelnetLink binary;
    agreeAll(binary);
    std::string raw;
    binary.receive(bytes({'x', '\r', 0, 'y'}), raw);
    EXPECT_EQ(raw, bytes({'x', '\r', 0, 'y'}));
    binary.send("\r");
    EXPECT_EQ(binary.takeOutgoing(), "\r");
    EXPECT_FALSE(binary.holdsCr());
}

// A CR that ends one send waits for the next byte to decide its NUL.
TEST(TelnetLink, CarriageReturnSplitAcrossSends) {
    struct Case {
        const char* what;
        std::vector<std::string> sends; // an empty one: the line falls idle
        std::string wire;
    };
    const Case cases[] = {
        {"CR, then LF", {"x\r", "\ny"}, "x\r\ny"},
        {"CR, then another byte", {"x\r", "y"}, bytes({'x', '\r', 0, 'y'})},
        {"CR, then CR LF", {"x\r", "\r\n"}, bytes({'x', '\r', 0, '\r', '\n'})},
        {"CR, then CR, then LF", {"\r", "\r", "\n"}, bytes({'\r', 0, '\r', '\n'})},
        {"CR, idle, then LF", {"x\r", "", "\n"}, bytes({'x', '\r', 0, '\n'})},
        {"CR, then IAC", {"\r", bytes({iac})}, bytes({'\r', 0, iac, iac})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetLink link;
        std::string wire;
        for (const std::string& piece : c.sends) {
            if (piece.empty())
                link.idle();
            else
                link.send(piece);
            wire += link.takeOutgoing();
        }
        link.idle();
        wire += link.takeOutgoing();
        EXPECT_EQ(wire, c.wire);
        EXPECT_FALSE(link.holdsCr());
    }
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// What the link answers to a peer's negotiation, from a given start: the Q
// method answers only a change of state, and a refusal only once.
TEST(TelnetLink, AnswersEachChangeOfStateOnce) {
    struct Case {
        const char* what;
        bool started; // our offers went out first
        std::string fromPeer;
        std::string replies;
        bool binaryIn, binaryOut, settled;
    };
    const Case cases[] = {
        {"a refused request repeated", false,
         bytes({iac, doCmd, optStatus, iac, doCmd, optStatus, iac, will, optStatus, iac, will,
                optStatus}),
         bytes({iac, wont, optStatus, iac, dont, optStatus}), false, false, true},
        {"binary asked for by the peer", false,
         bytes({iac, will, optBinary, iac, will, optBinary, iac, doCmd, optBinary}),
         bytes({iac, doCmd, optBinary, iac, will, optBinary}), true, true, true},
        {"our offers refused", true, bytes({iac, dont, optBinary, iac, wont, optBinary}), "", false,
         false, true},
        {"only one offer answered", true, bytes({iac, doCmd, optBinary}), "", false, true, false},
        {"agreed, then dropped and taken up again", true,
         bytes({iac, doCmd, optBinary, iac, will, optBinary, iac, wont, optBinary, iac, will,
                optBinary, iac, will, optBinary}),
         bytes({iac, dont, optBinary, iac, doCmd, optBinary}), true, true, true},
        {"a refused offer taken back and made again", false,
         bytes({iac, will, optStatus, iac, will, optStatus, iac, wont, optStatus,
                iac, will, optStatus, iac, will, optStatus, iac, wont, optStatus,
                iac, wont, optStatus, iac, will, optStatus}),
         bytes({iac, dont, optStatus, iac, dont, optStatus, iac, dont, optStatus}), false, false,
         true},
        {"a refused request taken back and made again", false,
         bytes({iac, doCmd, optLinemode, iac, dont, optLinemode, iac, doCmd, optLinemode, iac,
                doCmd, optLinemode}),
         bytes({iac, wont, optLinemode, iac, wont, optLinemode}), false, false, true},
        {"a take-back for one side leaves the other refused", false,
         bytes({iac, will, optStatus, iac, doCmd, optStatus, iac, dont, optStatus, iac, will,
                optStatus, iac, doCmd, optStatus}),
         bytes({iac, dont, optStatus, iac, wont, optStatus, iac, wont, optStatus}), false, false,
         true},
        {"a stop for an option never on", false, bytes({iac, wont, optStatus, iac, dont, optNaws}),
         "", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetLink link;
        if (c.started) link.start();
        link.takeOutgoing();
        EXPECT_FALSE(c.started && link.settled());
        std::string data;
        link.receive(c.fromPeer, data);
        EXPECT_EQ(data, "");
        EXPECT_EQ(link.takeOutgoing(), c.replies);
        EXPECT_EQ(link.binaryIn(), c.binaryIn);
        EXPECT_EQ(link.binaryOut(), c.binaryOut);
        EXPECT_EQ(link.settled(), c.settled);
    }
}

// A board that floods requests for every option gets one answer for each: a
// refusal, or the agreement to what a terminal does (ECHO, TTYPE, NAWS), and
// the window size once.
TEST(TelnetLink, NegotiationFloodCostsNoOutput) {
    TelnetLink link;
    agreeAll(link);
    std::string flood;
    for (int round = 0; round < 200; ++round)
        for (int option = 0; option < 256; ++option)
            flood += bytes({iac, round % 2 ? doCmd : will, option});
    std::string data;
    link.receive(flood, data);
    EXPECT_EQ(data, "");
    // two answers for each option but the two agreed already, and the size
    EXPECT_EQ(link.outgoingSize(), 254u * 2 * 3 + 9);
}

// Nothing of a subnegotiation is ever data, and however it ends the peer's
// bytes after it are: an IAC SE, another command (which then acts), or the
// limit of its content. Whatever way the network cuts the stream, the data and
// the answers are the same.
TEST(TelnetLink, SubnegotiationEndings) {
    const std::size_t limit = TelnetLink::subnegotiationLimit;
    const std::string open = bytes({iac, sb, optTtype}); // the option is content too
    struct Case {
        const char* what;
        std::string stream;
        std::string data;
        std::string replies;
    };
    const Case cases[] = {
        {"IAC SE", "a" + open + "\x01xyz" + bytes({iac, se}) + "b", "ab", ""},
        {"IAC IAC and IAC with no command inside",
         "a" + open + bytes({iac, iac, 'x', iac, 'y', iac, se}) + "b", "ab", ""},
        {"another command, which acts", "a" + open + bytes({1, iac, will, optStatus}) + "b", "ab",
         bytes({iac, dont, optStatus})},
        {"a NOP", "a" + open + bytes({1, iac, nop}) + "FIRST NAME? ", "aFIRST NAME? ", ""},
        {"a new subnegotiation",
         "a" + open + bytes({1, iac, sb, optNaws, 0, 80}) + "zz" + bytes({iac, se}) + "b", "ab",
         ""},
        {"never ended, at the limit", "a" + open + std::string(limit - 1, 'x') + "FIRST NAME? ",
         "aFIRST NAME? ", ""},
        {"never ended, escaped IACs count once",
         "a" + open + std::string(limit - 3, 'x') + bytes({iac, iac, iac, iac}) + "b", "ab", ""},
        {"an IAC SE just inside the limit",
         "a" + open + std::string(limit - 2, 'x') + bytes({iac, se}) + "b", "ab", ""},
        {"an IAC SE just past the limit is a stray SE",
         "a" + open + std::string(limit - 1, 'x') + bytes({iac, se}) + "b", "ab", ""},
        {"a WILL just past the limit is a command",
         "a" + open + std::string(limit - 1, 'x') + bytes({iac, will, optStatus}) + "b", "ab",
         bytes({iac, dont, optStatus})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            TelnetLink link;
            std::string data;
            link.receive(std::string_view(c.stream).substr(0, cut), data);
            link.receive(std::string_view(c.stream).substr(cut), data);
            ASSERT_EQ(data, c.data);
            ASSERT_EQ(link.takeOutgoing(), c.replies);
        }
        TelnetLink link;
        std::string data;
        for (char b : c.stream)
            link.receive(std::string_view(&b, 1), data);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(link.takeOutgoing(), c.replies);
    }
}

// A long subnegotiation costs no more than reading it, and is still not data
// past its start: the limit ends it, not the end of the read.
TEST(TelnetLink, EndlessSubnegotiationsInOneRead) {
    std::string stream;
    for (int i = 0; i < 50; ++i)
        stream += bytes({iac, sb, optNaws}) + std::string(TelnetLink::subnegotiationLimit - 1, 'x');
    stream += "prompt";
    TelnetLink link;
    std::string data;
    link.receive(stream, data);
    EXPECT_EQ(data, "prompt");
}

} // namespace
} // namespace nrover
