#include "platform/directory_lock.h"

#include "platform/posix_files.h"
#include "platform/scratch_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace nrover {
namespace {

using State = DirectoryLock::State;

TEST(DirectoryLock, OneHolderAtATimeUntilItLetsGo) {
    test::ScratchDir dir;
    {
        DirectoryLock first;
        ASSERT_EQ(first.state(), State::held);
        EXPECT_EQ(first.problem(), "");
        {
            DirectoryLock second;
            EXPECT_EQ(second.state(), State::busy);
            EXPECT_EQ(second.problem(),
                      "another run is using this directory (it holds .nrover.lock)");
        }
        // A run turned away leaves the holder's file alone.
        EXPECT_TRUE(std::filesystem::exists(lockFileName));
    }
    // The holder takes its file away as it lets go.
    EXPECT_FALSE(std::filesystem::exists(lockFileName));
    {
        DirectoryLock third;
        EXPECT_EQ(third.state(), State::held);
        // The lock file is no file of the user's.
        EXPECT_TRUE(std::filesystem::exists(lockFileName));
        EXPECT_FALSE(PosixFiles().exists("*"));
    }
    EXPECT_TRUE(std::filesystem::is_empty("."));
}

// A transfer command still running when the run ends must not keep the next
// run out.
TEST(DirectoryLock, ProgramsStartedMeanwhileDoNotInheritIt) {
    test::ScratchDir dir;
    pid_t child = -1;
    {
        DirectoryLock lock;
        ASSERT_EQ(lock.state(), State::held);
        const char* argv[] = {"sleep", "30", nullptr};
        ASSERT_EQ(
            ::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
    }
    DirectoryLock next;
    EXPECT_EQ(next.state(), State::held);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(DirectoryLock, LockFileThatCannotBeOpenedIsAFailure) {
    test::ScratchDir dir;
    std::filesystem::create_directory(lockFileName);
    DirectoryLock lock;
    EXPECT_EQ(lock.state(), State::failed);
    EXPECT_EQ(lock.problem().rfind("cannot lock this directory: .nrover.lock: ", 0), 0u)
        << lock.problem();
}

} // namespace
} // namespace nrover
