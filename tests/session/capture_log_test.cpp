#include "session/capture_log.h"

#include "platform/posix_files.h"
#include "platform/scratch_dir.h"
#include "support/fake_clock.h"
#include "support/fake_files.h"
#include "support/faulty_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Anything but a regular file among the generations is passed over, never
// removed, renamed or followed: the generations move past it, and the call's
// log takes the lowest name left, or a free "LOG.n" when none is.
TEST(CaptureLog, RenumberingPassesOverWhatIsNotARegularFile) {
    namespace fs = std::filesystem;
    enum class Put { file, danglingLink, linkToVictim, folder, fifo };
    struct Case {
        const char* what;
        std::map<int, Put> before;
        std::string savedAs;
        std::map<std::string, std::string> files; // the regular files after
    };
    const Case cases[] = {
        {"a link to nowhere in the middle",
         {{0, Put::file}, {1, Put::file}, {2, Put::danglingLink}, {3, Put::file}},
         "ALPHA.0",
         {{"ALPHA.0", "this call"},
          {"ALPHA.1", "call 0"},
          {"ALPHA.3", "call 1"},
          {"ALPHA.4", "call 3"}}},
        {"a folder at generation 0",
         {{0, Put::folder}, {1, Put::file}},
         "ALPHA.1",
         {{"ALPHA.1", "this call"}, {"ALPHA.2", "call 1"}}},
        {"a link to a file at generation 9, the others full",
         {{0, Put::file},
          {1, Put::file},
          {2, Put::file},
          {3, Put::file},
          {4, Put::file},
          {5, Put::file},
          {6, Put::file},
          {7, Put::file},
          {8, Put::fifo},
          {9, Put::linkToVictim}},
         "ALPHA.0",
         {{"ALPHA.0", "this call"},
          {"ALPHA.1", "call 0"},
          {"ALPHA.2", "call 1"},
          {"ALPHA.3", "call 2"},
          {"ALPHA.4", "call 3"},
          {"ALPHA.5", "call 4"},
          {"ALPHA.6", "call 5"},
          {"ALPHA.7", "call 6"}}},
        {"nothing but obstacles",
         {{0, Put::folder},
          {1, Put::folder},
          {2, Put::folder},
          {3, Put::folder},
          {4, Put::folder},
          {5, Put::folder},
          {6, Put::folder},
          {7, Put::folder},
          {8, Put::folder},
          {9, Put::danglingLink}},
         "LOG.1",
         {{"LOG.1", "this call"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        fs::create_directory("elsewhere");
        std::ofstream("elsewhere/victim") << "keep me";
        std::size_t obstacles = 0;
        for (const auto& [g, put] : c.before) {
            const std::string name = "ALPHA." + std::to_string(g);
            obstacles += put != Put::file;
            switch (put) {
            case Put::file:
                std::ofstream(name) << "call " << g;
                break;
            case Put::danglingLink:
                fs::create_symlink("nowhere", name);
                break;
            case Put::linkToVictim:
                fs::create_symlink("elsewhere/victim", name);
                break;
            case Put::folder:
                fs::create_directory(name);
                break;
            case Put::fifo:
                ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
                break;
            }
        }
        std::ofstream(captureFileName) << "this call";
        PosixFiles files;
        FakeClock clock;

        const SavedCapture saved = CaptureLog(files, clock).renumberAs("ALPHA");

        EXPECT_EQ(saved.name, c.savedAs);
        EXPECT_EQ(saved.problems.size(), obstacles);
        std::map<std::string, std::string> got;
        for (const auto& e : fs::directory_iterator("."))
            if (e.is_regular_file() && !e.is_symlink())
                got[e.path().filename().string()] =
                    test::ScratchDir::content(e.path().filename().string());
        EXPECT_EQ(got, c.files);
        for (const auto& [g, put] : c.before) {
            if (put == Put::file) continue;
            EXPECT_NE(fs::symlink_status("ALPHA." + std::to_string(g)).type(),
                      fs::file_type::regular);
        }
        EXPECT_EQ(test::ScratchDir::content("elsewhere/victim"), "keep me");
    }
}

// A step that fails stops the moving there, so no generation is lost, and the
// call's log goes under a free name of its own rather than stay "LOG".
TEST(CaptureLog, RenumberingThatFailsKeepsEveryGenerationAndTheLog) {
    FakeFiles fake;
    test::FaultyFiles files(fake);
    fake.put("ALPHA.0", "call 0");
    fake.put("ALPHA.1", "call 1");
    fake.put("LOG.1", "kept earlier");
    fake.put(captureFileName, "this call");
    files.failNext(test::FileCall::rename, 1,
                   ProgramError(errPathAccess, siteFileRename, "ALPHA.1: permission denied"));
    FakeClock clock;

    const SavedCapture saved = CaptureLog(files, clock).renumberAs("ALPHA");

    EXPECT_EQ(saved.name, "LOG.2");
    EXPECT_EQ(saved.problems, std::vector<std::string>{"ALPHA.1: permission denied"});
    EXPECT_EQ(fake.all(), (std::map<std::string, std::string>{{"ALPHA.0", "call 0"},
                                                              {"ALPHA.1", "call 1"},
                                                              {"LOG.1", "kept earlier"},
                                                              {"LOG.2", "this call"}}));
}

// At start-up a "LOG" with a capture in it goes under the first free name;
// a link there counts as taken. An empty one (a call that never answered)
// and one that is not a regular file are left alone.
TEST(CaptureLog, LeftOverLogIsKeptUnderTheFirstFreeName) {
    FakeClock clock;
    FakeFiles files;
    files.put(captureFileName, "the killed call");
    files.put("LOG.1", "kept earlier");
    files.putLink("LOG.2");
    EXPECT_EQ(CaptureLog(files, clock).keepLeftOver(), "LOG.3");
    EXPECT_EQ(files.content("LOG.3"), "the killed call");
    EXPECT_FALSE(files.exists(captureFileName));

    files.put(captureFileName, "");
    EXPECT_EQ(CaptureLog(files, clock).keepLeftOver(), "");
    EXPECT_TRUE(files.exists(captureFileName));

    FakeFiles none;
    EXPECT_EQ(CaptureLog(none, clock).keepLeftOver(), "");
}

} // namespace
} // namespace nrover
