/*
 * Checks that a board directory text survives being loaded, used and saved. Small helpers build
 * the text, either in the exact layout that a save writes or as a user might type it. It goes into
 * a FakeFiles store, BbsDirectory::load turns it into records, and a test then reads or changes
 * those and often saves back to the same store to compare bytes. A load that can't go on throws
 * StartupError, whose text is compared word for word. Stores and directories are local to a test
 * or helper, so tests share no state and may run in any order.
 */
#include "session/bbs_directory.h"

#include "session/startup_error.h"
#include "support/fake_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover {
namespace {

using test::FakeFiles;

// Record "name" in the file layout, field n holding tag + n (field 1 the name).
std::string layoutRecord(const std::string& name, const std::string& tag = "v") {
    // The tag is left out of field 1, so two records can share a name and still differ:
    // layoutRecord("ALPHA", "second") starts with "ALPHA","second2","second3".
    auto q = [&](int n) { return "\"" + (n == 1 ? name : tag + std::to_string(n)) + "\""; };
    std::string text = q(1) + "," + q(2) + "," + q(3) + "," + q(4) + "\r\n";
    text += q(5) + "\r\n";
    text += q(6) + "," + q(7) + "\r\n";
    text += q(8) + "," + q(9) + "\r\n";
    for (int n = 10; n <= 19; ++n)
        text += q(n) + "\r\n";
    // Ten lines of three values hold fields 20 to 49. With 4 lines for fields 1 to 9, 10 for
    // fields 10 to 19 and 1 for fields 50 to 55, that makes 25 lines and 55 values.
    for (int n = 20; n <= 47; n += 3)
        text += q(n) + "," + q(n + 1) + "," + q(n + 2) + "\r\n";
    text += q(50) + "," + q(51) + "," + q(52) + "," + q(53) + "," + q(54) + "," + q(55) + "\r\n";
    return text;
}

// The same record the way a user might type it: one value per line, unquoted
// where it can be, with leading blanks and bare LF line ends.
std::string handWrittenRecord(const std::string& name, const std::string& tag = "v") {
    std::string text = name + "\n";
    // Even fields are quoted after one blank and odd ones are bare after two, so both ways of
    // writing a value follow leading blanks. Field 19 is written as two blanks and v19, yet must
    // read back as plain "v19".
    for (int n = 2; n <= boardFieldCount; ++n)
        text += (n % 2 ? "  " : " \"") + tag + std::to_string(n) + (n % 2 ? "\n" : "\"\n");
    return text;
}

// Turns CR LF line ends into lone CRs by dropping each LF, so that the third kind of line end can
// be tested beside CR LF and bare LF.
std::string bareCr(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\n') out += c;
    return out;
}

// Numbers the names from 1, so a record's place can be told from its name: records(maxBoards) ends
// with Board50. A count of 0 gives an empty text.
std::string records(int count, const std::string& prefix = "Board") {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += layoutRecord(prefix + std::to_string(i));
    return text;
}

// The store is gone once this returns, so it suits tests that look at the directory alone. Those
// that save and compare the file keep a FakeFiles of their own.
BbsDirectory loadFrom(const std::string& content) {
    FakeFiles files;
    files.put(directoryFileName, content);
    return BbsDirectory::load(files);
}

// Gives the error text, or "(loaded)" when nothing was thrown, so a table can compare both
// outcomes as strings. An exception of another type passes through and fails the test.
std::string loadFailure(const std::string& content) {
    try {
        loadFrom(content);
    } catch (const StartupError& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(BbsDirectory, LayoutIsTwentyFiveQuotedLinesPerRecord) {
    // Spelled out once in full, so that the layout helper above is checked too.
    std::string expected = "\"Alpha\",\"v2\",\"v3\",\"v4\"\r\n"
                           "\"v5\"\r\n"
                           "\"v6\",\"v7\"\r\n"
                           "\"v8\",\"v9\"\r\n";
    for (int n = 10; n <= 19; ++n)
        expected += "\"v" + std::to_string(n) + "\"\r\n";
    expected += "\"v20\",\"v21\",\"v22\"\r\n";
    for (int n = 23; n <= 47; n += 3)
        expected += "\"v" + std::to_string(n) + "\",\"v" + std::to_string(n + 1) + "\",\"v" +
                    std::to_string(n + 2) + "\"\r\n";
    expected += "\"v50\",\"v51\",\"v52\",\"v53\",\"v54\",\"v55\"\r\n";
    // Must hold before the rest means anything, because the other tests take layoutRecord as the
    // true layout.
    ASSERT_EQ(expected, layoutRecord("Alpha"));

    // The input is the hand-written form, so the serialize check below proves that blanks, bare
    // values and LF line ends are all brought to the one layout.
    const BbsDirectory dir = loadFrom(handWrittenRecord("Alpha"));
    ASSERT_EQ(dir.records().size(), 1u);
    const BoardRecord& r = dir.records()[0];
    EXPECT_EQ(r.name(), "Alpha");
    EXPECT_EQ(r.doorTasks(), "v9");
    // Downloads and uploads count from 1. Download i is field 9 + i, so download 10 is field 19.
    // Upload i starts at field 20 + 3 * (i - 1), so upload 10 covers fields 47 to 49 and its reply
    // is v49.
    EXPECT_EQ(r.download(10), "v19");
    EXPECT_EQ(r.upload(1).file, "v20");
    EXPECT_EQ(r.upload(10).reply, "v49");
    EXPECT_EQ(r.packetId(), "v55");
    EXPECT_EQ(dir.serialize(), expected);
}

TEST(BbsDirectory, FileInTheLayoutRewritesToItself) {
    // An empty file is valid and stays empty. The quoted name with leading blanks and a comma must
    // not be trimmed or split, and the 0xCD bytes must pass unchanged. The last case is exactly
    // full, with nothing left over as overflow.
    const std::vector<std::string> contents{
        "",
        layoutRecord("Alpha"),
        records(3) + layoutRecord("  Spaced, with comma", "\xCD"),
        records(maxBoards),
    };
    for (const auto& content : contents) {
        SCOPED_TRACE(content.substr(0, 40));
        FakeFiles files;
        files.put(directoryFileName, content);
        const BbsDirectory dir = BbsDirectory::load(files);
        dir.save(files);
        EXPECT_EQ(files.content(directoryFileName), content);
        EXPECT_EQ(dir.overflowRecords(), 0);
    }
}

TEST(BbsDirectory, ChangedFieldsReachTheRewrite) {
    FakeFiles files;
    files.put(directoryFileName, records(2));
    BbsDirectory dir = BbsDirectory::load(files);
    // The pointer leads into dir's own records, so changes made through it are what save writes.
    // The lower-case name also relies on find ignoring case.
    BoardRecord* board = dir.find("board2");
    ASSERT_NE(board, nullptr);
    board->setDoorTasks("UD");
    for (int i = 1; i <= downloadCount; ++i)
        board->clearDownload(i);
    board->setMessageFile("");
    dir.save(files);

    const BbsDirectory again = BbsDirectory::load(files);
    ASSERT_EQ(again.records().size(), 2u);
    // The untouched neighbour must come back equal too, since a value lost or added in one record
    // would shift the fields of the next.
    EXPECT_EQ(again.records()[0], dir.records()[0]);
    EXPECT_EQ(again.records()[1], *board);
    EXPECT_EQ(again.records()[1].download(1), "");
    EXPECT_EQ(again.records()[1].doorTasks(), "UD");
}

TEST(BbsDirectory, FindTakesTheFirstRecordWhoseNameMatchesIgnoringCase) {
    // The tags tell the two Alpha records apart, and the later one must stay hidden behind index
    // 1. The last name starts with byte 0x84, which is outside a-z: its other letters fold, but
    // 0x8E in its place is no match.
    BbsDirectory dir = loadFrom(layoutRecord("Beta") + layoutRecord("Alpha", "first") +
                                layoutRecord("ALPHA", "second") + layoutRecord("\x84rger"));
    const struct {
        const char* name;
        int index; // -1: none
    } cases[] = {
        {"Alpha", 1},
        {"ALPHA", 1},
        {"alpha", 1},
        {"beta", 0},
        // Nothing is trimmed and only a-z fold.
        {" Alpha", -1},
        {"Alpha ", -1},
        {"Alph", -1},
        {"\x8erger", -1},
        {"\x84RGER", 3},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRecord* found = dir.find(c.name);
        // Compares addresses, not contents: find must hand out the record inside the directory,
        // not a copy, and nullptr when there is none.
        EXPECT_EQ(found, c.index < 0 ? nullptr : &dir.records()[c.index]);
    }
}

TEST(BbsDirectory, FileEndingInsideARecordStopsStartUp) {
    std::string partial;
    // One value per line, so the text stops after 17 whole fields. Behind two full records that is
    // record 3, field 17 in the message.
    for (int n = 1; n <= 17; ++n)
        partial += "x" + std::to_string(n) + "\r\n";
    const struct {
        std::string content;
        const char* message;
    } cases[] = {
        {records(2) + partial, "bbsinfo.nr: record 3 ends after field 17 of 55"},
        // A stray empty line after the last record starts a record of its own.
        {records(1) + "\r\n", "bbsinfo.nr: record 2 ends after field 1 of 55"},
        {records(1) + "  ", "bbsinfo.nr: record 2 ends after field 1 of 55"},
        // Cut just before the last value.
        {layoutRecord("A").substr(0, layoutRecord("A").size() - std::string("\"v55\"\r\n").size()),
         "bbsinfo.nr: record 1 ends after field 54 of 55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(loadFailure(c.content), c.message);
    }

    // A missing file is an error, unlike an empty one, which loads as a directory without records.
    FakeFiles none;
    try {
        BbsDirectory::load(none);
        FAIL() << "loaded without a file";
    } catch (const StartupError& e) {
        EXPECT_STREQ(e.what(), "bbsinfo.nr: file not found");
    }
}

TEST(BbsDirectory, RecordsBeyondTheFiftiethAreKeptByteForByte) {
    // The second number counts whole records in the surplus text. An unfinished tail adds nothing
    // to it, so a lone line end gives 0, but its bytes are still kept.
    const struct {
        std::string extra;
        int complete;
    } cases[] = {
        {layoutRecord("Extra1"), 1},
        // Hand-written, with other line ends: kept as written, not relaid.
        {handWrittenRecord("Extra1") + layoutRecord("Extra2") + bareCr(layoutRecord("Extra3")), 3},
        // Cut short or followed by a stray line: kept anyway, with no error.
        {layoutRecord("Extra1") + "\"half\",\"a record\"\r\n", 1},
        {"\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.substr(0, 30));
        FakeFiles files;
        files.put(directoryFileName, records(maxBoards) + c.extra);
        const BbsDirectory dir = BbsDirectory::load(files);
        EXPECT_EQ(dir.records().size(), static_cast<std::size_t>(maxBoards));
        EXPECT_EQ(dir.records().back().name(), "Board50");
        // The surplus is held as raw text apart from the records, so save can put it back
        // unchanged after the fifty that it lays out anew.
        EXPECT_EQ(dir.overflow(), c.extra);
        EXPECT_EQ(dir.overflowRecords(), c.complete);
        dir.save(files);
        EXPECT_EQ(files.content(directoryFileName), records(maxBoards) + c.extra);
    }
}

// An empty name must not be taken for the end of the list: the record itself and Beta behind it
// have to be in the saved file.
TEST(BbsDirectory, NamelessRecordLosesNothingAfterIt) {
    FakeFiles files;
    const std::string content = layoutRecord("Alpha") + layoutRecord("") + layoutRecord("Beta");
    files.put(directoryFileName, content);
    const BbsDirectory dir = BbsDirectory::load(files);
    dir.save(files);
    EXPECT_EQ(files.content(directoryFileName), content);
}

TEST(BbsDirectory, EveryValueSurvivesTheRewrite) {
    // Values as a user may write them that the 25-line layout must carry
    // through any number of rewrites.
    const std::string fiftiethEndsWithComma = [] {
        std::string text = records(maxBoards);
        // Drops the final CR LF, so that the 50th record's last value is followed by a comma
        // instead of a line end. The fourth case below cuts that comma off again to use a bare LF.
        text.resize(text.size() - 2);
        return text + ",";
    }();
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"an unquoted value holding a double quote",
         "Joe's \"BBS\"," + layoutRecord("x").substr(layoutRecord("x").find(',') + 1)},
        {"a quoted value holding a line end", layoutRecord("Two\r\nlines")},
        {"after the 50th record's comma, an empty line",
         fiftiethEndsWithComma + "\n" + layoutRecord("Extra")},
        {"after the 50th record's bare LF, an empty line",
         fiftiethEndsWithComma.substr(0, fiftiethEndsWithComma.size() - 1) + "\n\n" +
             layoutRecord("Extra")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFiles files;
        files.put(directoryFileName, c.content);
        const BbsDirectory first = BbsDirectory::load(files);
        first.save(files);
        const std::string once = files.content(directoryFileName);
        const BbsDirectory second = BbsDirectory::load(files);
        // The first save may change the user's text, for it quotes the bare name, so the input is
        // no yardstick. Instead the second load must equal the first and the second save must
        // repeat the first byte for byte.
        EXPECT_EQ(second.records(), first.records());
        EXPECT_EQ(second.overflowRecords(), first.overflowRecords());
        second.save(files);
        EXPECT_EQ(files.content(directoryFileName), once);
    }
}

TEST(BbsDirectory, PacketIdMustBeAPlainFileName) {
    // The packet ID names the board's logs and packets: a folder part would
    // put them anywhere. The directory still loads (and is rewritten whole):
    // only a run that calls the board refuses it, with this message.
    auto withPacketId = [](const std::string& id) {
        std::string text = layoutRecord("Alpha");
        // The value is replaced before the other record is put in front. Searching the joined text
        // would find the "v55" of record 1 and change the wrong board.
        text.replace(text.find("\"v55\""), 5, "\"" + id + "\"");
        return records(1) + text;
    };
    const struct {
        std::string id;
        std::string message;
    } cases[] = {
        {"../../tmp/x",
         "bbsinfo.nr: record 2 (Alpha) field 55 (packetId) is \"../../tmp/x\": has a folder part; "
         "it must be a plain file name"},
        {"/etc/x",
         "bbsinfo.nr: record 2 (Alpha) field 55 (packetId) is \"/etc/x\": has a folder part; "
         "it must be a plain file name"},
        {"MAIL/",
         "bbsinfo.nr: record 2 (Alpha) field 55 (packetId) is \"MAIL/\": has a folder part; "
         "it must be a plain file name"},
        {std::string("A\0B", 3),
         "bbsinfo.nr: record 2 (Alpha) field 55 (packetId) is \"A\\0B\": holds a NUL "
         "byte; it must be a plain file name"},
        {"", ""}, // its logs are ".0" to ".9"
        {"..", ""},
        {"ALPHA.X", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Load accepts even the bad IDs; packetIdProblem reports them separately, with an empty
        // string for no problem. Its second argument is the record number counted from 1, hence 2
        // for index 1.
        EXPECT_EQ(loadFailure(withPacketId(c.id)), "(loaded)");
        FakeFiles files;
        files.put(directoryFileName, withPacketId(c.id));
        const BbsDirectory dir = BbsDirectory::load(files);
        ASSERT_EQ(dir.records().size(), 2u);
        EXPECT_EQ(packetIdProblem(dir.records()[1], 2), c.message);
    }
}

// The rewrite quotes every value, so a file that is nearly at the reader's
// limit can come back over it; one whose rewrite no run could read again is
// refused before anything is dialled, and one whose rewrite fits loads.
TEST(BbsDirectory, RewriteThatCouldNotBeReadBackIsRefusedAtLoad) {
    FakeFiles files;
    // Each comma ends an empty value of one byte in the file, which takes at least three once
    // quoted. The text is within the read limit but its rewrite is not.
    files.put("bbsinfo.nr", std::string(maxReadSize, ','));
    try {
        BbsDirectory::load(files);
        // Records the failure without leaving the test, as FAIL would, so the half that must load
        // is still run.
        ADD_FAILURE() << "loaded";
    } catch (const StartupError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "bbsinfo.nr: rewritten with every value quoted, it would be larger than 16 MB, "
                  "which no run reads; make it smaller");
    }

    // Only the first fifty records grow. Their 2750 values gain two quotes each, 5500 bytes, and
    // 1250 line ends take one byte more than the comma they replace. That is 6750 in all, well
    // within the 20000 left free.
    files.put("bbsinfo.nr", std::string(maxReadSize - 20000, ','));
    const BbsDirectory fits = BbsDirectory::load(files);
    EXPECT_LE(fits.serialize().size(), maxReadSize);
}

TEST(BbsDirectory, ValuesLongerThan255AreUsedCutAndRewrittenWhole) {
    const std::string longPlain(300, 'p');
    // The comma is the 251st character, inside the part that is used: the cut to 255 leaves 250
    // q's and ", and". A reader that split at the comma would fail here.
    const std::string longQuoted = std::string(250, 'q') + ", and more after the comma";
    std::string text = layoutRecord("Alpha");
    // The search text includes both quotes, so "v5" can't match the start of "v50", and the
    // lengths 4 and 5 count the quotes as well.
    text.replace(text.find("\"v6\""), 4, longPlain);                // read unquoted
    text.replace(text.find("\"v5\""), 4, "\"" + longQuoted + "\""); // quoted, with a comma
    text.replace(text.find("\"v10\""), 5, "\"" + std::string(260, 'd') + "\"");
    FakeFiles files;
    files.put(directoryFileName, text);
    BbsDirectory dir = BbsDirectory::load(files);
    // A reference into dir, so that clearing the download below changes what save writes.
    BoardRecord& alpha = dir.records()[0];
    EXPECT_EQ(alpha.readArguments(), longPlain.substr(0, 255));
    EXPECT_EQ(alpha.bulletins(), longQuoted.substr(0, 255));

    // A field the session changed is written as it now is.
    alpha.clearDownload(1);
    dir.save(files);
    std::string expected = layoutRecord("Alpha");
    // The bare value comes back quoted and at its full 300 characters, though readArguments gave
    // 255. The cleared download had 260, and must come out empty rather than as its old long text.
    expected.replace(expected.find("\"v6\""), 4, "\"" + longPlain + "\"");
    expected.replace(expected.find("\"v5\""), 4, "\"" + longQuoted + "\"");
    expected.replace(expected.find("\"v10\""), 5, "\"\"");
    EXPECT_EQ(files.content(directoryFileName), expected);
    // And it reads back the same as the first time.
    EXPECT_EQ(BbsDirectory::load(files).records()[0].readArguments(), alpha.readArguments());
}

} // namespace
} // namespace nrover
