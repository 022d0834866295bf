#include "modem/silence_limit.h"

#include "session/call_ended.h"
#include "support/run_fixture.h"
#include "tasks/transfer.h"

namespace nrover {
namespace {

class SilenceLimitTest : public test::RunFixture {
protected:
    void SetUp() override {
        useSession({"Alpha"});
        run.call.stage = CallStage::connected;
        heardFromBoard(run);
    }
};

// The limit applies to a connected call only, and counts from the last byte.
TEST_F(SilenceLimitTest, EndsTheCallOnlyOnceTheLimitHasPassed) {
    const std::int64_t heard = fake.clock.monotonicMs();
    EXPECT_EQ(silenceDeadlineMs(run), heard + 300'000);
    fake.clock.advance(299'999);
    EXPECT_NO_THROW(checkSilence(run));
    fake.clock.advance(1);
    EXPECT_THROW(checkSilence(run), CallEnded);
    EXPECT_EQ(run.disconnectReason, "No response from the board");

    run.conf.idleLimit = 0; // no limit
    EXPECT_EQ(silenceDeadlineMs(run), -1);
    EXPECT_NO_THROW(checkSilence(run));
    run.conf.idleLimit = 300;
    run.call.stage = CallStage::dialling; // the dial's result wait has its own
    EXPECT_EQ(silenceDeadlineMs(run), -1);
}

// While the transfer program has the line the board talks to it, not to us:
// a transfer longer than the limit leaves the silence to count from its end.
TEST_F(SilenceLimitTest, ATransferStartsTheSilenceAfresh) {
    fake.commands.action = [this](const std::string&) {
        fake.clock.advance(600'000);
        return 0;
    };
    EXPECT_TRUE(runTransfer(run, "sz -b UP.ZIP"));
    EXPECT_NO_THROW(checkSilence(run));
    EXPECT_EQ(silenceDeadlineMs(run), fake.clock.monotonicMs() + 300'000);
}

} // namespace
} // namespace nrover
