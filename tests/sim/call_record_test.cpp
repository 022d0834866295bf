/*
 * Drives a CallRecord through one call and compares the transcript it leaves on disk. The board's
 * lists of units and posted messages grow across calls, so the record is told at construction how
 * many entries to skip, and each catchUp adds what is new since the last. Transfers are written as
 * they are reported, and end writes the closing line.
 */
#include "sim/call_record.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace nrover::sim {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process id in the name keeps parallel test processes out of each other's directory, and
// TearDown removes it even after a failed assertion.
class CallRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("nrover-record-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// The transcript holds only this call's part of the board's lists, kept up to
// date as it grows, with bytes a terminal would act on written out, then the
// transfers with what arrived, and the way the call ended.
TEST_F(CallRecordTest, WritesThisCallsPartOfTheBoardsLists) {
    // The backslash is escaped as well, so a typed "\x1B" cannot be mistaken for an escaped
    // control byte.
    std::vector<std::string> units{"from call 1", "", "JOHN DOE;SECRET",
                                   std::string("a\\b\x1b\xff", 5)};
    std::vector<PostedMessage> posted{{"Ann", "Old", {"old"}, "A", false}};
    // This is call 2, with one unit and one message already there: "from call 1" and "Old" are
    // passed over.
    CallRecord record(dir.string(), "Alpha", 2, 1, 1);
    record.catchUp(units, posted);
    // written as it goes, not only at the end
    EXPECT_EQ(readFile(dir / "Alpha-2.transcript"),
              "Alpha, call 2\n>\n> JOHN DOE;SECRET\n> a\\x5Cb\\x1B\\xFF\n");

    posted.push_back({"Sysop", "Hello", {"First line.", " "}, "B", true});
    units.push_back("S");
    record.catchUp(units, posted);
    fs::create_directories(record.receiveDir());
    // The 5 bytes reported for the received file come from what lies in receiveDir, since the
    // request carries empty content.
    std::ofstream(fs::path(record.receiveDir()) / "ALPHA.REP") << "12345";
    TransferOutcome received;
    received.status = 0;
    received.received = {"ALPHA.REP"};
    record.transfer({"Alpha", TransferKind::repPacket, {{"ALPHA.REP", ""}}}, received);
    TransferOutcome cut;
    cut.cutShort = true;
    record.transfer({"Alpha", TransferKind::qwkPacket, {{"ALPHA.QWK", "QWK"}}}, cut);
    TransferOutcome nothing;
    nothing.status = 1;
    record.transfer({"Alpha", TransferKind::fileUpload, {{"UP.ZIP", ""}}}, nothing);
    record.end("the caller hung up");
    // Nothing handed over after end reaches the transcript.
    record.catchUp({"after the end"}, {});

    EXPECT_EQ(readFile(dir / "Alpha-2.transcript"),
              "Alpha, call 2\n"
              ">\n"
              "> JOHN DOE;SECRET\n"
              "> a\\x5Cb\\x1B\\xFF\n"
              "> S\n"
              "posted: to Sysop | subject Hello | folder B | private\n"
              "  First line.\n"
              "   \n"
              "transfer: received ALPHA.REP (5 bytes): rz exit status 0\n"
              "transfer: sent ALPHA.QWK (3 bytes): the line was dropped in the middle\n"
              "transfer: nothing received (expected UP.ZIP): rz exit status 1\n"
              "ended: the caller hung up\n");
}

TEST(CallRecordName, KeepsOnlyPlainCharacters) {
    // The blank and the slash each become an underscore, and the call number follows a hyphen.
    EXPECT_EQ(CallRecord::fileName("Dark Star/2", 3), "Dark_Star_2-3");
    EXPECT_EQ(CallRecord::fileName("alpha-bbs_1", 10), "alpha-bbs_1-10");
}

} // namespace
} // namespace nrover::sim
