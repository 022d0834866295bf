// nrover(5) lists every value of nrover.cfg and every named field of a board
// record with the number and the name the program's messages use for it, and
// its examples are files the program reads as the page says.
#include "check/field_names.h"
#include "session/bbs_directory.h"
#include "session/dialect_file.h"
#include "session/session_table.h"
#include "session/settings.h"
#include "support/fake_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace nrover {
namespace {

std::string manualPage() {
    std::ifstream in(std::string(NROVER_SOURCE_DIR) + "/man/nrover.5");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "value 13 (comPort)" -> "comPort"
std::string nameIn(const std::string& label) {
    const auto open = label.find('(');
    return label.substr(open + 1, label.size() - open - 2);
}

TEST(Manual, ListsEveryValueAndFieldByNumberAndName) {
    const std::string page = manualPage();
    ASSERT_FALSE(page.empty());
    for (int n = 1; n <= 16; ++n) {
        const std::string entry = ".It " + std::to_string(n) + " Va " + nameIn(settingLabel(n));
        EXPECT_NE(page.find(entry + "\n"), std::string::npos) << entry;
    }
    // Fields 10 to 49 are listed as the two groups they form.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 50, 51, 52, 53, 54, 55}) {
        const std::string entry = ".It " + std::to_string(n) + " Va " + nameIn(fieldLabel(n));
        EXPECT_NE(page.find(entry + "\n"), std::string::npos) << entry;
    }
    EXPECT_NE(page.find(".It 10 to 19 Va downloads\n"), std::string::npos);
    EXPECT_NE(page.find(".It 20 to 49 Va uploads\n"), std::string::npos);
}

// The examples of nrover(5), as a reader types them in: each literal block
// with its escapes undone. The nrover.cfg example shows an empty value as ""
// (a pager squeezes empty lines together), and each example is read by the
// program's own loader as the page says.
std::string literalBlockAfter(const std::string& page, const std::string& lead) {
    const std::size_t at = page.find(lead);
    if (at == std::string::npos) return {};
    const std::string open = ".Bd -literal -offset indent\n";
    const std::size_t start = page.find(open, at) + open.size();
    const std::size_t end = page.find(".Ed\n", start);
    std::string block;
    for (std::size_t i = start; i < end; ++i) {
        if (page[i] == '\\' && i + 1 < end && (page[i + 1] == '-' || page[i + 1] == '&')) {
            if (page[++i] == '-') block += '-';
            continue;
        }
        block += page[i] == '\n' ? std::string("\r\n") : std::string(1, page[i]);
    }
    return block;
}

TEST(Manual, ExamplesReadBackAsThePageSays) {
    const std::string page = manualPage();
    const std::string cfg = literalBlockAfter(page, ".Pa nrover.cfg\nfor a telnet board");
    ASSERT_FALSE(cfg.empty());
    EXPECT_EQ(cfg.find("\r\n\r\n"), std::string::npos) << "an empty value shown as an empty line";
    test::FakeFiles files;
    files.put(settingsFileName, cfg);
    const Settings settings = loadSettings(files);
    EXPECT_EQ(settings.userName, "JOHN DOE");
    EXPECT_EQ(settings.downloadCommand, "rz -b");
    EXPECT_EQ(settings.dialPrefix, "ATDT");
    EXPECT_EQ(settings.sessionReportFile, "report.txt");
    EXPECT_EQ(settings.comPort, "1");
    EXPECT_EQ(settings.packetDirectory, "qwk");

    files.put(directoryFileName, literalBlockAfter(page, "A record of\n.Pa bbsinfo.nr"));
    const BbsDirectory directory = BbsDirectory::load(files);
    ASSERT_EQ(directory.records().size(), 1u);
    const BoardRecord& board = directory.records()[0];
    EXPECT_EQ(board.name(), "Example");
    EXPECT_EQ(board.phone(), "bbs.example.org:23");
    EXPECT_EQ(board.password(), "CHANGE-ME");
    EXPECT_EQ(board.doorTasks(), "DU");
    EXPECT_EQ(board.packetId(), "EXAMPLE");

    files.put("MAIL.SES", literalBlockAfter(page, "A session file:"));
    const SessionTable table = SessionTable::load(files, "MAIL.SES");
    EXPECT_EQ(table.numbersToCall(), 2);
    EXPECT_EQ(table.entry(2).boardName, "Second, with a comma");
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// nrover(5) shows the built-in dialect as the program writes it out, so that
// a user who starts from the page starts from what the program does.
TEST(Manual, ShowsTheBuiltInDialectAsWrittenOut) {
    const std::string page = manualPage();
    const std::size_t section = page.find(".Ss The built-in dialect\n");
    ASSERT_NE(section, std::string::npos);
    const std::string open = ".Bd -literal -offset indent\n";
    const std::size_t start = page.find(open, section);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = page.find(".Ed\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(page.substr(start + open.size(), end - start - open.size()),
              writeDialect(builtInDialect()));
}

} // namespace
} // namespace nrover
