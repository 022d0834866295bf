#include "support/mail_run_fixture.h"

#include <algorithm>

namespace nrover {
namespace {

using Units = std::vector<std::string>;

enum class Transfer { doorUpload, doorDownload, upload, batch };

// Parameters print as words (gtest would show their bytes) and name the tests.
const char* transferName(Transfer transfer) {
    const char* names[] = {"door_upload", "door_download", "upload", "batch"};
    return names[static_cast<int>(transfer)];
}
void PrintTo(Transfer transfer, std::ostream* os) {
    *os << transferName(transfer);
}

// One call that makes all four kinds of transfer; one of them gets the
// outcome under test, the others succeed.
class TransferOutcomeTest : public test::MailRunFixture {
protected:
    void SetUp() override {
        run.settings.packetDirectory = "mail";
        fake.files.makeDirectory("mail");
        addSimBoard("Alpha", "555-1234");
        BoardRecord& r = record("Alpha");
        r.field(9) = "UD";
        r.field(10) = "news.txt";
        r.field(12) = "tools.zip";
        r.field(20) = "UP.ZIP";
        fake.files.put("mail/ALP.REP", "REP");
        fake.files.put("UP.ZIP", "ZIP");
        fake.commands.action = [this](const std::string& command) {
            const Transfer transfer = kindOf(command);
            if (transfer == Transfer::doorDownload)
                fake.files.put(fake.commands.inFolder("ALP.QWK"), "QWK");
            if (transfer == Transfer::batch) {
                fake.files.put(fake.commands.inFolder("NEWS.TXT"), "NEWS");
                fake.files.put(fake.commands.inFolder("TOOLS.ZIP"), "TOOLS");
            }
            if (transfer != failing) return 0;
            if (pastTimeLimit) fake.commands.runsForMs = 24LL * 3600 * 1000; // till it is stopped
            return status;
        };
    }
    Transfer kindOf(const std::string& command) {
        if (command == "sz -b mail/ALP.REP") return Transfer::doorUpload;
        if (command == "sz -b UP.ZIP") return Transfer::upload;
        return downloads++ == 0 ? Transfer::doorDownload : Transfer::batch;
    }
    bool loggedOff() const {
        const Units& t = transcript("Alpha");
        return !t.empty() && t.back() == "g;y";
    }
    bool foldersLeft() const {
        for (const auto& [name, _] : fake.files.all())
            if (name.rfind(".nrover-download", 0) == 0) return true;
        return false;
    }

    Transfer failing = Transfer::batch;
    int status = 0;
    bool pastTimeLimit = false;
    int downloads = 0;
};

struct OutcomeRow {
    const char* name;
    int status;
};
const OutcomeRow outcomes[] = {
    {"exit 0", 0},
    {"exit 1", 1},
    {"killed", 128 + 9},
    {"missing command", 127},
};
void PrintTo(const OutcomeRow& row, std::ostream* os) {
    *os << row.name;
}

class TransferOutcomeRows : public TransferOutcomeTest,
                            public ::testing::WithParamInterface<std::tuple<Transfer, OutcomeRow>> {
};

// Every transfer command that does not exit 0 is a failed transfer: named on
// the activity line and in the report, not counted, and the call goes on.
TEST_P(TransferOutcomeRows, FailureIsShownAndNothingIsCountedOrLost) {
    const auto [transfer, outcome] = GetParam();
    failing = transfer;
    status = outcome.status;
    const bool ok = status == 0;
    runMail({"Alpha"});

    EXPECT_TRUE(loggedOff());
    EXPECT_FALSE(foldersLeft());
    EXPECT_EQ(run.counters.failedTransfers, ok ? 0 : 1);
    const char* failedText[] = {"Upload of ALP.REP failed", "Download of ALP.QWK failed",
                                "Upload of UP.ZIP failed", "Download of NEWS.TXT failed"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reported(failedText[i]), !ok && static_cast<int>(transfer) == i) << failedText[i];

    const bool uploadOk = ok || transfer != Transfer::upload;
    EXPECT_EQ(run.counters.filesUploaded, uploadOk ? 1 : 0);
    EXPECT_EQ(reported("Upload of UP.ZIP complete"), uploadOk);

    const bool batchOk = ok || transfer != Transfer::batch;
    EXPECT_EQ(run.counters.filesDownloaded, batchOk ? 1 : 0);
    EXPECT_EQ(reported("Download of NEWS.TXT complete, 4 bytes"), batchOk);
    EXPECT_EQ(reported("Download of TOOLS.ZIP complete, 5 bytes"), batchOk);
    EXPECT_EQ(fake.files.content("NEWS.TXT"), batchOk ? "NEWS" : "");
    // The names of a failed batch stay in the directory, to be asked for again.
    const std::string directory = fake.files.content("bbsinfo.nr");
    EXPECT_EQ(directory.find("\"news.txt\"") != std::string::npos, !batchOk);
    EXPECT_EQ(directory.find("\"tools.zip\"") != std::string::npos, !batchOk);

    const bool packetOk = ok || transfer != Transfer::doorDownload;
    EXPECT_EQ(fake.files.content("mail/ALP.QWK"), packetOk ? "QWK" : "");
    EXPECT_FALSE(fake.files.exists("ALP.QWK"));
    // The reply packet goes to mail/sent/ once it was sent, and only then.
    const bool replyOk = ok || transfer != Transfer::doorUpload;
    EXPECT_EQ(fake.files.has("mail/ALP.REP"), !replyOk);
    EXPECT_EQ(filesIn("mail/sent").size(), replyOk ? 1u : 0u);
    EXPECT_EQ(replyPacketKept(), "REP");
    EXPECT_EQ(reported("Reply packet ALP.REP sent, 3 bytes"), replyOk);
    EXPECT_EQ(reported("Mail packet ALP.QWK received, 3 bytes"), packetOk);
}

std::string rowName(const ::testing::TestParamInfo<std::tuple<Transfer, OutcomeRow>>& info) {
    std::string name =
        std::string(transferName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Outcomes, TransferOutcomeRows,
                         ::testing::Combine(::testing::Values(Transfer::doorUpload,
                                                              Transfer::doorDownload,
                                                              Transfer::upload, Transfer::batch),
                                            ::testing::ValuesIn(outcomes)),
                         rowName);

// The call's time limit passes while a transfer runs: the command is stopped
// right there, and the call ends as the limit ends it anywhere else, without
// the log-off; the transfer counts as failed.
class TimeLimitRows : public TransferOutcomeTest, public ::testing::WithParamInterface<Transfer> {};

TEST_P(TimeLimitRows, TimeLimitEndsTheCallDuringATransfer) {
    failing = GetParam();
    status = 128 + 15;
    pastTimeLimit = true;
    std::int64_t limitAt = -1;
    fake.screen.onNote = [&](std::string_view text) {
        if (text == "Connected") limitAt = fake.clock.monotonicMs() + 3000 * 1000;
    };
    runMail({"Alpha"});
    EXPECT_EQ(fake.commands.stops, 1);
    EXPECT_EQ(fake.commands.stoppedAtMs, limitAt);
    const Units activities = reportActivities();
    const auto exceeded =
        std::find(activities.begin(), activities.end(), "Max time online exceeded");
    ASSERT_NE(exceeded, activities.end());
    EXPECT_NE(std::find(exceeded, activities.end(), "Disconnecting OK"), activities.end());
    EXPECT_FALSE(loggedOff());
    EXPECT_EQ(run.counters.failedTransfers, 1);
    EXPECT_EQ(run.table.entry(1).status, "OK");
    EXPECT_FALSE(foldersLeft());
    if (GetParam() == Transfer::batch) {
        EXPECT_NE(fake.files.content("bbsinfo.nr").find("\"news.txt\""), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, TimeLimitRows,
                         ::testing::Values(Transfer::doorDownload, Transfer::upload,
                                           Transfer::batch),
                         [](const ::testing::TestParamInfo<Transfer>& info) {
                             return std::string(transferName(info.param));
                         });

// What the transfer program wrote on its standard error is told only for a
// transfer that failed, right before the failure; a transfer that succeeded
// adds nothing but its "complete" line.
TEST_F(TransferOutcomeTest, ErrorLinesOfAFailedTransferComeBeforeItsFailure) {
    failing = Transfer::batch;
    status = 1;
    fake.commands.errorOutput = {"Retry 0: TIMEOUT", "Transfer incomplete"};
    runMail({"Alpha"});
    const Units activities = reportActivities();
    const auto failed =
        std::find(activities.begin(), activities.end(), "Download of NEWS.TXT failed");
    ASSERT_NE(failed, activities.end());
    ASSERT_GE(failed - activities.begin(), 2);
    EXPECT_EQ(Units(failed - 2, failed), fake.commands.errorOutput);
    EXPECT_EQ(std::count(activities.begin(), activities.end(), "Transfer incomplete"), 1);
}

// The limit passes in the pause before a transfer: the timer is off by then,
// so a command started now would run without a limit. None is started.
TEST_F(TransferOutcomeTest, LimitPassedJustBeforeATransferStartsNoCommand) {
    bool uploading = false;
    fake.screen.onNote = [&](std::string_view text) {
        if (text == "Uploading") uploading = true;
    };
    fake.clock.onAdvance = [&](std::int64_t) {
        const auto& idle = fake.clock.lastIdle();
        if (!uploading || idle.wake.atMs != idle.startMs + 3000) return;
        uploading = false; // the pause before the upload has begun: the limit passes in it
        fake.clock.advance(fake.clock.timerRemainingMs());
    };
    runMail({"Alpha"});
    EXPECT_EQ(
        std::count(fake.commands.commands.begin(), fake.commands.commands.end(), "sz -b UP.ZIP"),
        0);
    EXPECT_TRUE(reported("Max time online exceeded"));
    EXPECT_FALSE(loggedOff());
}

} // namespace
} // namespace nrover
