/*
 * Checks how received bytes are cut and counted, what the modem is sent, and how long each send is
 * followed by a pause. The batch cutter is tested alone, called repeatedly until its input is used
 * up. The other tests share a fixture that has the port open before they start, and run on a fake
 * port and clock, so bytes and milliseconds can be compared exactly.
 */
#include "modem/serial_link.h"

#include "support/run_fixture.h"

#include <functional>

namespace nrover {
namespace {

using test::RunFixture;

// How a fast line's arrivals are cut into the batches a slow line would give.
TEST(SlowLineBatch, CutsAsASlowLineDelivers) {
    struct Case {
        std::string pending;
        std::vector<std::string> batches;
    };
    // A batch starting at a carriage return ends after four characters, or sooner at the next
    // return; other text runs up to the next return. So "\r\nNO CARRIER\r\n" gives "\r\nNO", then
    // " CARRIER", then the final "\r\n" alone.
    const Case cases[] = {
        {"\r\nNO CARRIER\r\n", {"\r\nNO", " CARRIER", "\r\n"}},
        {"\r\nCONNECT 2400\r\n", {"\r\nCO", "NNECT 2400", "\r\n"}},
        {"\r\n\r\nMAIN MENU\r\nCommand? ", {"\r\n", "\r\nMA", "IN MENU", "\r\nCo", "mmand? "}},
        {"text without end", {"text without end"}},
        {"\r", {"\r"}},
        {"\r\r\r", {"\r", "\r", "\r"}},
        {"ab\rc", {"ab", "\rc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pending);
        std::vector<std::string> got;
        std::string_view rest = c.pending;
        while (!rest.empty()) {
            std::size_t n = slowLineBatch(rest);
            // A zero here would leave the rest unshortened and the loop endless, so it stops the
            // test.
            ASSERT_GT(n, 0u);
            got.emplace_back(rest.substr(0, n));
            rest.remove_prefix(n);
        }
        EXPECT_EQ(got, c.batches);
    }
    // Without a carriage return the only bound is the cap of 255 per batch.
    EXPECT_EQ(slowLineBatch(std::string(300, 'x')), 255u);
}

class SerialLinkTest : public RunFixture {
protected:
    void SetUp() override {
        addBoard("Alpha", "555-1234");
        callFirstBoard();
        openPort(run);
    }
};

TEST_F(SerialLinkTest, PortDescriptionTakesFourCharactersOfTheSpeed) {
    BoardRecord board;
    // Only the speed is cut: "19200" becomes "1920", while shorter or empty speeds go in as they
    // are.
    const std::pair<const char*, const char*> cases[] = {{"2400", "COM1:2400,N,8,1"},
                                                         {"19200", "COM1:1920,N,8,1"},
                                                         {"300", "COM1:300,N,8,1"},
                                                         {"", "COM1:,N,8,1"}};
    for (auto [baud, description] : cases) {
        board.field(3) = baud;
        EXPECT_EQ(portDescriptionFor(run.settings, board), description);
    }
}

TEST_F(SerialLinkTest, CountIsCappedAndTheRestComesLater) {
    run.input.setBatching(wholeBatch);
    // 300 bytes exceed one count: 255 are reported first, and the other 45 only after those are
    // read.
    fake.serial.deliver(std::string(300, 'x'));
    ASSERT_EQ(waitingCount(run), 255u);
    EXPECT_EQ(readChars(run, 255), std::string(255, 'x'));
    ASSERT_EQ(waitingCount(run), 45u);
    EXPECT_EQ(readChars(run, 45).size(), 45u);
    EXPECT_EQ(waitingCount(run), 0u);
}

TEST_F(SerialLinkTest, LinesEndInOneCarriageReturn) {
    // An empty line still sends its carriage return, the first byte expected below.
    sendLine(run, "");
    dial(run);
    EXPECT_EQ(sent(), "\rATDT555-1234\r");
}

// The pauses are the port's to say: a modem on a device gets its 2 seconds
// after the set-up and a second after each hang-up command, to the
// millisecond; one that needs less (the virtual modem: a short guard after the
// escape, nothing else) gets that. What is sent is the same either way.
TEST_F(SerialLinkTest, ModemPausesAreThePortsAndTheBytesStayTheSame) {
    using Step = SerialPort::ModemStep;
    const std::vector<std::string> expected{
        "ATZ\r", "+++", "ATH0\r", "ATE1 S11=55 S7=45 S0=0 V1 X4 M0\r", "+++", "ATH0\r"};
    struct Case {
        const char* what;
        std::function<std::int64_t(Step)> modemPauses;
        std::vector<std::int64_t> pauses; // after each of the sends above
    };
    const Case cases[] = {
        {"device", nullptr, {2000, 1000, 1000, 1000, 1000, 1000}},
        {"virtual modem",
         [](Step step) -> std::int64_t { return step == Step::escape ? 100 : 0; },
         {0, 100, 0, 0, 100, 0}},
    };
    run.settings.modemInit = "ATZ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.serial.modemPauses = c.modemPauses;
        clearSent();
        const std::int64_t start = fake.clock.monotonicMs();
        // The clock's list of pauses keeps growing, so each case compares only those added from
        // here on.
        const std::size_t pausesBefore = fake.clock.pauses().size();
        initModem(run);
        hangUpModem(run);

        const auto& sends = fake.serial.sends();
        ASSERT_EQ(sends.size(), expected.size());
        // Each send is due when the pauses before it are over. For the device that is 0, 2000,
        // 3000, 4000, 5000 and 6000 ms after the start, ending at 7000; for the virtual modem 0,
        // 0, 100, 100, 100 and 200, ending at 200.
        std::int64_t at = start;
        for (std::size_t i = 0; i < sends.size(); ++i) {
            EXPECT_EQ(sends[i].bytes, expected[i]);
            EXPECT_EQ(sends[i].atMs, at) << "send " << i;
            at += c.pauses[i];
        }
        EXPECT_EQ(fake.clock.monotonicMs(), at);
        // Pauses of zero are recorded too, so the list has one entry per send.
        const std::vector<std::int64_t> pauses(fake.clock.pauses().begin() + pausesBefore,
                                               fake.clock.pauses().end());
        EXPECT_EQ(pauses, c.pauses);
    }
}

TEST_F(SerialLinkTest, ReopenDiscardsWhatWaited) {
    fake.serial.deliver("stale");
    // Shows that bytes really were waiting; otherwise the zero after reopening would prove
    // nothing.
    ASSERT_GT(waitingCount(run), 0u);
    reopenPort(run);
    EXPECT_EQ(waitingCount(run), 0u);
    // One open comes from the fixture's set-up, the second from the reopening.
    EXPECT_EQ(fake.serial.opens().size(), 2u);
}

} // namespace
} // namespace nrover
