#include "support/mail_run_fixture.h"

#include "driver/driver.h"

#include <map>

namespace nrover {
namespace {

using Units = std::vector<std::string>;

// Whole mail runs of the real program against the simulated board: what the
// board read, unit by unit, in the order of the board's jobs.
class MailRunTest : public test::MailRunFixture {
protected:
    void SetUp() override {
        run.settings.packetDirectory = "mail";
        fake.files.makeDirectory("mail");
        // The download command "receives" the mail packet into the folder it runs in.
        fake.commands.action = [this](const std::string& command) {
            if (command != run.settings.downloadCommand) return 0;
            if (!qwkArrives.empty()) {
                fake.files.put(fake.commands.inFolder(qwkArrives), "QWK PACKET BYTES");
                qwkArrives.clear(); // the next download is the file batch
                return 0;
            }
            for (const auto& [name, content] : batchArrives)
                fake.files.put(fake.commands.inFolder(name), content);
            return 0;
        };
    }
    static Units concat(std::initializer_list<Units> parts) {
        Units all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    const Units login{"", "JOHN DOE;SECRET", "H", "E", ""};
    const Units fileMenuRoundTrip{"Q", "F"};
    const Units logOff{"Q", "g;y"};
    std::string qwkArrives;
    std::map<std::string, std::string> batchArrives;
};

TEST_F(MailRunTest, EmptyRecordStillWalksTheMenus) {
    addSimBoard("Alpha", "555-1234");
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(transcript("Alpha"), concat({login, {"M", "R", "", ""}, fileMenuRoundTrip, logOff}));
    EXPECT_EQ(reportActivities(),
              (Units{"Initializing modem", "Dialing Alpha", "Connected", "Sending name & password",
                     "Reading messages", "Logging off", "Carrier Lost", "Renumbering log files",
                     "Disconnecting Logged off"}));
    EXPECT_EQ(fake.files.content("bbsinfo.nr"), directoryWritten);
}

// A board that shows a welcome screen and pauses before its first prompt, as
// real boards do, clears the Enter sent on connection and is logged in once.
TEST_F(MailRunTest, BoardThatPausesBeforeItsFirstPromptIsLoggedInOnce) {
    sim::BoardConfig& board = addSimBoard("Alpha", "555-1234");
    board.welcomeLines = {"Alpha BBS", "", "Callers welcome since 1989"};
    board.loginPauseMs = 2000;
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(
        transcript("Alpha"),
        concat({{"JOHN DOE;SECRET", "H", "E", ""}, {"M", "R", "", ""}, fileMenuRoundTrip, logOff}));
}

TEST_F(MailRunTest, EveryJobInItsOrder) {
    addSimBoard("Alpha", "555-1234");
    BoardRecord& r = record("Alpha");
    r.field(5) = "1 3";       // bulletins
    r.field(6) = "A";         // read arguments
    r.field(7) = "ALPHA.MSG"; // message file
    r.field(8) = "y";         // new-file search
    r.field(9) = "du";        // door tasks
    r.field(10) = "news.txt"; // downloads in fields 10 and 12
    r.field(12) = "tools.zip";
    r.field(20) = "up1.zip";            // upload slot 1
    r.field(21) = std::string(40, 'd'); // a description of exactly 40
    r.field(22) = "y";
    r.field(23) = "up2.zip"; // slot 2, 45 characters
    r.field(24) = std::string(40, 'e') + "fghij";
    r.field(25) = "";
    r.field(29) = "up4.zip"; // slot 4 after an empty slot 3: ignored
    fake.files.put("ALPHA.MSG",
                   ":     To:Sysop\r\n:Subject:Hello\r\nFirst line.\r\n.\r\n====\r\n>B\r\n");
    fake.files.put("mail/ALP.REP", "REP PACKET");
    fake.files.put("UP1.ZIP", "one");
    fake.files.put("up2.zip", "two");
    qwkArrives = "ALP.QWK";
    batchArrives = {{"NEWS.TXT", "news"}, {"tools.zip", "a zip"}};

    addSimBoard("Beta", "555-2222");
    std::string countersAfterTheCall;
    fake.screen.onNote = [&](std::string_view text) {
        if (text == "Dialing Beta")
            for (int row : {15, 16, 17, 18})
                countersAfterTheCall += fake.screen.rowText(row).substr(21, 3) + "|";
    };
    EXPECT_EQ(runMail({"Alpha", "Beta"}), exitCompleted);
    EXPECT_EQ(
        transcript("Alpha"),
        concat({login,
                {"B", " 1", "", "B", " 3", ""},       // bulletins
                {"D", "7", "UZ", "DZ", "", "Y", "Q"}, // mail door by number
                {"M", "E", "Sysop", "Y", "Hello", "First line.", " ", "", "S", "B"}, // posting
                {"R", "A", ""},                                                      // reading
                fileMenuRoundTrip,
                {"U", "Z", "UP1.ZIP", "Y", "N", std::string(40, 'd'), "", "", ""},
                {"U", "Z", "UP2.ZIP", "", "N", std::string(40, 'e'), "fghij", "", ""},
                {"D", "Z", "NEWS.TXT", "TOOLS.ZIP", "", "Y", "", ""},
                {"N", ""},
                logOff}));
    // The commands that ran, with the upload names as they stand on disk.
    EXPECT_EQ(fake.commands.commands,
              (Units{"sz -b mail/ALP.REP", "rz -b", "sz -b UP1.ZIP", "sz -b up2.zip", "rz -b"}));
    EXPECT_EQ(fake.files.content("mail/ALP.QWK"), "QWK PACKET BYTES");
    EXPECT_FALSE(fake.files.exists("ALP.QWK"));
    // The reply packet, sent, is kept in sent/ under the date and time of the upload.
    EXPECT_FALSE(fake.files.exists("mail/ALP.REP"));
    EXPECT_EQ(filesIn("mail/sent"), Units{"ALP-20261222-140516.REP"});
    EXPECT_EQ(replyPacketKept(), "REP PACKET");
    EXPECT_EQ(fake.files.content("NEWS.TXT"), "news");
    EXPECT_EQ(fake.files.content("tools.zip"), "a zip");

    const std::string directory = fake.files.content("bbsinfo.nr");
    EXPECT_NE(directory.find("\"y\",\"DU\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"), std::string::npos)
        << directory;
    EXPECT_EQ(run.counters.filesUploaded, 2);
    EXPECT_EQ(run.counters.filesDownloaded, 1);
    EXPECT_EQ(run.counters.messagesSent, 1);
    EXPECT_EQ(modem->posted("Alpha").size(), 1u);
    EXPECT_TRUE(fake.files.exists("ALPHA.MSG")); // killRepFiles is N

    const Units activities = reportActivities();
    for (const char* text :
         {"Reading bulletins", "Reply packet ALP.REP sent, 10 bytes",
          "Mail packet ALP.QWK received, 16 bytes", "Sending messages", "Uploading",
          "Upload of UP1.ZIP complete", "Downloading NEWS.TXT",
          "Download of NEWS.TXT complete, 4 bytes", "Download of tools.zip complete, 5 bytes",
          "Performing new file search"})
        EXPECT_NE(std::find(activities.begin(), activities.end(), text), activities.end()) << text;
    // The counters on the status screen once the call is over: downloads,
    // uploads, messages, logs.
    EXPECT_EQ(countersAfterTheCall, " 1 | 2 | 1 | 1 |");
}

TEST_F(MailRunTest, SingleKeyAndExtraLogOffCommands) {
    run.settings.singleKeyCommands = "y";
    run.settings.extraLogoffCommands = "Y";
    addSimBoard("Alpha", "555-1234").hotKeys = true;
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    const std::string sentText = sent();
    EXPECT_NE(sentText.find("JOHN DOE;SECRET\r"
                            "HE"),
              std::string::npos);
    EXPECT_NE(sentText.find("Y\rF\rY\rH\rY\rQg;y\r"), std::string::npos);
}

TEST_F(MailRunTest, DoorReachedByLetterThroughTheMessageMenu) {
    sim::BoardConfig& board = addSimBoard("Alpha", "555-1234");
    board.doorLetter = "T";
    record("Alpha").field(54) = "t";
    record("Alpha").field(9) = "X"; // neither U nor D: in and out
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(transcript("Alpha"),
              concat({login, {"M", "t", "Q"}, {"M", "R", "", ""}, fileMenuRoundTrip, logOff}));
}

TEST_F(MailRunTest, MissingReplyPacketSkipsTheUpload) {
    addSimBoard("Alpha", "555-1234");
    record("Alpha").field(9) = "UD";
    qwkArrives = "ALP.QWK";
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(fake.commands.commands, Units{"rz -b"});
    EXPECT_TRUE(fake.files.exists("mail/ALP.QWK"));
}

TEST_F(MailRunTest, MissingMailPacketEndsTheCallWithoutLoggingOff) {
    addSimBoard("Alpha", "555-1234");
    addSimBoard("Beta", "555-2222");
    record("Alpha").field(9) = "D";
    // Alpha was reached, but its call was cut short: not all went well.
    EXPECT_EQ(runMail({"Alpha", "Beta"}), exitIncomplete);
    EXPECT_EQ(run.summary, "nrover: TEST.SES completed: 2 boards, 2 connected, 1 cut short");
    const Units& t = transcript("Alpha");
    EXPECT_EQ(std::find(t.begin(), t.end(), "g;y"), t.end());
    const Units activities = reportActivities();
    EXPECT_NE(std::find(activities.begin(), activities.end(), "Disconnecting ... 53 402"),
              activities.end());
    EXPECT_TRUE(fake.files.exists("ALP.0"));  // the call's log is kept all the same
    EXPECT_FALSE(transcript("Beta").empty()); // and the session goes on
}

TEST_F(MailRunTest, PacketStaysWhenTheCopyFails) {
    addSimBoard("Alpha", "555-1234");
    record("Alpha").field(9) = "D";
    qwkArrives = "ALP.QWK";
    fake.faults.failNext(test::FileCall::copy, -1,
                         ProgramError(errPathAccess, siteFileCopy, "Mail: copy failed"));
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(fake.files.content("ALP.QWK"), "QWK PACKET BYTES");
    const Units& t = transcript("Alpha");
    EXPECT_NE(std::find(t.begin(), t.end(), "g;y"), t.end()); // the run goes on
}

TEST_F(MailRunTest, TwoMessagesAndTheMessageFileKilled) {
    run.settings.killRepFiles = "y";
    addSimBoard("Alpha", "555-1234");
    record("Alpha").field(7) = "two.msg";
    // The second message ends with a header line whose answer is the marker.
    fake.files.put("two.msg", ":     To:Ann\r\n:Subject:One\r\nBody one.\r\n>A\r\n"
                              ":     To:Bob\r\n:Subject:Two\r\nBody two.\r\n:Subject:>X\r\n");
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(transcript("Alpha"), concat({login,
                                           {"M", "E", "Ann", "Y", "One", "Body one.", "", "S", "A",
                                            "E", "Bob", "Y", "Two", "Body two.", "", "S", "X"},
                                           {"R", "", ""},
                                           fileMenuRoundTrip,
                                           logOff}));
    EXPECT_EQ(run.counters.messagesSent, 2);
    EXPECT_FALSE(fake.files.exists("two.msg"));
    EXPECT_NE(fake.files.content("bbsinfo.nr").find("\"\",\"\"\r\n\"\",\"\"\r\n"),
              std::string::npos);
}

// Bulletin lists and the requests they give. Each request is a full cycle
// from the main menu: the command, a blank and the request as one line, and
// Enter at the bulletin prompt.
struct BulletinCase {
    const char* name;
    const char* bulletins;
    Units requests;
};
void PrintTo(const BulletinCase& c, std::ostream* os) {
    *os << '"' << c.bulletins << '"';
}

class BulletinListTest : public MailRunTest, public ::testing::WithParamInterface<BulletinCase> {};

TEST_P(BulletinListTest, OneCycleForEachRequest) {
    addSimBoard("Alpha", "555-1234");
    record("Alpha").field(5) = GetParam().bulletins;
    ASSERT_EQ(runMail({"Alpha"}), exitCompleted);
    Units cycles;
    for (const std::string& request : GetParam().requests)
        cycles.insert(cycles.end(), {"B", " " + request, ""});
    EXPECT_EQ(transcript("Alpha"),
              concat({login, cycles, {"M", "R", "", ""}, fileMenuRoundTrip, logOff}));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, BulletinListTest,
    ::testing::Values(
        BulletinCase{"one", "5", {"5"}},
        BulletinCase{"trailing", "5 ", {"5"}},    // one trailing blank asks nothing
        BulletinCase{"beyond", "1  ", {"1", ""}}, // each blank beyond it: an empty one
        BulletinCase{"two_beyond", "1   ", {"1", "", ""}},
        BulletinCase{"leading", " 5", {"", "5"}},        // a leading blank: an empty first
        BulletinCase{"between", "1  3", {"1", "", "3"}}, // two blanks between: an empty between
        BulletinCase{"three", "7 1 3", {"7", "1", "3"}}),
    [](const ::testing::TestParamInfo<BulletinCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(MailRunTest, UpgradeRunOnQuillby) {
    addSimBoard("Quillby", "555-1234");
    record("Quillby").field(7) = "quillby.REP";
    fake.files.put("UPGRADE", "Ann Lee\r\nBob Ray\r\nCy Dee\r\n");
    fake.files.put("upnote", "Welcome aboard.\r\n");
    EXPECT_EQ(runMail({"quillby"}), exitCompleted);
    const Units& t = transcript("Quillby");
    const Units upgrade{"R", "U",  "F", "Ann Lee", "2", "10", "F", "Bob Ray",
                        "2", "10", "F", "Cy Dee",  "2", "10", "Q", "Q"};
    ASSERT_GE(t.size(), login.size() + upgrade.size());
    EXPECT_EQ(Units(t.begin() + login.size(), t.begin() + login.size() + upgrade.size()), upgrade);
    EXPECT_FALSE(fake.files.exists("UPGRADE"));
    EXPECT_EQ(modem->posted("Quillby").size(), 3u);
    EXPECT_EQ(run.counters.messagesSent, 3);
}

TEST_F(MailRunTest, UpgradeRunWithoutNoteLeavesEverythingInPlace) {
    addSimBoard("Quillby", "555-1234");
    fake.files.put("UPGRADE", "Ann Lee\r\n");
    fake.files.put("quillby.REP", "earlier text\r\n");
    EXPECT_EQ(runMail({"QUILLBY"}), exitIncomplete); // the error trap cut the call short
    EXPECT_TRUE(fake.files.exists("UPGRADE"));
    EXPECT_EQ(fake.files.content("quillby.REP"), "earlier text\r\n");
    const Units activities = reportActivities();
    EXPECT_NE(std::find(activities.begin(), activities.end(), "Disconnecting ... 53 101"),
              activities.end());
}

// A call that ends while messages are typed keeps its log; only what the
// board showed during the posting is left out of it.
TEST_F(MailRunTest, CarrierDroppedWhilePostingKeepsTheLog) {
    sim::BoardConfig& board = addSimBoard("Alpha", "555-1234");
    board.dropAt = sim::DropStage::editor;
    record("Alpha").field(7) = "one.msg";
    fake.files.put("one.msg", ":     To:Ann\r\n:Subject:One\r\nBody.\r\n>A\r\n");
    EXPECT_EQ(runMail({"Alpha"}), exitIncomplete); // the lost carrier cut the call short
    ASSERT_TRUE(fake.files.exists("ALP.0"));
    const std::string log = fake.files.content("ALP.0");
    EXPECT_NE(log.find("MAIN MENU [B F M D G H E]: M\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("To (ENTER for All)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Subject"), std::string::npos) << log;
    EXPECT_FALSE(fake.files.exists("LOG"));
    EXPECT_EQ(run.counters.newLogsCreated, 1);
    EXPECT_TRUE(fake.files.exists("one.msg"));
    const Units activities = reportActivities();
    EXPECT_NE(std::find(activities.begin(), activities.end(), "Renumbering log files"),
              activities.end());
}

// Line noise while the board says good-bye is recovered from as anywhere, and
// the call still ends as the log-off it was.
TEST_F(MailRunTest, LineErrorDuringTheLogOffKeepsItsReason) {
    addSimBoard("Alpha", "555-1234");
    fake.screen.onNote = [&](std::string_view text) {
        if (text == "Logging off") fake.serial.raiseReceiveError();
    };
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(fake.serial.opens().size(), 2u); // the error's reopen
    const Units activities = reportActivities();
    ASSERT_FALSE(activities.empty());
    EXPECT_EQ(activities.back(), "Disconnecting Logged off");
    EXPECT_TRUE(fake.files.exists("ALP.0"));
}

TEST_F(MailRunTest, BusyBoardIsCalledAgainInTheNextPass) {
    addSimBoard("Alpha", "555-1234").busyCount = 1;
    addSimBoard("Beta", "555-2222");
    EXPECT_EQ(runMail({"Alpha", "Beta"}), exitCompleted);
    EXPECT_EQ(modem->dials("555-1234"), 2);
    EXPECT_EQ(modem->connects("Alpha"), 1);
    EXPECT_EQ(run.table.entry(1).attempts, " 1");
    EXPECT_TRUE(fake.files.exists("ALP.0") && fake.files.exists("BET.0"));
}

// Whenever the program blocks (a pause, or a wait with nothing to do) the
// terminal shows the model as it is then: the status screen at the first
// pause, "Disconnecting" through the hang-up's pauses, the report box at the end.
TEST_F(MailRunTest, TerminalIsUpToDateWheneverTheProgramBlocks) {
    addSimBoard("Alpha", "555-1234").busyCount = 1;
    addSimBoard("Beta", "555-2222");
    int stale = 0;
    std::string firstStale;
    fake.clock.onAdvance = [&](std::int64_t) {
        if (fake.screen.shown() == fake.screen.dump()) return;
        if (stale++ == 0) firstStale = fake.screen.dump();
    };
    EXPECT_EQ(runMail({"Alpha", "Beta"}), exitCompleted);
    EXPECT_EQ(stale, 0) << "blocked with this not shown:\n" << firstStale;
}

// A file whose name starts with "-" reaches the transfer program as a file,
// never as one of its options.
TEST_F(MailRunTest, UploadNameLikeAnOptionGoesAsAFile) {
    addSimBoard("Alpha", "555-1234");
    BoardRecord& r = record("Alpha");
    r.field(20) = "-rf.zip";
    r.field(21) = "a file named like an option";
    fake.files.put("-RF.ZIP", "one");
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(fake.commands.commands, (Units{"sz -b ./-RF.ZIP"}));
    EXPECT_EQ(run.counters.filesUploaded, 1);
}

} // namespace
} // namespace nrover
