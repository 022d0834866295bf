#include "prompts/waits.h"

#include "modem/serial_link.h"
#include "support/run_fixture.h"

namespace nrover {
namespace {

class WaitTest : public test::RunFixture {
protected:
    void SetUp() override {
        useSession({"Alpha"});
        addBoard("Alpha");
        callFirstBoard();
        run.input.setBatching(wholeBatch); // each piece delivered is one batch
        openPort(run);
    }
    // A call online to a board that speaks the dialect text.
    void onlineSpeaking(const std::string& text) {
        speakDialect(text);
        run.call.stage = CallStage::connected;
    }
};

// The pass that finds the target returns at once: the caller's answer is not
// held up behind a frame of the screen.
TEST_F(WaitTest, FoundTargetIsAnsweredBeforeTheScreenIsDrawn) {
    fake.serial.deliver("\r\nMAIN MENU [B F M G]: ");
    waitForMenu(run, PromptId::mainMenu);
    EXPECT_EQ(fake.screen.presents, 0);
}

// A board that floods never lets the wait idle; the screen is shown all the same.
TEST_F(WaitTest, FloodedWaitStillShowsTheScreen) {
    for (int i = 0; i < 20; ++i)
        fake.serial.deliver(std::string(200, 'x'));
    fake.serial.deliver("\r\nMAIN MENU [B F M G]: ");
    waitForMenu(run, PromptId::mainMenu);
    EXPECT_EQ(fake.clock.idleCount(), 0);
    EXPECT_GE(fake.screen.presents, 20);
}

// A wait on a silent line asks to be woken each second only while the clock
// is on a terminal; otherwise nothing but input, the timer or the moment it
// was given wakes it (the fake clock still steps in seconds, so the line's
// later pieces come due).
TEST_F(WaitTest, SilentWaitWakesEachSecondOnlyForAClockOnScreen) {
    struct Case {
        const char* what;
        bool fullScreen;
        bool onTerminal;
        bool ticking;
    };
    const Case cases[] = {
        {"status screen", false, true, true},
        {"terminal view", true, true, false},
        {"no terminal", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.fullScreenMode = c.fullScreen;
        fake.screen.onTerminal = c.onTerminal;
        const int idlesBefore = fake.clock.idleCount();
        const int tickingBefore = fake.clock.tickingIdles();
        fake.serial.deliver("\r\nMAIN MENU [B F M G]: ", fake.clock.monotonicMs() + 3000);
        waitForMenu(run, PromptId::mainMenu);
        const int idles = fake.clock.idleCount() - idlesBefore;
        EXPECT_GE(idles, 3);
        EXPECT_EQ(fake.clock.tickingIdles() - tickingBefore, c.ticking ? idles : 0);
    }
}

// A full-screen board draws its menu in pieces and drops keys typed before it
// has finished: a wait on its screen returns once the board, having shown the
// text, has been quiet for a moment; a notice it shows only for a moment
// before the next screen counts too.
TEST_F(WaitTest, ScreenWaitReturnsOnceTheBoardIsQuietAfterTheText) {
    onlineSpeaking("match = screen\n[waits]\nmain_menu = \"MAIN MENU\"\n"
                   "packet_confirm = \"PLACED IN YOUR QUEUE\"\n");
    const std::string clear = "\x1b[2J\x1b[1;1H";
    // The fake line hands a piece over when the wait next wakes, up to a second late.
    auto returnedAfter = [&](std::int64_t lastPieceMs) {
        const std::int64_t now = fake.clock.monotonicMs();
        return now >= lastPieceMs + screenSettleMs && now <= lastPieceMs + screenSettleMs + 1000;
    };
    const std::int64_t t0 = fake.clock.monotonicMs();
    fake.serial.deliver(clear + "\x1b[2;30HMAIN MENU", t0);
    fake.serial.deliver("\x1b[5;5Hm message area", t0 + 200);
    fake.serial.deliver("\x1b[23;1H...cmd: ", t0 + 300);
    waitForMenu(run, PromptId::mainMenu);
    EXPECT_TRUE(returnedAfter(t0 + 300)) << fake.clock.monotonicMs();

    const std::int64_t t1 = fake.clock.monotonicMs() + 1000;
    fake.serial.deliver(clear + "\x1b[4;2HA packet has been placed in your queue", t1);
    fake.serial.deliver(clear + "\x1b[2;30HOFFLINE MAIL", t1 + 100);
    fake.serial.deliver("\x1b[23;1H...cmd: ", t1 + 300);
    waitForPrompt(run, PromptId::packetConfirm);
    EXPECT_TRUE(returnedAfter(t1 + 300)) << fake.clock.monotonicMs();
}

// A question on the screen is answered once the board has gone quiet: a board
// that draws its lightbar twice, with the art and again as the focus lands,
// gets one answer, not one for each drawing.
TEST_F(WaitTest, ScreenQuestionIsAnsweredOnceTheBoardIsQuiet) {
    onlineSpeaking("match = screen\n[waits]\nmain_menu = \"MAIN MENU\"\n"
                   "[answers]\noneliner = screen \"YEAH! / NAH\" => \"N\" CR\n");
    const std::int64_t t0 = fake.clock.monotonicMs();
    const std::string lightbar = "\x1b[23;33H\x1b[7myeah!\x1b[0m / nAH";
    fake.serial.deliver("\x1b[2J\x1b[22;16Hadd a oneliner?" + lightbar, t0);
    fake.serial.deliver("\x1b[13;5H" + std::string(70, ' ') + lightbar, t0 + 20);
    fake.serial.deliver("\x1b[2J\x1b[2;30HMAIN MENU", t0 + 3000);
    waitForMenu(run, PromptId::mainMenu);
    EXPECT_EQ(fake.serial.sentText(), "N\r");
}

// A wait given a moment to wake at is woken then, between two seconds.
TEST_F(WaitTest, WaitWakesAtTheMomentItIsGiven) {
    const std::int64_t deadline = fake.clock.monotonicMs() + 1500;
    waitUntil(
        run, [&] { return fake.clock.monotonicMs() >= deadline; }, deadline);
    EXPECT_EQ(fake.clock.monotonicMs(), deadline);
}

// What the board sent is on disk within flushDelayMs of its arrival, also
// while the wait sleeps on a silent line: the wait wakes for the log.
TEST_F(WaitTest, CaptureLogReachesTheDiskWhileTheWaitSleeps) {
    run.capture.open();
    fake.serial.deliver("\nWELCOME\r", 0);
    fake.serial.deliver("\nMAIN MENU [B F M G]: ", 5000);
    std::int64_t onDiskAt = -1;
    waitUntil(run, [&] {
        if (onDiskAt < 0 && fake.files.content("LOG") == "WELCOME\r\n")
            onDiskAt = fake.clock.monotonicMs();
        return run.receive.lineBuffer.startsAtSecond(PromptId::mainMenu);
    });
    EXPECT_GT(onDiskAt, 0); // not written on the pass that took it in
    EXPECT_LE(onDiskAt, flushDelayMs);
}

} // namespace
} // namespace nrover
