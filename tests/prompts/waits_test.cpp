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
        run.board = &run.directory.records()[0];
        run.portDescription = "COM1:2400,N,8,1";
        run.slowLineBatches = false; // each piece delivered is one batch
        openPort(run);
    }
};

// The pass that finds the target returns at once: the caller's answer is not
// held up behind a frame of the screen.
TEST_F(WaitTest, FoundTargetIsAnsweredBeforeTheScreenIsDrawn) {
    fake.serial.deliver("\r\nMAIN MENU [B F M G]: ");
    waitForMenu(run, "MAIN MENU");
    EXPECT_EQ(fake.screen.presents, 0);
}

// A board that floods never lets the wait idle; the screen is shown all the same.
TEST_F(WaitTest, FloodedWaitStillShowsTheScreen) {
    for (int i = 0; i < 20; ++i)
        fake.serial.deliver(std::string(200, 'x'));
    fake.serial.deliver("\r\nMAIN MENU [B F M G]: ");
    waitForMenu(run, "MAIN MENU");
    EXPECT_EQ(fake.clock.idleCount(), 0);
    EXPECT_GE(fake.screen.presents, 20);
}

} // namespace
} // namespace nrover
