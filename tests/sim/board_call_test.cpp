#include "sim/board_call.h"

#include <gtest/gtest.h>

namespace nrover::sim {
namespace {

BoardConfig alpha() {
    BoardConfig c;
    c.name = "Alpha";
    c.userName = "JOHN DOE";
    c.password = "SECRET";
    c.packetId = "ALPHA";
    c.qwkContent = "QWK";
    return c;
}

// Reads the call from fromMs to toMs a millisecond at a time, as a server
// polling its line would.
std::string readBetween(BoardCall& call, std::int64_t fromMs, std::int64_t toMs) {
    std::string got;
    for (std::int64_t t = fromMs; t <= toMs && !call.hungUp(); ++t)
        got += call.toCaller(t);
    return got;
}

// A whole call on a line that is up from the start: the greeting and the
// menus come in order and on time, a transfer stops the output until it is
// done and the board goes on after it, and the good-bye ends in the hang-up.
TEST(BoardCall, ServesACallFromGreetingToHangUp) {
    SimBoard board(alpha());
    std::vector<TransferRequest> transfers;
    BoardCall call(board, 1000, [&](const TransferRequest& r) {
        transfers.push_back(r);
        return std::int64_t{9000}; // the transfer took until then
    });
    EXPECT_EQ(call.toCaller(999), "");
    EXPECT_EQ(call.nextEventMs(), 1000);
    EXPECT_NE(call.toCaller(1000).find("What is your FIRST NAME? "), std::string::npos);

    call.fromCaller("JOHN DOE;SECRET\rD\r1\rDZ\r\r", 1100);
    std::string beforeTransfer = call.toCaller(1100);
    EXPECT_NE(beforeTransfer.find("[Y/N/G]? "), std::string::npos);
    call.fromCaller("Y\r", 1200);
    // what the board said before the transfer comes out first, the transfer after it
    EXPECT_NE(call.toCaller(1200).find("Sending ALPHA.QWK by Zmodem."), std::string::npos);
    EXPECT_TRUE(transfers.empty());
    EXPECT_EQ(call.nextEventMs(), 1200);
    EXPECT_EQ(call.toCaller(1200), "");
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].files[0].name, "ALPHA.QWK");
    EXPECT_EQ(transfers[0].files[0].content, "QWK");
    // after it the board speaks again, from the time the transfer ended
    EXPECT_EQ(call.nextEventMs(), 9000);
    EXPECT_NE(readBetween(call, 1201, 9000).find("Mail packet sent."), std::string::npos);

    call.fromCaller("G\r", 9500);
    std::string goodbye = call.toCaller(9500);
    EXPECT_NE(goodbye.find("Thank you for calling Alpha. Goodbye!"), std::string::npos);
    EXPECT_FALSE(call.hungUp());
    EXPECT_EQ(readBetween(call, 9501, 10500), "");
    EXPECT_TRUE(call.hungUp()); // a second after the last words
    EXPECT_FALSE(board.inCall());
    EXPECT_EQ(call.nextEventMs(), std::nullopt);
    EXPECT_EQ(board.transcript(),
              (std::vector<std::string>{"JOHN DOE;SECRET", "D", "1", "DZ", "", "Y", "G"}));
}

// A caller that goes away ends the board's session: what it still had to say
// is gone, and later input is not read.
TEST(BoardCall, CallerGoneEndsTheSession) {
    SimBoard board(alpha());
    BoardCall call(board, 0);
    call.fromCaller("JOHN DOE;SECRET\r", 10);
    call.callerGone();
    EXPECT_TRUE(call.hungUp());
    EXPECT_FALSE(board.inCall());
    EXPECT_EQ(call.toCaller(100000), "");
    call.fromCaller("G\r", 20);
    EXPECT_EQ(board.transcript(), std::vector<std::string>{"JOHN DOE;SECRET"});
}

} // namespace
} // namespace nrover::sim
