/*
 * Checks which files from a board's transfer reach the user's current directory, and under what
 * names. The fixture fills in a run and one board record, since the names to refuse are drawn from
 * both. The tests go from single verdicts of judgeBatchEntry to a whole DownloadFolder: files are
 * put into it, takeBatch or findPacket is called, and the files and screen notes left are
 * compared. A last test covers how a received name is shown.
 */
#include "tasks/download_filter.h"
#include "tasks/download_folder.h"

#include "support/run_fixture.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

using Kind = FolderEntry::Kind;
using Verdict = DownloadVerdict;

class DownloadFilterTest : public test::RunFixture {
protected:
    // The names ownFileNames works from: the leading ./ of the report file must not count, as
    // report.txt is expected to be refused, and field 55 supplies the ALP of the refused ALP.0 and
    // alp.9.
    DownloadFilterTest() {
        run.settings.sessionReportFile = "./REPORT.TXT";
        BoardRecord& alpha = addBoard("Alpha");
        alpha.field(55) = "ALP";
        alpha.field(7) = "alpha.msg";
        alpha.field(20) = "up.zip";
        run.board = &run.directory.records().back();
    }
    // What the user keeps in the current directory before the download.
    void keepUsersFiles() {
        // tools.zip leaves TOOLS.ZIP.new free, while OLD.TXT is there together with OLD.TXT.new,
        // so one arrival can be set aside and the other has no name left.
        for (const char* name :
             {"nrover.cfg", "bbsinfo.nr", "t.ses", "tools.zip", "OLD.TXT", "OLD.TXT.new"})
            fake.files.put(name, std::string("user's ") + name);
    }
    // The names a batch takes, as they now stand.
    static std::vector<std::string> takeAll(DownloadFolder& folder,
                                            const std::vector<std::string>& requested = {}) {
        std::vector<std::string> placed;
        folder.takeBatch(requested, [&](const TakenFile& file) { placed.push_back(file.placed); });
        return placed;
    }
    // The folder as a board's transfer left it.
    void fill(DownloadFolder& folder, std::initializer_list<const char*> files) {
        // The text differs from that of keepUsersFiles(), so a user's file that was overwritten
        // shows in its content.
        for (const char* name : files)
            fake.files.put(folder.path(name), std::string("board's ") + name);
    }
};

// Which entries of a batch may come in: plain names of regular files that
// are none of the program's own files, in any letter case.
TEST_F(DownloadFilterTest, JudgesEachEntryOfABatch) {
    const std::vector<std::string> own = ownFileNames(run);
    // OTHER.REP and other.qwk are refused although no board here has that name, so the ending is
    // enough. One digit after the board's ALP makes a log name: alp.9 is refused, alp.10 is taken.
    const struct {
        const char* name;
        Kind kind;
        Verdict verdict;
    } cases[] = {
        {"NEWS.TXT", Kind::regularFile, Verdict::take},
        {"alp.10", Kind::regularFile, Verdict::take}, // not a log generation
        {"TOOLS.ZIP.new", Kind::regularFile, Verdict::take},
        {".profile", Kind::regularFile, Verdict::notPlain},
        {"mail/OTHER.TXT", Kind::regularFile, Verdict::notPlain},
        {"", Kind::regularFile, Verdict::notPlain},
        {"*.TXT", Kind::regularFile, Verdict::notPlain},
        {"A?", Kind::regularFile, Verdict::notPlain},
        {"two\r\nlines", Kind::regularFile, Verdict::notPlain},
        {"del\x7f", Kind::regularFile, Verdict::notPlain},
        {"mail", Kind::folder, Verdict::notRegular},
        {"link", Kind::other, Verdict::notRegular},
        {"NROVER.CFG", Kind::regularFile, Verdict::ownFile},
        {"BBSINFO.NR", Kind::regularFile, Verdict::ownFile},
        {"T.SES", Kind::regularFile, Verdict::ownFile},
        {"s-i-p.ses", Kind::regularFile, Verdict::ownFile},
        {"zozeded.ses", Kind::regularFile, Verdict::ownFile},
        {"report.txt", Kind::regularFile, Verdict::ownFile},
        {"LOG", Kind::regularFile, Verdict::ownFile},
        {"ALP.0", Kind::regularFile, Verdict::ownFile},
        {"alp.9", Kind::regularFile, Verdict::ownFile},
        {"OTHER.REP", Kind::regularFile, Verdict::ownFile},
        {"other.qwk", Kind::regularFile, Verdict::ownFile},
        {"ALPHA.MSG", Kind::regularFile, Verdict::ownFile},
        {"UP.ZIP", Kind::regularFile, Verdict::ownFile},
        {"UPGRADE", Kind::regularFile, Verdict::ownFile},
        {"upnote", Kind::regularFile, Verdict::ownFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeBatchEntry({c.name, c.kind}, own), c.verdict);
    }
}

// A batch takes the new files, keeps a file whose name is taken aside, and
// leaves out (and names) the rest; the user's files stay as they were and
// the folder goes.
TEST_F(DownloadFilterTest, BatchTakesOnlyNewPlainFiles) {
    keepUsersFiles();
    const auto before = fake.files.all();
    // Copied out because the folder object is gone when the name is looked up again below; the
    // inner block ends its life, and the directory must go with it.
    std::string folderName;
    {
        DownloadFolder folder(run);
        folderName = folder.name();
        fill(folder,
             {"NEWS.TXT", "TOOLS.ZIP", "OLD.TXT", "NROVER.CFG", "T.SES", ".hidden", "sub/x"});
        // The batch judges sub as one entry and refuses it as a folder; sub/x inside it gets no
        // note of its own.
        fake.files.makeDirectory(folder.path("sub"));
        fake.files.putLink(folder.path("link"));
        EXPECT_EQ(takeAll(folder), (std::vector<std::string>{"NEWS.TXT", "TOOLS.ZIP.new"}));
    }
    for (const auto& [name, content] : before)
        EXPECT_EQ(fake.files.content(name), content) << name;
    EXPECT_EQ(fake.files.content("NEWS.TXT"), "board's NEWS.TXT");
    EXPECT_EQ(fake.files.content("TOOLS.ZIP.new"), "board's TOOLS.ZIP");
    EXPECT_EQ(fake.files.all().size(), before.size() + 2);
    EXPECT_FALSE(fake.files.hasDirectory(folderName));
    // The whole list is compared, so the order counts: entries come in byte order, capitals before
    // small letters, which puts link and sub last. NEWS.TXT needs no note.
    EXPECT_EQ(fake.screen.notes,
              (std::vector<std::string>{"Download: ignored unexpected file .hidden",
                                        "Download: ignored unexpected file NROVER.CFG",
                                        "Download: OLD.TXT exists, not taken",
                                        "Download: ignored unexpected file T.SES",
                                        "Download: TOOLS.ZIP exists, kept as TOOLS.ZIP.new",
                                        "Download: ignored unexpected file link",
                                        "Download: ignored unexpected file sub"}));
}

// The door takes its packet in whatever case it came, once, and nothing else.
TEST_F(DownloadFilterTest, DoorFindsItsPacketByCase) {
    const struct {
        std::vector<const char*> files;
        bool linkNamedPacket;
        std::string found;
        std::size_t leftOut;
    } cases[] = {
        {{"ALP.QWK"}, false, "ALP.QWK", 0},
        {{"alp.qwk", "NEWS.TXT", "ALP.REP"}, false, "alp.qwk", 2},
        {{"ALP.QWK", "alp.qwk"}, false, "ALP.QWK", 1},
        {{"ALPQWK", "XALP.QWK", "ALP.QWK.1"}, false, "", 3},
        {{}, true, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found + "/" + std::to_string(c.files.size()));
        // Notes pile up on the fixture's screen from case to case, while leftOut counts those of
        // one case.
        fake.screen.notes.clear();
        DownloadFolder folder(run);
        for (const char* name : c.files)
            fake.files.put(folder.path(name), "QWK");
        if (c.linkNamedPacket) fake.files.putLink(folder.path("ALP.QWK"));
        EXPECT_EQ(folder.findPacket("ALP.QWK"), c.found);
        EXPECT_EQ(fake.screen.notes.size(), c.leftOut);
    }
}

// Each control character becomes one question mark, while the printable [2J after the escape
// stays. A name of 100 characters is cut to 64 with three dots added, so 67 are shown.
TEST(DownloadFilter, NamesAreShownWithoutControlCharactersAndCut) {
    EXPECT_EQ(shownName("a\rb\nc\x1b[2J"), "a?b?c?[2J");
    EXPECT_EQ(shownName(std::string(100, 'x')), std::string(64, 'x') + "...");
}

} // namespace
} // namespace nrover
