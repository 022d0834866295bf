#include "platform/posix_files.h"
#include "platform/program_error.h"

#include "platform/scratch_dir.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace nrover {
namespace {

namespace fs = std::filesystem;
using Kind = FolderEntry::Kind;

// The private folders on the real file system: nothing in them is ever
// followed out of them, and nothing moved out replaces anything.
class PosixPrivateFolderTest : public ::testing::Test {
protected:
    test::ScratchDir scratch;
    PosixFiles files;
    std::string folder = files.makePrivateFolder();
    std::string in(const std::string& name) const { return folder + "/" + name; }
};

TEST_F(PosixPrivateFolderTest, IsHiddenAndPrivate) {
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.front(), '.');
    EXPECT_EQ(folder.find('/'), std::string::npos);
    EXPECT_NE(files.makePrivateFolder(), folder);
}

TEST_F(PosixPrivateFolderTest, ListsLinksAsWhatTheyAre) {
    fs::create_directory("outside");
    test::ScratchDir::put("outside/secret", "secret");
    test::ScratchDir::put(in("FILE.ZIP"), "zip");
    fs::create_directory(in("sub"));
    fs::create_symlink("../outside/secret", in("to-file"));
    fs::create_symlink("../outside", in("to-folder"));
    fs::create_symlink("nowhere", in("dangling"));
    EXPECT_EQ(files.listPrivateFolder(folder),
              (std::vector<FolderEntry>{{"FILE.ZIP", Kind::regularFile},
                                        {"dangling", Kind::other},
                                        {"sub", Kind::folder},
                                        {"to-file", Kind::other},
                                        {"to-folder", Kind::other}}));
}

TEST_F(PosixPrivateFolderTest, MovesOutOnlyRegularFilesToFreeNames) {
    test::ScratchDir::put("outside", "user's");
    test::ScratchDir::put("news.txt", "user's news");
    fs::create_symlink("planted", "TRAP");
    for (const char* name : {"NEWS.TXT", "TRAP", "NEW.ZIP", "PLAIN"})
        test::ScratchDir::put(in(name), std::string("board's ") + name);
    fs::create_symlink("../outside", in("LINK"));

    EXPECT_FALSE(files.moveOutOfFolder(folder, "NEWS.TXT", "NEWS.TXT")); // taken in another case
    EXPECT_FALSE(files.moveOutOfFolder(folder, "TRAP", "TRAP")); // a dangling link holds the name
    EXPECT_FALSE(files.moveOutOfFolder(folder, "LINK", "LINK"));
    EXPECT_FALSE(files.moveOutOfFolder(folder, "PLAIN", "sub/PLAIN"));
    EXPECT_TRUE(files.moveOutOfFolder(folder, "NEW.ZIP", "NEW.ZIP"));

    EXPECT_EQ(test::ScratchDir::content("news.txt"), "user's news");
    EXPECT_FALSE(fs::exists("planted"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("LINK")));
    EXPECT_EQ(test::ScratchDir::content("outside"), "user's");
    EXPECT_EQ(test::ScratchDir::content("NEW.ZIP"), "board's NEW.ZIP");
    EXPECT_TRUE(fs::exists(in("NEWS.TXT")));
}

TEST_F(PosixPrivateFolderTest, RemovalNeverFollowsALink) {
    fs::create_directory("outside");
    test::ScratchDir::put("outside/keep", "keep");
    fs::create_symlink("../outside", in("to-folder"));
    fs::create_symlink("../outside/keep", in("to-file"));
    fs::create_directories(in("a/b/c"));
    test::ScratchDir::put(in("a/b/c/deep"), "deep");
    fs::create_symlink("../../../outside", in("a/b/up"));
    fs::permissions(in("a/b"), fs::perms::none); // a folder the program made unreadable
    files.removePrivateFolder(folder);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_EQ(test::ScratchDir::content("outside/keep"), "keep");
}

// A second name of a file outside the folder (a hard link) would let the
// board's file be the user's: it is listed as "other" and never moved out.
TEST_F(PosixPrivateFolderTest, HardLinkIsNoFileOfItsOwn) {
    test::ScratchDir::put("nrover.cfg", "user's settings");
    fs::create_hard_link("nrover.cfg", in("HARD.TXT"));
    EXPECT_EQ(files.listPrivateFolder(folder),
              (std::vector<FolderEntry>{{"HARD.TXT", Kind::other}}));
    EXPECT_FALSE(files.moveOutOfFolder(folder, "HARD.TXT", "HARD.TXT"));
    EXPECT_FALSE(fs::exists("HARD.TXT"));
    files.removePrivateFolder(folder);
    EXPECT_EQ(test::ScratchDir::content("nrover.cfg"), "user's settings");
}

// Runs body in a child process and returns its exit status: for what must
// not touch the test's own process (its user, its descriptor limit).
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// 0 when the folder is removed without an error and is gone, else 1 or 2.
int removedStatus(PosixFiles& files, const std::string& folder) {
    try {
        files.removePrivateFolder(folder);
    } catch (const ProgramError&) {
        return 1;
    }
    return fs::exists(fs::symlink_status(folder)) ? 2 : 0;
}

// Whatever modes the transfer program left on the folders it made, the
// folder goes. Run as a user the modes hold for: as root they would not.
TEST_F(PosixPrivateFolderTest, FoldersOfAnyModeAreRemoved) {
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(".", nobody, nobody), 0);
    EXPECT_EQ(inChild([&] {
                  if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                      return 10;
                  PosixFiles own;
                  const std::string mine = own.makePrivateFolder();
                  const struct {
                      const char* name;
                      mode_t mode;
                  } folders[] = {{"r-x", 0500}, {"rw-", 0600}, {"none", 0}, {"w-x", 0300}};
                  for (const auto& f : folders) {
                      const std::string path = mine + "/" + f.name;
                      fs::create_directories(path + "/inner");
                      test::ScratchDir::put(path + "/file", "x");
                      test::ScratchDir::put(path + "/inner/file", "x");
                      ::chmod((path + "/inner").c_str(), f.mode);
                      ::chmod(path.c_str(), f.mode);
                  }
                  ::chmod(mine.c_str(), 0500); // the folder itself, too
                  return removedStatus(own, mine);
              }),
              0);
}

// A tree far deeper than the descriptors the process may hold: the walk
// holds one at a time and does not recurse.
TEST_F(PosixPrivateFolderTest, DeepTreeIsRemovedUnderALowDescriptorLimit) {
    constexpr int depth = 3000;
    EXPECT_EQ(inChild([&] {
                  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
                  for (int i = 0; i < depth; ++i) {
                      if (::mkdirat(fd, "d", 0700) != 0) return 10;
                      const int sub = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
                      if (i % 100 == 0) ::close(::openat(fd, "f", O_WRONLY | O_CREAT, 0600));
                      ::close(fd);
                      if (sub < 0) return 11;
                      fd = sub;
                  }
                  ::close(fd);
                  const rlimit low{32, 32};
                  if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return 12;
                  return removedStatus(files, folder);
              }),
              0);
}

} // namespace
} // namespace nrover
