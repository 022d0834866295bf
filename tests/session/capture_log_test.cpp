#include "session/capture_log.h"

#include "platform/posix_files.h"
#include "platform/scratch_dir.h"
#include "support/fake_clock.h"
#include "support/fake_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace nrover {
namespace {

using test::FakeClock;
using test::FakeFiles;

TEST(CaptureLog, HeaderFramesTheConnectTimeInDoubleRules) {
    FakeFiles files;
    files.put("log", "previous board");
    FakeClock clock;
    CaptureLog log(files, clock);
    log.open();
    log.writeHeader(" 2:05:09 pm", "12-22-2026");
    log.writeLine("WELCOME TO ALPHA");
    log.close();
    const std::string rule(79, '\xCD');
    EXPECT_EQ(files.content(captureFileName), rule +
                                                  "\r\nConnected at: 2:05:09 pm on 12-22-2026\r\n" +
                                                  rule + "\r\nWELCOME TO ALPHA\r\n");
    EXPECT_EQ(files.openFiles(), 0);
}

TEST(CaptureLog, RenumberingShiftsGenerationsAndDropsTheOldest) {
    const struct {
        const char* what;
        std::set<int> before;
    } cases[] = {
        {"first call", {}},
        {"all ten present", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"gaps move with their neighbours", {0, 2, 5}},
        {"only the oldest", {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFiles files;
        files.put("OTHER.0", "another board");
        for (int g : c.before)
            files.put("ALPHA." + std::to_string(g), "call " + std::to_string(g));
        files.put(captureFileName, "this call");

        FakeClock clock;
        CaptureLog(files, clock).renumberAs("ALPHA");

        std::map<std::string, std::string> expected{{"OTHER.0", "another board"},
                                                    {"ALPHA.0", "this call"}};
        for (int g : c.before)
            if (g < 9) expected["ALPHA." + std::to_string(g + 1)] = "call " + std::to_string(g);
        std::map<std::string, std::string> got;
        for (const auto& [name, content] : files.all())
            got[name] = content;
        EXPECT_EQ(got, expected);
    }
}

TEST(CaptureLog, EmptyPacketIdKeepsTenDotGenerationsOnTheRealFileService) {
    // A board with no packet ID keeps ".0" to ".9": names that begin with a
    // dot must be found, or the second call's rename fails on ".0".
    test::ScratchDir dir;
    PosixFiles files;
    FakeClock clock;
    CaptureLog log(files, clock);
    for (int call = 1; call <= 11; ++call) {
        SCOPED_TRACE(call);
        log.open();
        log.writeLine("call " + std::to_string(call));
        log.close();
        ASSERT_NO_THROW(log.renumberAs(""));
    }
    std::map<std::string, std::string> expected;
    for (int g = 0; g <= 9; ++g)
        expected["." + std::to_string(g)] = "call " + std::to_string(11 - g) + "\r\n";
    std::map<std::string, std::string> got;
    for (const auto& e : std::filesystem::directory_iterator("."))
        got[e.path().filename().string()] = test::ScratchDir::content(e.path().string());
    EXPECT_EQ(got, expected);
}

// The log stops at its limit with one line that says so, on a line of its own,
// whether the limit falls inside a line or right after one; later writes add
// nothing.
TEST(CaptureLog, CutAtItsLimitWithOneLastLine) {
    const std::string last = CaptureLog::cutLine() + "\r\n";
    const std::uint64_t room = captureLimit - 2 - CaptureLog::cutLine().size() - 2;
    struct Case {
        const char* what;
        bool endLineAtLimit;
    };
    for (const Case c : {Case{"inside a line", false}, Case{"after a line end", true}}) {
        SCOPED_TRACE(c.what);
        FakeFiles files;
        FakeClock clock;
        CaptureLog log(files, clock);
        log.open();
        const std::string part(1 << 20, 'x');
        if (c.endLineAtLimit) {
            log.writeLine(std::string(room - 2, 'y'));
        } else {
            for (std::uint64_t sent = 0; sent <= captureLimit; sent += part.size())
                log.writePart(part);
        }
        log.writeLine("after the limit");
        log.writePart(part);
        log.close();
        const std::string& got = files.content(captureFileName);
        const std::string lineEndFirst = c.endLineAtLimit ? "" : "\r\n";
        EXPECT_EQ(got.size(), room + lineEndFirst.size() + last.size());
        EXPECT_EQ(got.substr(room), lineEndFirst + last);
        EXPECT_EQ(got.find("after"), std::string::npos);
    }
}

// "LOG" is made afresh: a link of that name is replaced, never written through.
TEST(CaptureLog, NeverWritesThroughALink) {
    test::ScratchDir dir;
    PosixFiles files;
    std::ofstream("victim") << "keep me";
    std::filesystem::create_symlink("victim", "LOG");
    FakeClock clock;
    CaptureLog log(files, clock);
    log.open();
    log.writeLine("board text");
    log.close();
    EXPECT_EQ(files.readAll("victim"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink("LOG"));
    EXPECT_EQ(files.readAll("LOG"), "board text\r\n");

    std::filesystem::remove("LOG");
    std::filesystem::create_symlink("planted", "LOG"); // a link to nothing yet
    log.open();
    log.close();
    EXPECT_FALSE(std::filesystem::exists("planted"));
    EXPECT_TRUE(std::filesystem::is_regular_file("LOG"));
}

// What is written waits in the buffer until the first byte not on disk has
// waited flushDelayMs, the buffer is full, or the log is flushed or closed.
TEST(CaptureLog, BufferGoesToDiskByItsDeadline) {
    FakeFiles files;
    FakeClock clock;
    CaptureLog log(files, clock);
    log.open();
    EXPECT_EQ(log.flushDeadline(), -1);
    clock.advance(1000);
    log.writeLine("one");
    clock.advance(60);
    log.writeLine("two"); // the deadline stays that of the first byte
    EXPECT_EQ(log.flushDeadline(), 1000 + flushDelayMs);
    clock.advance(flushDelayMs - 61);
    log.flushIfDue();
    EXPECT_EQ(files.content(captureFileName), "");
    clock.advance(1);
    log.flushIfDue();
    EXPECT_EQ(files.content(captureFileName), "one\r\ntwo\r\n");
    EXPECT_EQ(log.flushDeadline(), -1);

    log.writePart("three");
    EXPECT_EQ(log.flushDeadline(), clock.monotonicMs() + flushDelayMs);
    log.flush();
    EXPECT_EQ(files.content(captureFileName), "one\r\ntwo\r\nthree");
    EXPECT_EQ(log.flushDeadline(), -1);

    // Filled, it goes at once, with the clock standing still: never more than
    // the buffer waits, and nothing is lost or doubled.
    const std::string line(1000, 'x');
    std::string want = files.content(captureFileName);
    for (int i = 0; i < 200; ++i) {
        log.writeLine(line);
        want += line + "\r\n";
        ASSERT_LT(want.size() - files.content(captureFileName).size(), captureBuffer);
    }
    EXPECT_EQ(
        want.compare(0, files.content(captureFileName).size(), files.content(captureFileName)), 0);
    log.writePart(std::string(captureBuffer + 5, 'y'));
    want += std::string(captureBuffer + 5, 'y');
    log.writeLine("last");
    want += "last\r\n";
    log.close();
    EXPECT_EQ(files.content(captureFileName), want);
}

} // namespace
} // namespace nrover
