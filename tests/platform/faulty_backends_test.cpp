// The fault-injecting file service and command runner over the real ones: a
// fault takes exactly the calls it names, the real backend never sees a call
// that failed, and the counters say what happened.
#include "platform/posix_command_runner.h"
#include "platform/posix_files.h"
#include "platform/program_error.h"
#include "platform/scratch_dir.h"

#include "support/error_number.h"
#include "support/faulty_command_runner.h"
#include "support/faulty_files.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

using test::errorNumberOf;
using test::FileCall;
using test::ScratchDir;

class FaultyFilesTest : public ::testing::Test {
protected:
    ScratchDir dir;
    PosixFiles real;
    // Built over real, so it must stay declared after it: members are constructed in declaration
    // order and destroyed in reverse.
    test::FaultyFiles files{real};
    const ProgramError diskFull{errDiskFull, siteFileWrite, "disk full"};
};

TEST_F(FaultyFilesTest, FailsTheNextCallsOfAKind) {
    ScratchDir::put("bbsinfo.nr", "old");
    // With no file name given, the fault takes replace calls under either spelling below until its
    // count of 2 is used up.
    files.failNext(FileCall::replace, 2, diskFull);
    EXPECT_EQ(errorNumberOf([&] { files.replaceAtomically("bbsinfo.nr", "new"); }), errDiskFull);
    EXPECT_EQ(errorNumberOf([&] { files.replaceAtomically("BBSINFO.NR", "new"); }), errDiskFull);
    EXPECT_EQ(ScratchDir::content("bbsinfo.nr"), "old");
    files.replaceAtomically("bbsinfo.nr", "new"); // the third goes through
    EXPECT_EQ(ScratchDir::content("bbsinfo.nr"), "new");
    // Calls that failed are counted too: 2 failed and 1 passed make 3.
    EXPECT_EQ(files.calls(FileCall::replace), 3);
    EXPECT_EQ(files.failed(FileCall::replace), 2);
    // An atomic replace counts under its own kind, not as a write.
    EXPECT_EQ(files.calls(FileCall::write), 0);
}

TEST_F(FaultyFilesTest, AFaultOnOneFileLeavesTheOthersAlone) {
    ScratchDir::put("LOG", "");
    ScratchDir::put("report.txt", "");
    // A count of -1 is not used up by the first failure: the write and the flush below both fail.
    // The name is matched without regard to case, so "log" takes the file opened as "Log" and
    // stored as LOG.
    files.failNext(FileCall::write, -1, diskFull, "log");
    auto log = files.openAppend("Log");
    auto report = files.openAppend("REPORT.TXT");
    report->write("fine");
    report->close();
    std::string message;
    EXPECT_EQ(errorNumberOf([&] { log->write("lost"); }, &message), errDiskFull);
    EXPECT_EQ(message, "disk full");
    // A flush falls under FileCall::write, so the failed count below is 2: the write and this
    // flush. The close adds none.
    EXPECT_EQ(errorNumberOf([&] { log->flush(); }), errDiskFull);
    log->close();
    EXPECT_EQ(ScratchDir::content("report.txt"), "fine");
    EXPECT_EQ(ScratchDir::content("LOG"), "");
    EXPECT_EQ(files.failed(FileCall::write), 2);

    files.failNext(FileCall::rename, 1, ProgramError(errPathAccess, siteFileRename, "LOG: no"),
                   "LOG");
    EXPECT_EQ(errorNumberOf([&] { files.rename("log", "old.log"); }), errPathAccess);
    files.rename("report.txt", "REPORT.0");
    // The same rename as the one that failed: the fault's count of 1 is used up, so this one
    // reaches the disk.
    files.rename("log", "old.log");
    EXPECT_EQ(files.calls(FileCall::rename), 3);
    EXPECT_EQ(files.failed(FileCall::rename), 1);
}

TEST(FaultyCommandRunnerTest, AFailedRunNeverStartsTheCommand) {
    ScratchDir dir;
    PosixCommandRunner real;
    test::FaultyCommandRunner runner(real);
    runner.failNext(1, ProgramError(errPathAccess, siteCommandRun, "/bin/sh: cannot start"));
    std::string message;
    EXPECT_EQ(errorNumberOf([&] { runner.run("echo first > ran", nullptr); }, &message),
              errPathAccess);
    EXPECT_EQ(message, "/bin/sh: cannot start");
    // Had the shell started, its redirection would have left "first\n" in ran.
    EXPECT_EQ(ScratchDir::content("ran"), "");
    // The command's exit status comes back as the result.
    EXPECT_EQ(runner.run("echo second > ran; exit 4", nullptr), 4);
    EXPECT_EQ(ScratchDir::content("ran"), "second\n");
    EXPECT_EQ(runner.runs(), 2);
    EXPECT_EQ(runner.failed(), 1);
}

} // namespace
} // namespace nrover
