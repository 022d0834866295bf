/*
 * Runs whole mail calls against simulated boards and checks that packets, replies and the user's
 * own files survive whatever a transfer does. The fixture's command action plays the transfer
 * programs: it drops files into the download folder, or changes things while an upload is under
 * way. A test sets the record and the fixture's members, calls keep() to store and snapshot the
 * files, then runMail(), and compares the files and the report afterwards. Three tables of rows
 * cover packets, replies and requested files; single tests cover program paths, the closing
 * report, interruption and a folder that stays behind.
 */
#include "driver/driver.h"
#include "session/bbs_directory.h"
#include "support/mail_run_fixture.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

namespace nrover {
namespace {

using Units = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// The text comes out at the end of a report line: "copy failed" is expected back as "Packet
// ALP.QWK kept here: copy failed".
ProgramError fault(const char* text) {
    return ProgramError(errPathAccess, siteFileCopy, text);
}

// One call to Alpha whose door and batch move what the test says; every file
// that was there before the run must still be there afterwards, byte for byte
// (the reply packet may have moved into mail/sent/).
class MailKeptTest : public test::MailRunFixture {
public:
    using MailRunFixture::fake;

protected:
    // The action's return value is the exit status the program sees. A command equal to the
    // download setting counts as a download, and whatever else is run counts as an upload.
    void SetUp() override {
        run.settings.packetDirectory = "mail";
        fake.files.makeDirectory("mail");
        addSimBoard("Alpha", "555-1234");
        fake.commands.action = [this](const std::string& command) {
            if (command == run.settings.downloadCommand) {
                // The counter goes up on each download, door or not. With doorDownload set, the
                // first download delivers the packet and later ones the batch; without it, the
                // first already delivers the batch.
                const Files& arrives = downloads++ == 0 && doorDownload ? packet : batch;
                for (const auto& [name, content] : arrives)
                    fake.files.put(fake.commands.inFolder(name), content);
                for (const std::string& name : linksArrive)
                    fake.files.putLink(fake.commands.inFolder(name));
            } else if (duringUpload) {
                // Runs before the upload command returns its status, so a change made here falls
                // between the start of the upload and the move to mail/sent/.
                duringUpload();
            }
            // A failure status reaches uploads alone; downloads exit 0 whatever uploadStatus says.
            return uploadStatus != 0 && command != run.settings.downloadCommand ? uploadStatus : 0;
        };
    }
    // The snapshot takes in all files present, not just the ones passed, so call it last before
    // the run. A file put in later is not checked by expectNothingLost().
    void keep(const Files& files) {
        for (const auto& [name, content] : files)
            fake.files.put(name, content);
        before = fake.files.all();
    }
    // Every file of before is still there unchanged; the reply packet may
    // have moved once into mail/sent/.
    void expectNothingLost() {
        for (const auto& [name, content] : before) {
            // The reply packet may move and is checked on its own below. The directory file is
            // rewritten by the run, for one thing to clear a request that was met.
            if (name == "mail/ALP.REP" || name == "bbsinfo.nr") continue;
            EXPECT_EQ(fake.files.content(name), content) << name;
        }
        if (before.count("mail/ALP.REP")) {
            EXPECT_EQ(replyPacketKept(), before.at("mail/ALP.REP"));
        }
    }
    // Loads the directory from the files again, so it shows what the run saved and not what is in
    // memory. Alpha is record 0 because SetUp adds it first.
    std::string requestLeft() { return BbsDirectory::load(fake.files).records().at(0).download(1); }

public:
    // Public, like fake, because the row functions of ReplyRow are lambdas outside the class and
    // reach the test through a plain reference.
    std::function<void()> duringUpload;

protected:
    bool doorDownload = true;
    // The content is 10 bytes long, which is the size the expected report lines name.
    Files packet{{"ALP.QWK", "NEW PACKET"}};
    Files batch;
    // Names that arrive as links; they are put into the folder at each download command, not just
    // the first.
    Units linksArrive;
    int downloads = 0;
    int uploadStatus = 0;
    Files before;
};

// A new packet never replaces one in the packet folder: it is filed under the
// first free name beside it, or kept in the current directory when it cannot
// be filed at all.
struct PacketRow {
    const char* name;
    Files there;
    // Makes the copy into the packet folder fail, so that the packet has to stay in the current
    // directory.
    bool copyFails;
    const char* filedAs; // where the new packet is
    Units said;          // the activity lines about it
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of PacketRow.
void PrintTo(const PacketRow& row, std::ostream* os) {
    *os << row.name;
}
class PacketFilingTest : public MailKeptTest, public ::testing::WithParamInterface<PacketRow> {};

// Field 9 set to "D" has the call fetch the mail packet without sending replies. The run counts as
// completed even in the row where filing fails, since the packet is still there to be read.
TEST_P(PacketFilingTest, NeverReplacesAnUnreadPacket) {
    const PacketRow& row = GetParam();
    record("Alpha").field(9) = "D";
    keep(row.there);
    if (row.copyFails) fake.faults.failNext(test::FileCall::copy, -1, fault("copy failed"));
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    expectNothingLost();
    EXPECT_EQ(fake.files.content(row.filedAs), "NEW PACKET");
    for (const std::string& line : row.said)
        EXPECT_TRUE(reported(line)) << line;
    // The line has to give the name the packet was filed under, such as ALP-1.QWK, and not the one
    // the board sent.
    EXPECT_FALSE(reported("Mail packet kept beside the unread one as ALP.QWK"));
}

// The number goes up until a name is free: with ALP.QWK and ALP-1.QWK there, the packet becomes
// ALP-2.QWK. Letter case does not make a name free, so alp.qwk also pushes the new packet to
// ALP-1.QWK. Row names become part of the test names, so they must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, PacketFilingTest,
    ::testing::Values(
        PacketRow{
            "folder_empty", {}, false, "mail/ALP.QWK", {"Mail packet ALP.QWK received, 10 bytes"}},
        PacketRow{"unread_packet",
                  {{"mail/ALP.QWK", "LAST NIGHT UNREAD MAIL"}},
                  false,
                  "mail/ALP-1.QWK",
                  {"Mail packet ALP.QWK received, 10 bytes",
                   "Mail packet kept beside the unread one as ALP-1.QWK"}},
        PacketRow{"first_free_name_taken_too",
                  {{"mail/ALP.QWK", "ONE"}, {"mail/ALP-1.QWK", "TWO"}},
                  false,
                  "mail/ALP-2.QWK",
                  {"Mail packet ALP.QWK received, 10 bytes",
                   "Mail packet kept beside the unread one as ALP-2.QWK"}},
        PacketRow{"unread_in_another_case",
                  {{"mail/alp.qwk", "UNREAD"}},
                  false,
                  "mail/ALP-1.QWK",
                  {"Mail packet kept beside the unread one as ALP-1.QWK"}},
        PacketRow{"copy_fails",
                  {{"mail/ALP.QWK", "UNREAD"}},
                  true,
                  "ALP.QWK",
                  {"Packet ALP.QWK kept here: copy failed"}}),
    [](const ::testing::TestParamInfo<PacketRow>& info) { return std::string(info.param.name); });

// The reply packet moves into mail/sent/ once its upload command exited 0,
// and only then; whatever stops the move leaves it in place, to be sent again.
struct ReplyRow {
    const char* name;
    // Exit status of the upload command; 128 + 9 is how a shell reports a program killed by signal
    // 9.
    int status;
    Files there;
    // Called after keep() and before the run, so what it sets up is not part of the snapshot;
    // nullptr for a plain run.
    std::function<void(MailKeptTest&)> fault;
    const char* sentAs; // "" when it stays
    const char* said;
};
void PrintTo(const ReplyRow& row, std::ostream* os) {
    *os << row.name;
}
class ReplyMoveTest : public MailKeptTest, public ::testing::WithParamInterface<ReplyRow> {};

// Field 9 set to "U" has the call send the reply packet without fetching mail. Where the packet
// ends up is checked from both sides: it is gone from mail/ exactly when the row names a file in
// mail/sent/.
TEST_P(ReplyMoveTest, MovesToSentOnlyAfterASuccessfulUpload) {
    const ReplyRow& row = GetParam();
    record("Alpha").field(9) = "U";
    uploadStatus = row.status;
    Files there = row.there;
    there["mail/ALP.REP"] = "REPLIES";
    keep(there);
    if (row.fault) row.fault(*this);
    runMail({"Alpha"});
    EXPECT_TRUE(reported(row.said)) << fake.files.content("REPORT.TXT");
    const std::string sentAs = row.sentAs;
    EXPECT_EQ(fake.files.has("mail/ALP.REP"), sentAs.empty());
    if (!sentAs.empty()) {
        EXPECT_EQ(fake.files.content("mail/sent/" + sentAs), "REPLIES")
            << ::testing::PrintToString(filesIn("mail/sent"));
    }
    for (const auto& [name, content] : row.there)
        EXPECT_EQ(fake.files.content(name), content) << name;
    // Left out where the upload rewrote the packet, so that its content is no longer REPLIES, and
    // where the row itself put something at mail/sent.
    if (!duringUpload && row.there.empty()) {
        EXPECT_EQ(replyPacketKept(), "REPLIES");
    }
    // The exit status alone decides this count. A packet that was sent but could not be moved is
    // no failed transfer, though it stays to be sent again.
    EXPECT_EQ(run.counters.failedTransfers, row.status == 0 ? 0 : 1);
}

// A taken name in mail/sent/ gets -1 before .REP, and the earlier file keeps its content. When
// mail/sent is itself a file, nothing can be moved there and the packet stays.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReplyMoveTest,
    ::testing::Values(
        ReplyRow{"exit_0_sent_made",
                 0,
                 {},
                 nullptr,
                 "ALP-20261222-140516.REP",
                 "Reply packet ALP.REP sent, 7 bytes"},
        ReplyRow{"exit_1", 1, {}, nullptr, "", "Upload of ALP.REP failed"},
        ReplyRow{"killed", 128 + 9, {}, nullptr, "", "Upload of ALP.REP failed"},
        ReplyRow{"name_taken_in_sent",
                 0,
                 {{"mail/sent/ALP-20261222-140516.REP", "EARLIER"}},
                 nullptr,
                 "ALP-20261222-140516-1.REP",
                 "Reply packet ALP.REP sent, 7 bytes"},
        ReplyRow{"sent_is_a_file",
                 0,
                 {{"mail/sent", "A FILE"}},
                 nullptr,
                 "",
                 "Reply packet ALP.REP left in place, to be sent again: mail/sent: a part of the "
                 "path is not a directory"},
        ReplyRow{"sent_not_writable",
                 0,
                 {},
                 [](MailKeptTest& t) {
                     // Both ways of moving have to fail here. With the rename alone failing, the
                     // packet still gets to mail/sent/, as the next row shows.
                     t.fake.faults.failNext(test::FileCall::rename, -1,
                                            fault("sent: permission denied"));
                     t.fake.faults.failNext(test::FileCall::copy, -1,
                                            fault("sent: permission denied"));
                 },
                 "",
                 "Reply packet ALP.REP left in place, to be sent again: sent: permission denied"},
        ReplyRow{"sent_on_another_file_system",
                 0,
                 {},
                 [](MailKeptTest& t) {
                     // A rename cannot cross file systems, so the move must fall back on a copy
                     // and still take the packet out of mail/.
                     t.fake.faults.failNext(test::FileCall::rename, -1,
                                            fault("Invalid cross-device link"));
                 },
                 "ALP-20261222-140516.REP",
                 "Reply packet ALP.REP sent, 7 bytes"},
        ReplyRow{"written_to_during_the_upload",
                 0,
                 {},
                 [](MailKeptTest& t) {
                     // The packet grows from 7 to 20 bytes after the upload began. Moving it now
                     // would file the added message as sent although the board may not have it.
                     // The capture by reference holds because the test object outlives the run.
                     t.duringUpload = [&t] {
                         t.fake.files.put("mail/ALP.REP", "REPLIES AND ONE MORE");
                     };
                 },
                 "",
                 "Reply packet ALP.REP left in place, to be sent again: mail/ALP.REP: it "
                 "changed during the upload"}),
    [](const ::testing::TestParamInfo<ReplyRow>& info) { return std::string(info.param.name); });

// A name the record asked for is taken whatever it is called, but never over
// a file that is there or under a name of the program's own; what is
// withheld is a failed download whose name stays in the record.
struct RequestRow {
    const char* name;
    const char* request;
    // A row that is taken must send exactly the file it checks: the test compares the first entry,
    // and an empty map would have none.
    Files sent;          // what the board sends
    bool asLink;         // it arrives as a link instead
    Files there;         // in the current directory before
    const char* takenAs; // "" when withheld
    Units said;
};
void PrintTo(const RequestRow& row, std::ostream* os) {
    *os << row.name;
}
class RequestedNameTest : public MailKeptTest, public ::testing::WithParamInterface<RequestRow> {};

// Each row is one request and what the board answers. A request that was met leaves the record and
// the run completes; one that was withheld stays, counts as a failed transfer and makes the run
// incomplete.
TEST_P(RequestedNameTest, TakenOrKeptForTheNextCall) {
    const RequestRow& row = GetParam();
    // There is no mail packet in these rows, so the first download command already delivers the
    // batch.
    doorDownload = false;
    batch = row.sent;
    // The name is fixed, so a row with asLink has to ask for hard.txt.
    if (row.asLink) linksArrive.push_back("HARD.TXT");
    record("Alpha").field(10) = row.request;
    // The board has the file asked for, under the name it sends.
    boards.back().files.push_back({upperCase(row.request), "ON THE BOARD"});
    keep(row.there);
    const bool taken = *row.takenAs != '\0';
    EXPECT_EQ(runMail({"Alpha"}), taken ? exitCompleted : exitIncomplete);
    expectNothingLost();
    if (taken) {
        EXPECT_EQ(fake.files.content(row.takenAs), row.sent.begin()->second);
    }
    for (const std::string& line : row.said)
        EXPECT_TRUE(reported(line)) << line << "\n" << fake.files.content("REPORT.TXT");
    // What stays is the request as it was typed, in small letters, though the report shows it in
    // capitals.
    EXPECT_EQ(requestLeft(), taken ? "" : row.request);
    EXPECT_EQ(run.counters.failedTransfers, taken ? 0 : 1);
    // A file name that starts with a dash could be read as an option by a command run on it later,
    // so none may come in, asked for or not.
    for (const auto& [name, _] : fake.files.all())
        EXPECT_NE(name.front(), '-') << name;
}

// A requested name that belongs to the program comes in with .new added, where an unrequested one
// is refused. In never_sent the board sends something else: OTHER.ZIP is taken as a new file, but
// GONE.ZIP still counts as failed. A pattern is met by a name that fits it, as NODE0412.ZIP does
// for node*.zip.
INSTANTIATE_TEST_SUITE_P(
    Rows, RequestedNameTest,
    ::testing::Values(
        RequestRow{"plain_new_name",
                   "news.txt",
                   {{"NEWS.TXT", "N"}},
                   false,
                   {},
                   "NEWS.TXT",
                   {"Download of NEWS.TXT complete, 1 byte"}},
        RequestRow{"packet_of_another_board",
                   "other.qwk",
                   {{"OTHER.QWK", "Q"}},
                   false,
                   {},
                   "OTHER.QWK.new",
                   {"Download: OTHER.QWK is named like a file of the program's, kept as "
                    "OTHER.QWK.new",
                    "Download of OTHER.QWK complete, 1 byte"}},
        RequestRow{"session_file",
                   "NODELIST.SES",
                   {{"NODELIST.SES", "S"}},
                   false,
                   {},
                   "NODELIST.SES.new",
                   {"Download of NODELIST.SES complete, 1 byte"}},
        RequestRow{"settings",
                   "nrover.cfg",
                   {{"NROVER.CFG", "C"}},
                   false,
                   {},
                   "NROVER.CFG.new",
                   {"Download of NROVER.CFG complete, 1 byte"}},
        RequestRow{"capture_log",
                   "alp.0",
                   {{"ALP.0", "L"}},
                   false,
                   {},
                   "ALP.0.new",
                   {"Download of ALP.0 complete, 1 byte"}},
        RequestRow{"upgrade_list",
                   "upgrade",
                   {{"UPGRADE", "U"}},
                   false,
                   {},
                   "UPGRADE.new",
                   {"Download of UPGRADE complete, 1 byte"}},
        RequestRow{"file_that_is_there",
                   "old.txt",
                   {{"OLD.TXT", "O"}},
                   false,
                   {{"old.txt", "USER'S"}},
                   "OLD.TXT.new",
                   {"Download: OLD.TXT exists, kept as OLD.TXT.new"}},
        RequestRow{"both_names_taken",
                   "old.txt",
                   {{"OLD.TXT", "O"}},
                   false,
                   {{"OLD.TXT", "USER'S"}, {"OLD.TXT.new", "USER'S TOO"}},
                   "",
                   {"Download: OLD.TXT exists, not taken", "Download of OLD.TXT failed"}},
        RequestRow{"named_like_an_option",
                   "-rf",
                   {{"-rf", "R"}},
                   false,
                   {},
                   "",
                   {"Download: ignored unexpected file -rf", "Download of -RF failed"}},
        RequestRow{"a_link",
                   "hard.txt",
                   {},
                   true,
                   {},
                   "",
                   {"Download: ignored unexpected file HARD.TXT", "Download of HARD.TXT failed"}},
        RequestRow{"never_sent",
                   "gone.zip",
                   {{"OTHER.ZIP", "Z"}},
                   false,
                   {},
                   "",
                   {"Download of OTHER.ZIP complete, 1 byte", "Download of GONE.ZIP failed"}},
        RequestRow{"pattern",
                   "node*.zip",
                   {{"NODE0412.ZIP", "Z"}},
                   false,
                   {},
                   "NODE0412.ZIP",
                   {"Download of NODE0412.ZIP complete, 1 byte"}}),
    [](const ::testing::TestParamInfo<RequestRow>& info) { return std::string(info.param.name); });

// A program named by a relative path is found from the working directory
// while the download command runs in its private folder; the upload command
// runs in the working directory and is left as it is.
TEST_F(MailKeptTest, RelativeProgramPathsAreFoundFromTheWorkingDirectory) {
    // The download folder lies one level below the working directory, so ./down.sh has to become
    // ../down.sh there, with its arguments kept.
    run.settings.downloadCommand = "./down.sh -b";
    run.settings.uploadCommand = "./up.sh";
    record("Alpha").field(9) = "UD";
    keep({{"mail/ALP.REP", "R"}});
    std::vector<std::string> folders;
    // Replaces the action from SetUp, so packet, batch and uploadStatus play no part here. It
    // looks for down.sh inside the command because the path has been rewritten and no longer
    // equals the setting.
    fake.commands.action = [&](const std::string& command) {
        folders.push_back(fake.commands.directory);
        if (command.find("down.sh") != std::string::npos)
            fake.files.put(fake.commands.inFolder("ALP.QWK"), "Q");
        return 0;
    };
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    // With "UD" the replies go up before the packet comes down, so the upload is the first
    // command.
    EXPECT_EQ(fake.commands.commands, (Units{"./up.sh mail/ALP.REP", "../down.sh -b"}));
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "");
    // Tests for a prefix, since the end of the folder name is not fixed here; the upload above ran
    // with no folder of its own.
    EXPECT_EQ(folders[1].rfind(".nrover-download.", 0), 0u);
}

// The report ends with a table of what each board came to and, as its last
// line, the summary printed on standard output.
TEST_F(MailKeptTest, ReportEndsWithTheResultsAndTheSummary) {
    BoardRecord& alpha = record("Alpha");
    alpha.field(9) = "UD";
    alpha.field(10) = "news.txt";
    alpha.field(20) = "up.zip";
    batch = {{"NEWS.TXT", "news of the day"}};
    keep({{"mail/ALP.REP", "REPLIES"}, {"mail/ALP.QWK", "UNREAD"}, {"up.zip", "ZIP"}});
    // The three boards give one outcome each: Alpha is reached, Beta is busy until the limit of 2
    // is used up, and Gamma has no record.
    addSimBoard("Beta", "555-2222").alwaysBusy = true;
    run.settings.redialLimit = "2";
    EXPECT_EQ(runMail({"Alpha", "Beta", "Gamma"}), exitIncomplete);
    const std::string report = fake.files.content("REPORT.TXT");
    // Each column is as wide as its widest cell plus two blanks: "not in the directory" has 20
    // characters, so Call takes 22. The packet is listed under its filed name, ALP-1.QWK, because
    // ALP.QWK was still unread.
    const std::string table = std::string(74, '-') +
                              "\r\n"
                              "Board  Call                  Mail packet          "
                              "Replies sent      Files down  Files up\r\n"
                              "Alpha  reached               ALP-1.QWK, 10 bytes  "
                              "ALP.REP, 7 bytes           1         1\r\n"
                              "Beta   given up              -                    "
                              "-                          0         0\r\n"
                              "Gamma  not in the directory  -                    "
                              "-                          0         0\r\n" +
                              run.summary + "\r\n";
    // Stops the test if the report is too short; the unsigned subtraction below would otherwise
    // wrap round and make substr throw.
    ASSERT_GE(report.size(), table.size());
    EXPECT_EQ(report.substr(report.size() - table.size()), table) << report;
    EXPECT_EQ(run.summary, "nrover: TEST.SES completed: 3 boards, 1 connected, 1 given up "
                           "(ZOZEDED.SES), 1 not in bbsinfo.nr");
    // The lines about the mail are in the report where they happened.
    for (const char* line :
         {"Reply packet ALP.REP sent, 7 bytes", "Mail packet ALP.QWK received, 10 bytes",
          "Mail packet kept beside the unread one as ALP-1.QWK",
          "Download of NEWS.TXT complete, 15 bytes"})
        EXPECT_TRUE(reported(line)) << line;
}

// A batch of many files does not hold up Esc or a termination signal: the
// call ends within a few files, what was taken stays, the rest goes with the
// folder, and the names asked for are asked for again.
class BatchInterruptTest : public MailKeptTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BatchInterruptTest, ManyFilesStillServeKeysAndSignals) {
    const bool bySignal = GetParam();
    doorDownload = false;
    // Four digits from 1000 to 1999 give names of one length, whose order in the map is also their
    // number order.
    for (int i = 0; i < 1000; ++i)
        batch["F" + std::to_string(1000 + i) + ".TXT"] = "x";
    record("Alpha").field(10) = "news.txt";
    std::atomic<bool> stop{false};
    // The run keeps a pointer to this local, so it has to live until runMail() has returned.
    run.stopRequested = &stop;
    fake.screen.onNote = [&](std::string_view text) {
        // F1100.TXT is file 101 of the batch, so the stop comes in the middle, at the same point
        // for the key and the signal.
        if (text != "Download of F1100.TXT complete, 1 byte") return;
        if (bySignal)
            stop = true;
        else
            fake.keyboard.press("\x1b");
    };
    EXPECT_EQ(runMail({"Alpha"}), exitAborted);
    const std::vector<std::string> here = filesIn(".");
    // Counts the batch files by their shape: F, four digits and .TXT make nine characters.
    const auto taken = std::count_if(here.begin(), here.end(), [](const std::string& name) {
        return name.size() == 9 && name[0] == 'F';
    });
    EXPECT_GT(taken, 100);
    // With 101 files in when the stop is asked for, at most 68 more may follow before the batch
    // gives way.
    EXPECT_LT(taken, 100 + 70);
    EXPECT_TRUE(reported("Disconnecting Aborted"));
    EXPECT_EQ(requestLeft(), "news.txt");
    for (const auto& [name, _] : fake.files.all())
        EXPECT_NE(name.rfind(".nrover-download", 0), 0u) << name;
    // An aborted run leaves its s-i-p.ses in place.
    EXPECT_TRUE(fake.files.exists("s-i-p.ses"));
}

INSTANTIATE_TEST_SUITE_P(Stops, BatchInterruptTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "signal" : "esc");
                         });

// A download folder that cannot be removed is named in the report.
TEST_F(MailKeptTest, DownloadFolderLeftBehindIsReported) {
    record("Alpha").field(9) = "D";
    // The fault is tied to the download folder's name. The run must go on to its report and quote
    // the error text there, which names the entry that stood in the way.
    fake.faults.failNext(
        test::FileCall::folder, -1,
        ProgramError(errPathAccess, sitePrivateFolder, ".nrover-download.1/sub: permission denied"),
        ".nrover-download.1");
    runMail({"Alpha"});
    EXPECT_TRUE(reported("Download folder not removed: .nrover-download.1/sub: permission denied"));
}

} // namespace
} // namespace nrover
