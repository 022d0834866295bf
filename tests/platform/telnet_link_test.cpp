#include "platform/telnet_link.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace nrover {
namespace {

std::string bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240,
              NOP = 241;
constexpr int BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

// A link whose peer has agreed to everything we offered.
void agreeAll(TelnetLink& link) {
    link.start();
    link.takeOutgoing();
    std::string data;
    link.receive(bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA}), data);
    ASSERT_EQ(data, "");
}

TEST(TelnetLink, OffersBinaryAndSgaAndDoesNotLoop) {
    TelnetLink link;
    link.start();
    EXPECT_EQ(link.takeOutgoing(),
              bytes({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA, IAC, DO, SGA}));
    std::string data;
    link.receive(bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA}), data);
    EXPECT_EQ(data, "");
    // the peer's agreement answers our offers; answering it again would loop
    EXPECT_EQ(link.takeOutgoing(), "");
    EXPECT_TRUE(link.binaryIn());
    EXPECT_TRUE(link.binaryOut());
}

TEST(TelnetLink, RefusesOtherOptions) {
    TelnetLink link;
    std::string data;
    link.receive(bytes({IAC, WILL, ECHO, IAC, DO, TTYPE, IAC, DO, NAWS}), data);
    EXPECT_EQ(data, "");
    EXPECT_EQ(link.takeOutgoing(), bytes({IAC, DONT, ECHO, IAC, WONT, TTYPE, IAC, WONT, NAWS}));
}

// Whatever way the network cuts the stream, the data and the answers are the same.
TEST(TelnetLink, CommandsSplitAcrossReads) {
    const std::string stream = "ab" + bytes({IAC, IAC}) + "c" + bytes({IAC, WILL, ECHO}) + "d" +
                               bytes({IAC, SB, TTYPE, 1, IAC, SE}) + "e" + bytes({IAC, NOP}) + "f";
    const std::string wantData = "ab\xFF"
                                 "cdef";
    const std::string wantReply = bytes({IAC, DONT, ECHO});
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
    link.send(bytes({'a', IAC, 'b', '\r', 0, IAC, IAC}));
    EXPECT_EQ(link.takeOutgoing(), bytes({'a', IAC, IAC, 'b', '\r', 0, IAC, IAC, IAC, IAC}));
}

// Before binary is agreed the NVT rules hold: a bare CR travels as CR NUL.
TEST(TelnetLink, CarriageReturnOutsideBinary) {
    TelnetLink plain;
    plain.send("x\ry\r\nz\r");
    EXPECT_EQ(plain.takeOutgoing(), bytes({'x', '\r', 0, 'y', '\r', '\n', 'z', '\r', 0}));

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
}

} // namespace
} // namespace nrover
