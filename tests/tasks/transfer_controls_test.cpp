#include "support/mail_run_fixture.h"

#include "driver/driver.h"

#include <algorithm>
#include <atomic>

namespace nrover {
namespace {

using Units = std::vector<std::string>;

// Alpha's mail door fetches a packet; Beta has nothing to transfer. The
// controls act in the pause before Alpha's transfer command.
class TransferControlsTest : public test::MailRunFixture {
protected:
    void SetUp() override {
        run.settings.packetDirectory = "mail";
        fake.files.makeDirectory("mail");
        addSimBoard("Alpha", "555-1234");
        record("Alpha").field(9) = "D";
        addSimBoard("Beta", "555-2345");
        run.stopRequested = &stop;
        fake.clock.watchStop({&stop});
        fake.commands.action = [this](const std::string&) {
            fake.files.put(fake.commands.inFolder("ALP.QWK"), "QWK");
            return 0;
        };
    }

    // Calls act() once, at the first move of the clock in the pause before
    // the transfer (an idle that asks to wake the pause's 3 s later).
    void inPauseBeforeTransfer(std::function<void()> act) {
        fake.clock.onAdvance = [this, act](std::int64_t) {
            const auto& idle = fake.clock.lastIdle();
            if (acted || idle.wake.atMs != idle.startMs + 3000) return;
            acted = true;
            act();
        };
    }
    bool reported(const std::string& text) const {
        const Units activities = reportActivities();
        return std::find(activities.begin(), activities.end(), text) != activities.end();
    }

    std::atomic<bool> stop{false};
    bool acted = false;
};

struct ControlRow {
    const char* name;
    const char* key; // nullptr: a termination request
    int status;
    const char* reason;
    bool betaCalled;
};
void PrintTo(const ControlRow& row, std::ostream* os) {
    *os << row.name;
}

class ControlBeforeTransferTest : public TransferControlsTest,
                                  public ::testing::WithParamInterface<ControlRow> {};

// Esc, "-" and a termination signal in the pause before a transfer act at
// once: no command starts. Esc and the signal end the session (both boards
// saved as unfinished); "-" goes on with the next board. After a signal the
// hang-up's guard times still last their whole second each, and every other
// pause (the pop-ups of the session's end) is cut to nothing.
TEST_P(ControlBeforeTransferTest, StartsNoCommand) {
    const ControlRow& row = GetParam();
    std::size_t pausesBefore = 0;
    inPauseBeforeTransfer([&] {
        pausesBefore = fake.clock.pauses().size();
        if (row.key)
            fake.keyboard.press(row.key);
        else
            stop = true;
    });
    EXPECT_EQ(runMail({"Alpha", "Beta"}), row.status);
    ASSERT_TRUE(acted);
    EXPECT_TRUE(fake.commands.commands.empty());
    EXPECT_TRUE(reported(row.reason));
    EXPECT_EQ(transcript("Beta").empty(), !row.betaCalled);
    if (row.status == exitAborted) {
        EXPECT_EQ(fake.files.content("s-i-p.ses"), "Alpha\r\nBeta\r\n");
    }
    if (!row.key) {
        const std::vector<std::int64_t> after(fake.clock.pauses().begin() + pausesBefore,
                                              fake.clock.pauses().end());
        EXPECT_EQ(after, (std::vector<std::int64_t>{1000, 1000, 1000, 1000, 1000, 0, 0}));
        EXPECT_EQ(fake.clock.guardPauses(), (std::vector<std::int64_t>(5, 1000)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ControlBeforeTransferTest,
    ::testing::Values(ControlRow{"Esc", "\x1b", exitAborted, "Disconnecting Aborted", false},
                      ControlRow{"skip", "-", exitCompleted, "Disconnecting Skip", true},
                      ControlRow{"termination", nullptr, exitAborted, "Disconnecting Aborted",
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

class ControlDuringTransferTest : public TransferControlsTest,
                                  public ::testing::WithParamInterface<ControlRow> {};

// The same controls 30 s into a transfer that would run for ten minutes: the
// command is stopped at once, and the call ends as the control ends it
// anywhere. The clock on the status screen ticks through the transfer.
TEST_P(ControlDuringTransferTest, StopsTheCommandAndEndsTheCall) {
    const ControlRow& row = GetParam();
    std::int64_t startedAt = -1, controlAt = -1;
    int ticksBefore = 0;
    fake.commands.action = [&](const std::string&) {
        startedAt = fake.clock.monotonicMs();
        ticksBefore = fake.clock.tickingIdles();
        fake.commands.runsForMs = 600 * 1000;
        return 0;
    };
    fake.clock.onAdvance = [&](std::int64_t now) {
        if (startedAt < 0 || controlAt >= 0 || now < startedAt + 30 * 1000) return;
        controlAt = now;
        if (row.key)
            fake.keyboard.press(row.key);
        else
            stop = true;
    };
    EXPECT_EQ(runMail({"Alpha", "Beta"}), row.status);
    ASSERT_GE(controlAt, 0);
    EXPECT_EQ(fake.commands.stops, 1);
    EXPECT_EQ(fake.commands.stoppedAtMs, controlAt);
    EXPECT_TRUE(reported(row.reason));
    EXPECT_FALSE(reported("Download of ALP.QWK failed")) << "the call ended, not the transfer";
    EXPECT_EQ(transcript("Beta").empty(), !row.betaCalled);
    if (row.status == exitAborted) {
        EXPECT_EQ(fake.files.content("s-i-p.ses"), "Alpha\r\nBeta\r\n");
    }
    EXPECT_GE(fake.clock.tickingIdles() - ticksBefore, 30) << "the clock stood still";
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ControlDuringTransferTest,
    ::testing::Values(ControlRow{"Esc", "\x1b", exitAborted, "Disconnecting Aborted", false},
                      ControlRow{"skip", "-", exitCompleted, "Disconnecting Skip", true},
                      ControlRow{"termination", nullptr, exitAborted, "Disconnecting Aborted",
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace nrover
