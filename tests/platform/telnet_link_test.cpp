/*
 * Drives a TelnetLink without a network: receive() takes raw bytes and appends the plain data to a
 * string, send() queues data for the peer, and takeOutgoing() hands over and empties what is
 * queued, replies included. The tests cover option negotiation, escaping of the byte 255, and how
 * a carriage return travels before and after binary mode is agreed. State must carry over between
 * receive() calls, because a command may be cut at any byte.
 */
#include "platform/telnet_link.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace nrover {
namespace {

std::string bytes(std::initializer_list<int> codes) {
    // Built byte by byte so that zeros count as data and codes above 127 keep their bit pattern:
    // 255 becomes the single byte FF.
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

constexpr int iac = 255, dont = 254, doCmd = 253, wont = 252, will = 251, sb = 250, se = 240,
              nop = 241;
constexpr int optBinary = 0, optEcho = 1, optSga = 3, optTtype = 24, optNaws = 31;

// A link whose peer has agreed to everything we offered.
void agreeAll(TelnetLink& link) {
    // The offers must go out first, so that the peer's commands count as answers to them. Taking
    // the queue here leaves later checks with only what their own send() produced.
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

TEST(TelnetLink, RefusesOtherOptions) {
    TelnetLink link;
    std::string data;
    // The link was never started, so the queue holds nothing but refusals: WILL is turned down
    // with DONT, and DO with WONT.
    link.receive(bytes({iac, will, optEcho, iac, doCmd, optTtype, iac, doCmd, optNaws}), data);
    EXPECT_EQ(data, "");
    EXPECT_EQ(link.takeOutgoing(),
              bytes({iac, dont, optEcho, iac, wont, optTtype, iac, wont, optNaws}));
}

// Whatever way the network cuts the stream, the data and the answers are the same.
TEST(TelnetLink, CommandsSplitAcrossReads) {
    const std::string stream = "ab" + bytes({iac, iac}) + "c" + bytes({iac, will, optEcho}) + "d" +
                               bytes({iac, sb, optTtype, 1, iac, se}) + "e" + bytes({iac, nop}) +
                               "f";
    // Split in two literals because a hex escape takes every hex digit that follows, and c, d, e
    // and f are all hex digits.
    const std::string wantData = "ab\xFF"
                                 "cdef";
    const std::string wantReply = bytes({iac, dont, optEcho});
    // The stream has 19 bytes, so cuts 0 to 19 try every boundary, including those inside the
    // doubled 255 and the subnegotiation, and both with an empty half.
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
    // Each of the three 255 bytes is doubled, so seven bytes become ten. The CR NUL stays as it is
    // because binary is agreed.
    link.send(bytes({'a', iac, 'b', '\r', 0, iac, iac}));
    EXPECT_EQ(link.takeOutgoing(), bytes({'a', iac, iac, 'b', '\r', 0, iac, iac, iac, iac}));
}

// Before binary is agreed the NVT rules hold: a bare CR travels as CR NUL.
TEST(TelnetLink, CarriageReturnOutsideBinary) {
    TelnetLink plain;
    plain.send("x\ry\r\nz\r");
    EXPECT_EQ(plain.takeOutgoing(), bytes({'x', '\r', 0, 'y', '\r', '\n', 'z', '\r', 0}));

    std::string data;
    // The CR ends one read and its NUL starts the next, so the link must remember the CR. The NUL
    // after z follows no CR and is kept as data.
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
