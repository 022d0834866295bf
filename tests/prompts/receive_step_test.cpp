#include "prompts/receive_step.h"

#include "modem/serial_link.h"
#include "session/call_ended.h"
#include "support/run_fixture.h"

namespace nrover {
namespace {

// The receive step's own batch rules, with the link handing over each piece
// whole (the link's slow-line cutting is tested on its own).
class ReceiveStepTest : public test::RunFixture {
protected:
    void SetUp() override {
        useSession({"Alpha"});
        addBoard("Alpha");
        callFirstBoard();
        run.input.setBatching(wholeBatch);
        run.loginLine = "JOHN DOE;SECRET";
        openPort(run);
        fake.files.put("LOG", "");
        run.capture.open();
    }
    void pass(const std::string& batch) {
        fake.serial.deliver(batch);
        receiveStep(run);
    }
};

TEST_F(ReceiveStepTest, LineFeedBecomesTheLinesFirstCharacter) {
    pass("\r\nMAIN MENU");
    EXPECT_EQ(run.receive.lineBuffer.text(), " MAIN MENU");
    EXPECT_EQ(run.receive.rawLine, " MAIN MENU");
    pass("\r");
    EXPECT_TRUE(run.receive.lineBuffer.empty());
    run.capture.flush();
    EXPECT_EQ(fake.files.content("LOG"), "\r\nMAIN MENU\r\n"); // the first CR ended an empty line
}

TEST_F(ReceiveStepTest, LettersAreUpperCasedOnlyInTheMatchedLine) {
    pass("\r\nMain menu \x84");
    EXPECT_EQ(run.receive.lineBuffer.text(), " MAIN MENU \x84");
    EXPECT_EQ(run.receive.rawLine, " Main menu \x84");
}

TEST_F(ReceiveStepTest, NoiseFilterDecidesWhichCodesBecomeSpaces) {
    const std::string all = "\x07\x08\x09\x0a\x0b\x0c"
                            "A\x7f\x80\xc4\xff";
    run.receive.noiseFilter = false;
    pass(all);
    EXPECT_EQ(run.receive.rawLine, " \x08\x09 \x0b A\x7f\x80\xc4\xff");
    run.receive.rawLine.clear();
    run.receive.lineBuffer.clear();
    run.receive.noiseFilter = true;
    pass(all);
    EXPECT_EQ(run.receive.rawLine, "      A\x7f   ");
}

// Every byte value but CR, at every place in a whole batch (and so in every
// lane of the cleaning and in its short tail): the raw line gets it cleaned,
// the current line cleaned and in capitals.
TEST_F(ReceiveStepTest, EveryByteIsCleanedAndUpperCasedWhereverItStands) {
    std::string bytes;
    for (int code = 0; code < 256; ++code)
        if (code != '\r') bytes += static_cast<char>(code);
    ASSERT_EQ(bytes.size(), maxBatch);
    for (bool noise : {false, true}) {
        run.receive.noiseFilter = noise;
        for (std::size_t shift = 0; shift < 17; ++shift) {
            SCOPED_TRACE(::testing::Message() << "noise filter " << noise << ", shift " << shift);
            const std::string batch = bytes.substr(shift) + bytes.substr(0, shift);
            std::string cleaned, upper;
            for (char c : batch) {
                const auto code = static_cast<unsigned char>(c);
                const bool space =
                    noise ? code < 13 || code > 127 : code == 7 || code == 10 || code == 12;
                cleaned += space ? ' ' : c;
                upper += code >= 'a' && code <= 'z' ? static_cast<char>(code - 32) : cleaned.back();
            }
            run.receive.rawLine.clear();
            run.receive.lineBuffer.clear();
            pass(batch);
            EXPECT_EQ(run.receive.rawLine, cleaned);
            EXPECT_EQ(run.receive.lineBuffer.text(), upper);
        }
    }
}

TEST_F(ReceiveStepTest, RecentTextKeepsTheLastSeventyPrintables) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += static_cast<char>('0' + i % 10);
    pass("\r\n" + text);
    EXPECT_EQ(run.receive.recentText, text.substr(30));
    EXPECT_EQ(run.receive.recentText.size(), 70u);
    EXPECT_EQ(fake.screen.rowText(21).substr(2, 70), run.receive.recentText);
}

// Control codes (here Ctrl-A and Ctrl-B, which the filter leaves alone) are
// skipped wherever they stand among the batch's last 70 bytes, and the
// printables before them fill the text up; a short batch tops up what is kept.
TEST_F(ReceiveStepTest, RecentTextSkipsControlCodesAmongTheLastPrintables) {
    const std::string sixty(60, 'a'), twenty(20, 'b');
    struct Case {
        std::string kept, batch, expected;
    };
    const Case cases[] = {
        {"", sixty + "\x01" + twenty, std::string(50, 'a') + twenty},
        {"", twenty + "\x01\x02", twenty},
        {"", "\x01" + sixty + std::string(9, 'c'), sixty + std::string(9, 'c')},
        {"", std::string(69, 'c') + "\x02", std::string(69, 'c')},
        {sixty, twenty, std::string(50, 'a') + twenty},
        {sixty, "\x01\x02", sixty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        run.receive.recentText = c.kept;
        pass(c.batch);
        EXPECT_EQ(run.receive.recentText, c.expected);
    }
}

// Between two frames of the terminal a pass leaves the clock and the recent
// text alone; the pass with nothing to do, after which the wait shows the
// screen, brings them up to date. In the terminal view they are never drawn,
// and the board's rows are painted as seldom.
TEST_F(ReceiveStepTest, ClockAndRecentTextAreDrawnOncePerFrame) {
    fake.screen.framesDue = false;
    const std::string blankRow = fake.screen.rowText(21);
    pass("\r\nNews of the day");
    EXPECT_EQ(run.receive.recentText, " News of the day");
    EXPECT_EQ(fake.screen.rowText(21), blankRow);
    EXPECT_EQ(fake.screen.rowText(11), std::string(80, ' '));
    receiveStep(run);
    EXPECT_EQ(fake.screen.rowText(21).substr(2, 16), " News of the day");
    EXPECT_EQ(fake.screen.rowText(11).substr(13, 11), " 2:05:09 pm");

    fake.screen.framesDue = true;
    pass(" and more");
    EXPECT_EQ(fake.screen.rowText(21).substr(2, 25), " News of the day and more");

    fake.screen.clear();
    run.fullScreenMode = true;
    fake.screen.framesDue = false;
    pass("\r\nMAIN MENU");
    const int menuRow = run.receive.boardScreen.cursor().row;
    EXPECT_EQ(fake.screen.rowText(menuRow), std::string(80, ' '));
    receiveStep(run);
    EXPECT_EQ(fake.screen.rowText(menuRow), "MAIN MENU" + std::string(71, ' '));
    EXPECT_EQ(fake.screen.rowText(11), std::string(80, ' '));
    EXPECT_EQ(fake.screen.rowText(21), std::string(80, ' '));
}

TEST_F(ReceiveStepTest, PromptFollowedByCrInTheSameBatchIsNotAnswered) {
    pass("FIRST NAME? \r\n");
    EXPECT_EQ(sent(), "");
    pass("FIRST NAME? ");
    EXPECT_EQ(sent(), "JOHN DOE;SECRET\r");
}

TEST_F(ReceiveStepTest, KeysDuringAPass) {
    fake.keyboard.press("x");
    pass("");
    EXPECT_EQ(sent(), "x");
    clearSent();
    fake.keyboard.press(std::string("\0H", 2));
    pass("");
    EXPECT_EQ(sent(), std::string("\0H", 2));

    fake.keyboard.press("-");
    EXPECT_THROW(pass(""), CallEnded);
    EXPECT_EQ(run.disconnectReason, "Skip");
    EXPECT_EQ(run.currentEntry().status, "OK");

    run.currentEntry().status = "Pend";
    fake.keyboard.press("\x1b");
    EXPECT_THROW(pass(""), CallEnded);
    EXPECT_EQ(run.disconnectReason, "Aborted");
    EXPECT_EQ(run.currentEntry().status, "Pend");
}

// "+" drops the pass's batch from the line and the log, but the board's
// screen took it: the terminal view shows that screen from the next pass on,
// as a terminal would, with the notice on row 25 until the board writes there.
TEST_F(ReceiveStepTest, PlusSwitchesModesAndDropsTheBatch) {
    fake.keyboard.press("+");
    pass("lost");
    EXPECT_TRUE(run.fullScreenMode);
    EXPECT_EQ(run.receive.rawLine, "");
    EXPECT_EQ(fake.screen.rowText(25).substr(0, 31), "Mode switched to full screen...");
    pass("AB\r\n\x1b[1;33mC\x1b[0m");
    EXPECT_EQ(fake.screen.rowText(1).substr(0, 7), "lostAB ");
    EXPECT_EQ(fake.screen.rowText(2).substr(0, 2), "C ");
    EXPECT_EQ(fake.screen.cell(2, 1).fg, 14);
    EXPECT_EQ(fake.screen.rowText(25).substr(0, 31), "Mode switched to full screen...");
    EXPECT_EQ(fake.screen.cursor(), (CursorPos{2, 2}));
    fake.keyboard.press("+");
    pass("lost too");
    EXPECT_FALSE(run.fullScreenMode);
    EXPECT_EQ(run.receive.rawLine, " \x1b[1;33mC\x1b[0m");
    EXPECT_NE(fake.screen.rowText(3).find("Nightrover! 1.4 Session In Progress"),
              std::string::npos);
}

// The board's "where is the cursor?" is answered from its screen once it is
// online; while the modem dials, the same bytes are the modem's and go unanswered.
TEST_F(ReceiveStepTest, CursorQuestionIsAnsweredOnceOnline) {
    run.call.stage = CallStage::dialling;
    pass("\x1b[6n");
    EXPECT_EQ(sent(), "");
    run.call.stage = CallStage::connected;
    pass("\x1b[2J\x1b[10;20HLOGIN: \x1b[6n");
    EXPECT_EQ(sent(), "\x1b[10;27R");
    clearSent();
    pass("\x1b[c");
    EXPECT_EQ(sent(), "\x1b[?1;0c");
}

TEST_F(ReceiveStepTest, TimeLimitEndsTheCallBeforeReading) {
    run.maxTimeExceeded = true;
    fake.serial.deliver("unread");
    EXPECT_THROW(receiveStep(run), CallEnded);
    EXPECT_EQ(run.currentEntry().status, "Pend"); // the call's end decides what it means
    EXPECT_EQ(run.receive.rawLine, "");
}

// A board that never sends CR: the raw line stays short, and the capture log
// still gets every byte of the line once it ends.
TEST_F(ReceiveStepTest, LongLineGoesToTheCaptureLogAsItComes) {
    std::string sent = "\n";
    for (int i = 0; sent.size() < 100000; ++i)
        sent += static_cast<char>('a' + i % 26);
    for (std::size_t at = 0; at < sent.size(); at += 255) {
        pass(sent.substr(at, 255));
        ASSERT_LE(run.receive.rawLine.size(), rawLineKeep + maxBatch);
    }
    EXPECT_LT(fake.files.content("LOG").size(), sent.size());
    EXPECT_GT(fake.files.content("LOG").size(), 0u); // written while the line runs
    pass("\r");
    run.capture.flush();
    EXPECT_EQ(fake.files.content("LOG"), sent.substr(1) + "\r\n");
}

} // namespace
} // namespace nrover
