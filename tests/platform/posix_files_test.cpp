#include "platform/posix_files.h"

#include "platform/program_error.h"
#include "platform/scratch_dir.h"

#include "support/error_number.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

namespace nrover {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

class PosixFilesTest : public ::testing::Test {
protected:
    static std::set<std::string> listing(const std::string& dir = ".") {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
    static mode_t modeOf(const std::string& name) {
        struct stat st {};
        ::stat(name.c_str(), &st);
        return st.st_mode & 07777;
    }

    ScratchDir dir;
    PosixFiles files;
};

// Runs f with the process's file size limit at `bytes`, so writes past it fail
// with EFBIG as on a full disk; works for root too, unlike permissions.
void withFileSizeLimit(rlim_t bytes, const std::function<void()>& f) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit lowered = old;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    f();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
}

using test::errorNumberOf;

// Runs op as a user whom file permissions bind: this one, or "nobody" when
// the tests run as root, who reads and writes whatever the modes say. Gives
// the number and message of the error op raised ("75 locked: permission
// denied"), or "0 " for none.
std::string errorAsUnprivileged(const std::function<void()>& op) {
    constexpr uid_t nobody = 65534;
    // "nobody" must be able to enter the scratch directory and list it.
    const fs::perms scratch = fs::status(".").permissions();
    fs::permissions(".", fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(1);
        std::string message;
        const std::string result = std::to_string(errorNumberOf(op, &message)) + " " + message;
        const bool written = ::write(pipeFds[1], result.data(), result.size()) ==
                             static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        result.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::permissions(".", scratch);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return result;
}

TEST_F(PosixFilesTest, ExistsCountsOnlyVisibleOrdinaryFiles) {
    ScratchDir::put("ABC.REP", "x");
    ScratchDir::put(".hidden.qwk", "x");
    fs::create_directory("folder.qwk");
    ScratchDir::put("folder.qwk/inner.msg", "x");
    fs::create_symlink("nowhere", "dangling.txt");
    fs::create_symlink("ABC.REP", "link.lnk");
    ScratchDir::put("ro.dat", "x");
    fs::permissions("ro.dat", fs::perms::owner_read);
    struct Case {
        const char* pattern;
        bool exists;
    };
    const Case cases[] = {
        {"", false},
        {"abc.rep", true},
        {"*.REP", true},
        {"A?C.*", true},
        {"*.QWK", false},      // only a hidden file and a directory
        {"folder.qwk", false}, // a directory does not count
        {"folder.qwk/", false},
        {".hidden.qwk", true},   // asked for by name; only a pattern passes it over
        {"dangling.txt", false}, // a link to nowhere is no file
        {"*.txt", false},
        {"LINK.LNK", true}, // a link to a file is the file
        {"RO.DAT", true},   // read-only still exists
        {"FOLDER.QWK/*.MSG", true},
        {"missing", false},
        {"nodir/*", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(files.exists(c.pattern), c.exists);
    }
}

// The errors the operating system gives, as the program's own. (Those of
// missing files and directories are in the contract suite, for the fake too.)
TEST_F(PosixFilesTest, ErrorsOfTheSystemCarryTheirNumberAndNameTheFile) {
    ScratchDir::put("locked", "x");
    fs::permissions("locked", fs::perms::none);
    struct Case {
        const char* what;
        std::function<void()> op;
        int number;
        const char* message;
    };
    const Case cases[] = {
        {"buffered write on a full disk",
         [&] {
             auto out = files.openOutput("/dev/full");
             out->write("x"); // buffered: the failure shows at close
             out->close();
         },
         errDiskFull, "/dev/full: disk full"},
        {"flush on a full disk",
         [&] {
             auto out = files.openAppend("/dev/full");
             out->write("x");
             out->flush();
         },
         errDiskFull, "/dev/full: disk full"},
        {"a write larger than the buffer on a full disk",
         [&] {
             auto out = files.openOutput("/dev/full");
             out->write(std::string(5000, 'x')); // fails here, not at close
             out->close();
         },
         errDiskFull, "/dev/full: disk full"},
        {"read without permission", [&] { files.readAll("LOCKED"); }, errPathAccess,
         "locked: permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorAsUnprivileged(c.op), std::to_string(c.number) + " " + c.message);
    }
}

// What is written is on disk after each flush, after a write that fills the
// buffer and at close, byte for byte and in order; a file opened to append
// keeps what it held.
TEST_F(PosixFilesTest, OutputIsOnDiskAtEachFlushAndAtClose) {
    struct Step {
        std::string bytes;
        bool flush;
    };
    const Step steps[] = {
        {"LOG line\r\n", true},
        {"", true},
        {std::string(4000, 'a'), false},
        {std::string(200, '\xcd'), false}, // fills the buffer
        {"\r\npart", false},
        {std::string(70000, 'b'), true},
        {std::string(1, '\0') + "x", true},
    };
    ScratchDir::put("out.txt", "old content");
    auto out = files.openOutput("out.txt");
    std::string written;
    for (const Step& step : steps) {
        out->write(step.bytes);
        written += step.bytes;
        if (step.flush) out->flush();
        const std::string onDisk = ScratchDir::content("out.txt");
        SCOPED_TRACE(written.size());
        if (step.flush || step.bytes.size() >= 4096) {
            EXPECT_EQ(onDisk, written);
        }
        EXPECT_EQ(onDisk, written.substr(0, onDisk.size()));
    }
    out->write("end");
    out->close();
    EXPECT_EQ(ScratchDir::content("out.txt"), written + "end");

    auto more = files.openAppend("out.txt");
    more->write("\r\nmore");
    more.reset(); // without close: what was written still goes out
    EXPECT_EQ(ScratchDir::content("out.txt"), written + "end\r\nmore");
}

// What may hold a password a board echoed (a capture log, a report, the
// session's own directory beside the user's) is made for its owner only,
// whatever the umask lets others read; a file that exists keeps its mode.
TEST_F(PosixFilesTest, PrivateFilesAreMadeForTheirOwnerOnly) {
    const mode_t old = ::umask(022);
    files.openFresh("LOG")->close();
    files.replaceAtomically("bbsinfo.nr.new", "x", NewFileAccess::ownerOnly);
    ScratchDir::put("report.txt", "last session");
    ::chmod("report.txt", 0644);
    files.openOutput("report.txt", NewFileAccess::ownerOnly)->close();
    files.openOutput("new-report.txt", NewFileAccess::ownerOnly)->close();
    files.replaceAtomically("s-i-p.ses", "Alpha\r\n");
    ::umask(old);
    EXPECT_EQ(modeOf("LOG"), 0600u);
    EXPECT_EQ(modeOf("bbsinfo.nr.new"), 0600u);
    EXPECT_EQ(modeOf("new-report.txt"), 0600u);
    EXPECT_EQ(modeOf("report.txt"), 0644u);
    EXPECT_EQ(ScratchDir::content("report.txt"), "");
    EXPECT_EQ(modeOf("s-i-p.ses"), 0644u);
}

TEST_F(PosixFilesTest, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
    ScratchDir::put("bbsinfo.nr", "old");
    ::chmod("bbsinfo.nr", 0640);
    const std::string content = "\"Alpha\",\"555-1234\"\r\n\xB3\x00\xFF\r\n";
    files.replaceAtomically("BBSINFO.NR", content);
    EXPECT_EQ(ScratchDir::content("bbsinfo.nr"), content);
    EXPECT_EQ(modeOf("bbsinfo.nr"), 0640u);

    // A new file gets the usual mode for new files.
    mode_t old = ::umask(027);
    files.replaceAtomically("fresh.nr", "new");
    ::umask(old);
    EXPECT_EQ(modeOf("fresh.nr"), 0640u);

    // A link is followed: the file it names changes, the link stays a link.
    fs::create_directory("real");
    ScratchDir::put("real/target.nr", "old");
    fs::create_symlink("real/target.nr", "linked.nr");
    files.replaceAtomically("linked.nr", "via link");
    EXPECT_TRUE(fs::is_symlink("linked.nr"));
    EXPECT_EQ(ScratchDir::content("real/target.nr"), "via link");

    EXPECT_EQ(listing(), (std::set<std::string>{"bbsinfo.nr", "fresh.nr", "linked.nr", "real"}));
    EXPECT_EQ(listing("real"), std::set<std::string>{"target.nr"});
}

// Whatever goes wrong half-way, the file the user keeps is still whole and no
// temporary file is left beside it.
TEST_F(PosixFilesTest, FailedReplaceOrCopyLeavesTheOldFile) {
    const std::string big(4096, 'n');
    ScratchDir::put("bbsinfo.nr", "old directory");
    ScratchDir::put("ABC.QWK", big);
    fs::create_directory("mail");
    ScratchDir::put("mail/ABC.QWK", "old packet");

    withFileSizeLimit(1024, [&] {
        EXPECT_EQ(errorNumberOf([&] { files.replaceAtomically("bbsinfo.nr", big); }), errDiskFull);
        EXPECT_EQ(errorNumberOf([&] { files.copy("abc.qwk", "MAIL"); }), errDiskFull);
    });
    EXPECT_EQ(ScratchDir::content("bbsinfo.nr"), "old directory");
    EXPECT_EQ(ScratchDir::content("mail/ABC.QWK"), "old packet");
    EXPECT_EQ(listing(), (std::set<std::string>{"bbsinfo.nr", "ABC.QWK", "mail"}));
    EXPECT_EQ(listing("mail"), std::set<std::string>{"ABC.QWK"});

    // A directory where no temporary file can be made.
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    EXPECT_EQ(errorAsUnprivileged([&] { files.replaceAtomically("bbsinfo.nr", "new"); }),
              "75 bbsinfo.nr: permission denied");
    fs::permissions(".", fs::perms::owner_all);
    EXPECT_EQ(ScratchDir::content("bbsinfo.nr"), "old directory");
    EXPECT_EQ(listing(), (std::set<std::string>{"bbsinfo.nr", "ABC.QWK", "mail"}));
}

TEST_F(PosixFilesTest, CopyIntoDirectoryOrOntoName) {
    // Larger than any one read, with every byte value.
    std::string packet;
    for (int i = 0; i < 300000; ++i)
        packet += static_cast<char>(i * 7 % 256);
    ScratchDir::put("ABC.QWK", packet);
    fs::create_directory("Mail");
    ScratchDir::put("Mail/abc.qwk", "older packet");
    ::chmod("Mail/abc.qwk", 0600);

    files.copy("abc.qwk", "MAIL"); // replaces the old packet under its own name
    EXPECT_EQ(listing("Mail"), std::set<std::string>{"abc.qwk"});
    EXPECT_EQ(ScratchDir::content("Mail/abc.qwk"), packet);
    EXPECT_EQ(modeOf("Mail/abc.qwk"), 0600u);

    files.copy("ABC.QWK", "mail/");
    files.copy("ABC.QWK", "mail/renamed.bin");
    EXPECT_EQ(listing("Mail"), (std::set<std::string>{"abc.qwk", "renamed.bin"}));
    EXPECT_EQ(files.size("Mail/renamed.bin"), packet.size());
    EXPECT_EQ(ScratchDir::content("ABC.QWK"), packet); // the source is untouched
}

TEST_F(PosixFilesTest, NamesFoundWithoutRegardToCaseFollowChangesMadeElsewhere) {
    // The names of a directory are remembered between questions; what another
    // program does to it in between must still be seen at once.
    ScratchDir::put("Upgrade", "1");
    EXPECT_EQ(files.resolve("UPGRADE"), "Upgrade");
    EXPECT_FALSE(files.exists("NOTE.TXT"));

    ScratchDir::put("note.txt", "n"); // created behind the file service's back
    EXPECT_TRUE(files.exists("NOTE.TXT"));
    fs::rename("Upgrade", "upgrade");
    EXPECT_EQ(files.resolve("UPGRADE"), "upgrade");
    fs::remove("note.txt");
    EXPECT_FALSE(files.exists("NOTE.TXT"));
    EXPECT_FALSE(files.exists("*.TXT"));
    ScratchDir::put("Note.Txt", "n");
    EXPECT_TRUE(files.exists("n*.txt"));

    // The same name, ".", in another directory: nothing carries over.
    {
        ScratchDir other;
        EXPECT_FALSE(files.exists("UPGRADE"));
        ScratchDir::put("UpGrade", "2");
        EXPECT_EQ(files.readAll("upgrade"), "2");
    }
    EXPECT_EQ(files.readAll("UPGRADE"), "1");

    // A directory that is removed and made again under the same name.
    fs::create_directory("Mail");
    ScratchDir::put("Mail/ABC.QWK", "q");
    EXPECT_TRUE(files.exists("mail/abc.qwk"));
    fs::remove_all("Mail");
    fs::create_directory("Mail");
    EXPECT_FALSE(files.exists("mail/abc.qwk"));
    ScratchDir::put("Mail/Abc.Qwk", "q");
    EXPECT_EQ(files.resolve("mail/ABC.QWK"), "Mail/Abc.Qwk");
}

TEST_F(PosixFilesTest, ReadsOnlyRegularFilesOfAtMost16MegabytesAndNeverBlocks) {
    ASSERT_EQ(::mkfifo("pipe.cfg", 0600), 0);
    fs::create_symlink("/dev/zero", "zero.nr");
    ScratchDir::put("big.ses", "");
    fs::resize_file("big.ses", maxReadSize + 1);
    ScratchDir::put("edge.ses", "");
    fs::resize_file("edge.ses", maxReadSize);
    const struct {
        const char* name;
        const char* problem;
    } cases[] = {
        {"pipe.cfg", "pipe.cfg: not a regular file"}, // no writer: open would block
        {"ZERO.NR", "zero.nr: not a regular file"},   // endless
        {"big.ses", "big.ses: larger than 16 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            files.readAll(c.name);
            ADD_FAILURE() << "read";
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.number(), errPathAccess);
            EXPECT_EQ(std::string(e.what()), c.problem);
        }
    }
    EXPECT_EQ(files.readAll("edge.ses").size(), maxReadSize);
}

} // namespace
} // namespace nrover
