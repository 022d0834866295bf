#include "driver/driver.h"
#include "session/bbs_directory.h"
#include "support/mail_run_fixture.h"

#include <cctype>
#include <functional>

namespace nrover {
namespace {

// Faults on the first of two boards, one row each. Whatever goes wrong there,
// the session goes on with the second board, the files the user keeps are
// intact, and no packet or message file is lost.
class FaultTableTest : public test::MailRunFixture {
public:
    void SetUp() override {
        run.settings.packetDirectory = "mail";
        fake.files.makeDirectory("mail");
        fake.commands.action = [this](const std::string& command) {
            if (command == run.settings.downloadCommand && transferStatus == 0) {
                // The door's packet first, then the file the batch asks for.
                fake.files.put(fake.commands.inFolder(qwkDelivered ? "NEWS.TXT" : "ALP.QWK"),
                               "QWK");
                qwkDelivered = true;
            }
            return transferStatus;
        };
        sim::BoardConfig& alpha = addSimBoard("Alpha", "555-1234");
        faulty = &alpha;
        BoardRecord& r = record("Alpha");
        r.field(5) = "1";
        r.field(7) = "alpha.msg";
        r.field(8) = "Y";
        r.field(9) = "UD";
        r.field(10) = "NEWS.TXT";
        r.field(20) = "UP.ZIP";
        r.field(21) = "an upload";
        fake.files.put("alpha.msg", ":     To:Sysop\r\n:Subject:Hi\r\nText.\r\n>A\r\n");
        fake.files.put("mail/ALP.REP", "REP");
        fake.files.put("UP.ZIP", "ZIP");
    }

    // Runs Alpha (with its fault) and then Beta, and checks what must hold.
    // A fault that cuts Alpha's call short, or keeps its login from working
    // until Alpha is given up, lets the session complete, but not all went
    // well. A full disk fails every call's capture log and the directory
    // rewrite: the second board is still called (each call a failed attempt
    // before its login, up to the redial limit), and the old directory file stays.
    void runAndCheck(const std::string& row, bool diskFull, bool allWell) {
        SCOPED_TRACE(row);
        boards.back() = *faulty; // the fault was set on the copy the fixture handed out
        addSimBoard("Beta", "555-2222");
        const int status = runMail({"Alpha", "Beta"});
        const int expected =
            diskFull ? exitStartupError : (allWell ? exitCompleted : exitIncomplete);
        EXPECT_EQ(status, expected) << fake.files.content("REPORT.TXT");
        EXPECT_EQ(modem->dials("555-2222"), diskFull ? run.settings.redialLimit.count() : 1);
        const auto& beta = modem->transcript("Beta");
        if (diskFull) {
            EXPECT_EQ(fake.files.content("bbsinfo.nr"), directoryWritten);
        } else {
            ASSERT_FALSE(beta.empty());
            EXPECT_EQ(beta.back(), "g;y"); // the second board got its whole run
        }
        BbsDirectory reloaded;
        EXPECT_NO_THROW(reloaded = BbsDirectory::load(fake.files));
        EXPECT_EQ(reloaded.records().size(), 2u);
        EXPECT_EQ(replyPacketKept(), "REP");
        EXPECT_EQ(fake.files.content("UP.ZIP"), "ZIP");
        if (qwkDelivered) {
            EXPECT_TRUE(fake.files.exists("mail/ALP.QWK") || fake.files.exists("ALP.QWK"));
        }
        EXPECT_TRUE(fake.files.exists("alpha.msg")); // killRepFiles is N: never deleted
        EXPECT_FALSE(fake.files.exists("s-i-p.ses"));
        EXPECT_EQ(fake.files.openFiles(), 0);
    }

    using MailRunFixture::fake;
    using MailRunFixture::run;
    sim::BoardConfig* faulty = nullptr;
    bool qwkDelivered = false;
    int transferStatus = 0;
};

struct FaultRow {
    std::string name;
    std::function<void(FaultTableTest&)> apply;
    bool diskFull = false;
    bool allWell =
        false; // Alpha's call is not cut short, Alpha is not given up, no transfer failed
};

// A row prints as its name (gtest would show its bytes).
void PrintTo(const FaultRow& row, std::ostream* os) {
    *os << row.name;
}

class FaultRows : public FaultTableTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FaultRows, SessionGoesOnAndNothingIsLost) {
    GetParam().apply(*this);
    runAndCheck(GetParam().name, GetParam().diskFull, GetParam().allWell);
}

std::vector<FaultRow> faultRows() {
    std::vector<FaultRow> rows;
    // The carrier dropped at every stage the board reaches.
    for (sim::DropStage stage :
         {sim::DropStage::firstNamePrompt, sim::DropStage::mainMenu, sim::DropStage::messageMenu,
          sim::DropStage::fileMenu, sim::DropStage::doorMenu, sim::DropStage::bulletinText,
          sim::DropStage::messageReading, sim::DropStage::doorList, sim::DropStage::packetPrompt,
          sim::DropStage::uploadPrompts, sim::DropStage::downloadPrompts,
          sim::DropStage::newFileList, sim::DropStage::editor, sim::DropStage::folderPrompt,
          sim::DropStage::repTransfer, sim::DropStage::qwkTransfer, sim::DropStage::uploadTransfer,
          sim::DropStage::downloadTransfer})
        rows.push_back({"drop_" + std::string(sim::dropStageName(stage)),
                        [stage](FaultTableTest& t) { t.faulty->dropAt = stage; }});
    rows.push_back({"noise_1_percent", [](FaultTableTest& t) { t.faulty->noiseRate = 0.01; }});
    rows.push_back({"noise_10_percent", [](FaultTableTest& t) { t.faulty->noiseRate = 0.10; }});
    // Ends by the idle limit on the fake clock, at every attempt.
    rows.push_back({"menu_never_shown", [](FaultTableTest& t) { t.faulty->neverShowMenu = true; }});
    rows.push_back(
        {"password_refused", [](FaultTableTest& t) { t.faulty->refusePassword = true; }});
    // Nothing arrives: the missing mail packet ends the call.
    // The modem answers the set-up with ERROR, never OK: the program waits for
    // no OK, and dials all the same.
    rows.push_back({"modem_refuses_init",
                    [](FaultTableTest& t) { t.run.settings.modemInit = "ATQQQ"; }, false, true});
    rows.push_back({"transfer_command_fails", [](FaultTableTest& t) { t.transferStatus = 1; }});
    rows.push_back({"transfer_command_missing", [](FaultTableTest& t) { t.transferStatus = 127; }});
    rows.push_back({"packet_folder_missing",
                    [](FaultTableTest& t) { t.run.settings.packetDirectory = "nowhere"; }, false,
                    true});
    rows.push_back(
        {"disk_full_for_logs", [](FaultTableTest& t) { t.fake.faults.fillDiskAfter(3000); }, true});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultRows, ::testing::ValuesIn(faultRows()),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
} // namespace nrover
