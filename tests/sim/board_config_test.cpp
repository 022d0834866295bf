/*
 * Feeds config text to the board parser and checks the BoardConfig values that come back, in the
 * order the boards stand in the text. A name line opens a board and the key lines after it fill
 * that board, so a key ahead of the first name is refused. parseBoardConfigs has only text and
 * rejects qwk_file, while loadBoardConfigs takes a path and can follow such keys to files on disk.
 * Bad input surfaces as std::invalid_argument with the line number in its message.
 */
#include "sim/board_config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace nrover::sim {
namespace {

TEST(BoardConfigFile, ReadsBoardsAndTheirLists) {
    auto boards = parseBoardConfigs(R"(
# two boards
name = Alpha
phone = 555-1234
USER = John Smith
password = SECRET
busy = 2
hot_keys = yes
welcome = First line
welcome = Second line
login_pause_ms = 2500
press_enter = Press [ENTER] to go on
date_prompt = MM-DD-YYYY
bulletin = 3 | Meeting | Pizza at eight. | Bring diskettes.
file = A.ZIP | some bytes
file = B.ZIP
drop_at = qwk-transfer 2
noise = 0.25 9
refuse_password = 2
extra_send = mail/OTHER.REP | planted
send_rate = 110

name = Beta
phone = bbs.example.org:23
refuse_password = y
)");
    ASSERT_EQ(boards.size(), 2u);
    const BoardConfig& a = boards[0];
    EXPECT_EQ(a.name, "Alpha");
    EXPECT_EQ(a.userName, "John Smith");
    EXPECT_EQ(a.busyCount, 2);
    EXPECT_TRUE(a.hotKeys);
    EXPECT_EQ(a.welcomeLines, (std::vector<std::string>{"First line", "Second line"}));
    EXPECT_EQ(a.loginPauseMs, 2500);
    EXPECT_EQ(a.pressEnterPrompts, std::vector<std::string>{"Press [ENTER] to go on"});
    EXPECT_EQ(a.dateForm, "MM-DD-YYYY");
    // A board's own bulletins and files replace the samples.
    ASSERT_EQ(a.bulletins.size(), 1u);
    EXPECT_EQ(a.bulletins[0].id, "3");
    EXPECT_EQ(a.bulletins[0].lines,
              (std::vector<std::string>{"Pizza at eight.", "Bring diskettes."}));
    ASSERT_EQ(a.files.size(), 2u);
    EXPECT_EQ(a.files[0].content, "some bytes");
    EXPECT_EQ(a.files[1].content, "");
    // One value carries both parts: in "qwk-transfer 2" the stage name comes first and the visit
    // second. The noise line is split the same way, rate 0.25 and then seed 9.
    EXPECT_EQ(a.dropAt, DropStage::qwkTransfer);
    EXPECT_EQ(a.dropOnVisit, 2);
    EXPECT_DOUBLE_EQ(a.noiseRate, 0.25);
    EXPECT_EQ(a.noiseSeed, 9u);
    // refuse_password fills one of two fields: the number 2 becomes a count and leaves the flag
    // false, while Beta's "y" sets the flag.
    EXPECT_EQ(a.refusePasswordTimes, 2);
    EXPECT_FALSE(a.refusePassword);
    ASSERT_EQ(a.extraSends.size(), 1u);
    EXPECT_EQ(a.extraSends[0].name, "mail/OTHER.REP");
    EXPECT_EQ(a.extraSends[0].content, "planted");
    EXPECT_EQ(a.sendRate, 110);

    const BoardConfig& b = boards[1];
    EXPECT_EQ(b.phone, "bbs.example.org:23");
    EXPECT_TRUE(b.refusePassword);
    // Beta lists no bulletins, so it keeps the samples, and its packet id falls back to the name
    // in upper case.
    EXPECT_EQ(b.bulletins.size(), sampleBulletins().size());
    EXPECT_EQ(b.effectivePacketId(), "BETA");
}

TEST(BoardConfigFile, ErrorsNameTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"phone = 1\n", "line 1: \"phone\" before the first name"},
        {"name = A\nbusy = lots\n", "line 2: not a number: lots"},
        {"name = A\n\nspeed\n", "line 3: expected key = value"},
        {"name = A\ncolour = blue\n", "line 2: unknown key: colour"},
        {"name = A\ndrop_at = lunch\n", "line 2: no such stage: lunch"},
        {"name = A\nnoise = 2\n", "line 2: not a rate from 0 to 1: 2"},
        {"name = A\nhot_keys = maybe\n", "line 2: not a yes/no value: maybe"},
        {"name = A\nqwk_file = a.qwk\n", "line 2: no files can be read here: a.qwk"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            parseBoardConfigs(text);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Binary contents come from files beside the config, byte for byte; a file
// that cannot be read is an error of its line.
TEST(BoardConfigFile, ContentsFromFiles) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("nrover-boardcfg-" + std::to_string(::getpid()));
    fs::create_directories(dir / "files");
    // The explicit length 10 is needed because the packet holds NUL bytes; built from the literal
    // alone, the string would end after "QWK".
    const std::string packet("QWK\0\xFF\xFF\r\0\r\n", 10);
    // Each stream is a temporary that closes at the end of its statement, so the contents are
    // written out before the config is loaded.
    std::ofstream(dir / "files" / "alpha.qwk", std::ios::binary) << packet;
    std::ofstream(dir / "tool.zip", std::ios::binary) << "zip";
    std::ofstream(dir / "boards.conf") << "name = Alpha\nqwk_file = files/alpha.qwk\n"
                                          "file_path = TOOL.ZIP | tool.zip\n"
                                          "file_path = ABS.ZIP | "
                                       << (dir / "tool.zip").string() << "\n";
    auto boards = loadBoardConfigs((dir / "boards.conf").string());
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_TRUE(boards[0].qwkContent == packet);
    ASSERT_EQ(boards[0].files.size(), 2u);
    EXPECT_EQ(boards[0].files[0].name, "TOOL.ZIP");
    EXPECT_EQ(boards[0].files[0].content, "zip");
    EXPECT_EQ(boards[0].files[1].content, "zip");

    std::ofstream(dir / "bad.conf") << "name = Alpha\nfile_path = GONE.ZIP | gone.zip\n";
    try {
        loadBoardConfigs((dir / "bad.conf").string());
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("line 2: cannot read"), std::string::npos) << e.what();
    }
    fs::remove_all(dir);
}

TEST(BoardConfigFile, EveryStageNameReadsBack) {
    // Relies on the enumerators running without gaps from never to downloadTransfer; one declared
    // after downloadTransfer would not be visited.
    for (int i = static_cast<int>(DropStage::never);
         i <= static_cast<int>(DropStage::downloadTransfer); ++i) {
        auto stage = static_cast<DropStage>(i);
        SCOPED_TRACE(dropStageName(stage));
        EXPECT_EQ(dropStageFromName(dropStageName(stage)), stage);
    }
}

} // namespace
} // namespace nrover::sim
