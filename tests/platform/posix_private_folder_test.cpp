#include "platform/posix_files.h"

#include "platform/scratch_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
} // namespace nrover
