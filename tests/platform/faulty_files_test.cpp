// The fault-injecting file service over the real one: a fault takes exactly
// the calls it names, the real files never see a call that failed, and the
// counters say what happened.
#include "platform/posix_files.h"
#include "platform/program_error.h"
#include "platform/scratch_dir.h"

#include "support/error_number.h"
#include "support/faulty_files.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

using test::errorNumberOf;
using test::FileCall;
using test::ScratchDir;

// GoogleTest builds a new fixture for each test, so faults and call counters start afresh and do
// not carry over.
class FaultyFilesTest : public ::testing::Test {
protected:
    ScratchDir dir;
    PosixFiles real;
    test::FaultyFiles files{real};
    // One error serves for both replace and write faults; its site stays siteFileWrite either way,
    // as the tests check only number and message.
    const ProgramError diskFull{errDiskFull, siteFileWrite, "disk full"};
};

TEST_F(FaultyFilesTest, FailsTheNextCallsOfAKind) {
    ScratchDir::put("bbsinfo.nr", "old");
    files.failNext(FileCall::replace, 2, diskFull);
    EXPECT_EQ(errorNumberOf([&] { files.replaceAtomically("bbsinfo.nr", "new"); }), errDiskFull);
    EXPECT_EQ(errorNumberOf([&] { files.replaceAtomically("BBSINFO.NR", "new"); }), errDiskFull);
    // Read from the directory, not through the wrapper, so "old" shows that neither replace got
    // through.
    EXPECT_EQ(ScratchDir::content("bbsinfo.nr"), "old");
    files.replaceAtomically("bbsinfo.nr", "new"); // the third goes through
    EXPECT_EQ(ScratchDir::content("bbsinfo.nr"), "new");
    EXPECT_EQ(files.calls(FileCall::replace), 3);
    EXPECT_EQ(files.failed(FileCall::replace), 2);
    EXPECT_EQ(files.calls(FileCall::write), 0);
}

TEST_F(FaultyFilesTest, AFaultOnOneFileLeavesTheOthersAlone) {
    ScratchDir::put("LOG", "");
    ScratchDir::put("report.txt", "");
    // Set before either file is opened, the fault still applies to the log's later calls, while
    // the report's write passes.
    files.failNext(FileCall::write, -1, diskFull, "log");
    auto log = files.openAppend("Log");
    auto report = files.openAppend("REPORT.TXT");
    report->write("fine");
    report->close();
    std::string message;
    EXPECT_EQ(errorNumberOf([&] { log->write("lost"); }, &message), errDiskFull);
    EXPECT_EQ(message, "disk full");
    EXPECT_EQ(errorNumberOf([&] { log->flush(); }), errDiskFull);
    log->close();
    EXPECT_EQ(ScratchDir::content("report.txt"), "fine");
    // Still empty after the close, so the refused bytes were not kept back and written later.
    EXPECT_EQ(ScratchDir::content("LOG"), "");
    EXPECT_EQ(files.failed(FileCall::write), 2);

    // A rename fault has its own count and error: errPathAccess comes out below, not the disk-full
    // error set for the same file above.
    files.failNext(FileCall::rename, 1, ProgramError(errPathAccess, siteFileRename, "LOG: no"),
                   "LOG");
    EXPECT_EQ(errorNumberOf([&] { files.rename("log", "old.log"); }), errPathAccess);
    files.rename("report.txt", "REPORT.0");
    files.rename("log", "old.log");
    EXPECT_EQ(files.calls(FileCall::rename), 3);
    EXPECT_EQ(files.failed(FileCall::rename), 1);
}

} // namespace
} // namespace nrover
