// What every file service promises, checked on the real one (in a scratch
// directory) and on the fake the other tests use: where the two answer
// differently, a test on the fake proves nothing about the program.
#include "platform/name_match.h"
#include "platform/posix_files.h"
#include "platform/program_error.h"
#include "platform/scratch_dir.h"

#include "support/error_number.h"
#include "support/fake_files.h"
#include "support/faulty_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace nrover {
namespace {

namespace fs = std::filesystem;
using test::errorNumberOf;

// The real file system. Names the test side uses are exact.
class PosixBackend {
public:
    Files& files() { return files_; }
    void put(const std::string& name, const std::string& content) {
        test::ScratchDir::put(name, content);
    }
    void makeDirectory(const std::string& name) { fs::create_directory(name); }
    // A symbolic link to something that is not there.
    void putLink(const std::string& name) { fs::create_symlink("nowhere", name); }
    void makeLarge(const std::string& name, std::uint64_t size) {
        put(name, "");
        fs::resize_file(name, size);
    }
    std::string content(const std::string& name) { return test::ScratchDir::content(name); }
    std::set<std::string> listing(const std::string& dir = ".") {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    test::ScratchDir scratch_;
    PosixFiles files_;
};

// The real file system through the fault-injecting wrapper with no fault set:
// it must pass on every call unchanged.
class WrappedBackend : public PosixBackend {
public:
    Files& files() { return wrapper_; }

private:
    test::FaultyFiles wrapper_{PosixBackend::files()};
};

class FakeBackend {
public:
    Files& files() { return files_; }
    void put(const std::string& name, const std::string& content) { files_.put(name, content); }
    void makeDirectory(const std::string& name) { files_.makeDirectory(name); }
    void putLink(const std::string& name) { files_.putLink(name); }
    void makeLarge(const std::string& name, std::uint64_t size) {
        files_.put(name, std::string(size, '\0'));
    }
    std::string content(const std::string& name) {
        auto it = files_.all().find(name);
        return it == files_.all().end() ? std::string() : it->second;
    }
    std::set<std::string> listing(const std::string& dir = ".") {
        const std::string in = dir == "." ? "" : dir;
        std::set<std::string> names;
        auto add = [&](const std::string& name) {
            if (directoryPart(name) == in) names.insert(std::string(lastPart(name)));
        };
        for (const auto& [name, _] : files_.all())
            add(name);
        for (const std::string& name : files_.directories())
            add(name);
        return names;
    }

private:
    test::FakeFiles files_;
};

template <typename Backend>
class FilesContract : public ::testing::Test {
protected:
    Backend backend;
    Files& files = backend.files();

    // The number of the error an operation raises, and that its message
    // begins with the name of the file concerned.
    void expectError(const std::function<void()>& op, int number, const std::string& name) {
        std::string message;
        EXPECT_EQ(errorNumberOf(op, &message), number);
        EXPECT_EQ(message.rfind(name + ": ", 0), 0u) << message;
    }
    void write(std::unique_ptr<OutputFile> out, const std::string& bytes) {
        out->write(bytes);
        out->close();
    }
};

struct BackendNames {
    template <typename T>
    static std::string GetName(int) {
        if (std::is_same_v<T, PosixBackend>) return "Posix";
        return std::is_same_v<T, WrappedBackend> ? "Wrapped" : "Fake";
    }
};
using Backends = ::testing::Types<PosixBackend, WrappedBackend, FakeBackend>;
TYPED_TEST_SUITE(FilesContract, Backends, BackendNames);

TYPED_TEST(FilesContract, ExactNamesWhateverTheirFirstCharacterPatternsOnlyVisibleFiles) {
    // Board logs named by an empty packet ID, dot-named report and session
    // files, a visible packet, directories and a file inside one.
    for (const char* name : {".0", ".1", ".report", ".weekly.ses", "ABC.REP", "Alpha.0"})
        this->backend.put(name, "x");
    for (const char* name : {"folder.qwk", ".hiddendir", "Mail"})
        this->backend.makeDirectory(name);
    this->backend.put("Mail/Inner.Msg", "x");
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        // Exact names: a regular file exists whatever its first character.
        {".0", true},
        {".1", true},
        {".REPORT", true}, // letters without regard to case, dot or not
        {".weekly.SES", true},
        {"abc.rep", true},
        {".2", false},
        {"", false},
        {".", false}, // the directory itself
        {"folder.qwk", false},
        {"folder.qwk/", false},
        {".hiddendir", false},
        {"MAIL", false},
        {"missing", false},
        // Directory parts match without regard to case as well.
        {"mail/inner.msg", true},
        {"MAIL/*.MSG", true},
        {"mail/I?NER.*", true},
        {"nodir/*", false},
        // Patterns: what they match counts only when it is not hidden.
        {"*.REP", true},
        {"ALPHA.?", true},
        {"*", true},
        {".*", false}, // matches only hidden files (and a hidden directory)
        {"?0", false}, // ".0" is hidden from a pattern
        {"*.ses", false},
        {"*.QWK", false}, // only a directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(this->files.exists(c.name), c.exists);
    }
}

TYPED_TEST(FilesContract, NamesResolveWithoutRegardToCaseInEveryPart) {
    this->backend.put("upgrade", "u");
    this->backend.put("NOTE", "upper");
    this->backend.put("note", "lower");
    this->backend.makeDirectory("Mail");
    this->backend.makeDirectory("Mail/Sub");
    this->backend.put("Mail/ABC.rep", "r");
    this->backend.put("Mail/Sub/x.msg", "m");
    const struct {
        const char* asked;
        const char* resolved;
    } cases[] = {
        {"UPGRADE", "upgrade"},               // a file found under another case
        {"upgrade", "upgrade"},               // an exact name as it is
        {"note", "note"},                     // an exact match wins over another case
        {"NOTE", "NOTE"},                     // ... either way
        {"mail", "Mail"},                     // a directory is a name like any other
        {"mail/abc.REP", "Mail/ABC.rep"},     // every part of a path
        {"MAIL/SUB/X.MSG", "Mail/Sub/x.msg"}, // ... however deep
        {"NEWFILE", "NEWFILE"},               // a new file keeps the name asked for
        {"MAIL/New.QWK", "Mail/New.QWK"},     // ... in the directory that exists
        {"nodir/x", "nodir/x"},               // nothing to match: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(this->files.resolve(c.asked), c.resolved);
    }

    // The operations go through the same lookup.
    EXPECT_EQ(this->files.readAll("MAIL/abc.rep"), "r");
    EXPECT_EQ(this->files.readAll("mail/sub/X.MSG"), "m");
    EXPECT_EQ(this->files.size("MAIL/ABC.REP"), 1u);
    EXPECT_EQ(this->files.size("Mail"), std::nullopt);
    EXPECT_EQ(this->files.size("missing"), std::nullopt);
    this->write(this->files.openOutput("mail/NEW.QWK"), "q");
    EXPECT_EQ(this->backend.content("Mail/NEW.QWK"), "q");
    EXPECT_EQ(this->backend.listing("Mail"), (std::set<std::string>{"ABC.rep", "NEW.QWK", "Sub"}));
}

TYPED_TEST(FilesContract, ReadsWholeFilesUpToTheLimit) {
    const std::string bytes("\"Alpha\",\"555-1234\"\r\n\xB3\x00\xFF\r\n", 26);
    this->backend.put("bbsinfo.nr", bytes);
    this->backend.makeDirectory("dir");
    this->backend.makeLarge("edge.ses", maxReadSize);
    this->backend.makeLarge("big.ses", maxReadSize + 1);
    EXPECT_EQ(this->files.readAll("BBSINFO.NR"), bytes);
    EXPECT_EQ(this->files.readAll("edge.ses").size(), maxReadSize);

    std::string message;
    EXPECT_EQ(errorNumberOf([&] { this->files.readAll("big.ses"); }, &message), errPathAccess);
    EXPECT_EQ(message, std::string("big.ses: ") + tooLargeText);
    this->expectError([&] { this->files.readAll("missing.txt"); }, errFileNotFound, "missing.txt");
    this->expectError([&] { this->files.readAll("DIR"); }, errPathAccess, "dir");
    this->expectError([&] { this->files.readAll("nodir/x"); }, errFileNotFound, "nodir/x");
}

TYPED_TEST(FilesContract, OutputReplacesAppendAddsFreshStartsEmpty) {
    this->backend.put("upgrade", "u");
    this->backend.put("LOG", "old log");
    this->backend.put("Report.txt", "old report");

    this->write(this->files.openAppend("UPGRADE"), "+");
    this->write(this->files.openAppend("new.log"), "first");
    this->write(this->files.openOutput("report.TXT"), "new");
    {
        auto fresh = this->files.openFresh("log");
        fresh->write("fresh");
        // Dropping the file without a close still puts everything written in it.
    }
    EXPECT_EQ(this->backend.content("upgrade"), "u+");
    EXPECT_EQ(this->backend.content("new.log"), "first");
    EXPECT_EQ(this->backend.content("Report.txt"), "new");
    EXPECT_EQ(this->backend.content("LOG"), "fresh");
    EXPECT_EQ(this->backend.listing(),
              (std::set<std::string>{"upgrade", "LOG", "Report.txt", "new.log"}));

    // What a flush has passed on can be read back while the file stays open.
    auto out = this->files.openOutput("session.ses");
    out->write("one");
    out->flush();
    EXPECT_EQ(this->files.readAll("session.ses"), "one");
    out->write("two");
    out->close();
    EXPECT_EQ(this->files.readAll("session.ses"), "onetwo");
    EXPECT_EQ(errorNumberOf([&] { out->write("three"); }), errBadFileMode);
    out->close(); // a second close does nothing
}

TYPED_TEST(FilesContract, OpeningFailsWhereNoFileCanBe) {
    this->backend.makeDirectory("dir");
    this->backend.put("there", "x");
    const struct {
        const char* name;
        int number;
        const char* named; // the name the message begins with
    } cases[] = {
        {"nodir/x", errFileNotFound, "nodir/x"}, // into a missing directory
        {"DIR", errPathAccess, "dir"},           // onto a directory
        {"there/x", errPathAccess, "there/x"},   // through a file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        this->expectError([&] { this->files.openOutput(c.name); }, c.number, c.named);
        this->expectError([&] { this->files.openAppend(c.name); }, c.number, c.named);
        this->expectError([&] { this->files.openFresh(c.name); }, c.number, c.named);
    }
    EXPECT_EQ(this->backend.listing(), (std::set<std::string>{"dir", "there"}));
    EXPECT_EQ(this->backend.listing("dir"), std::set<std::string>{});
}

TYPED_TEST(FilesContract, ReplaceKeepsTheNameAndLeavesNothingBeside) {
    this->backend.put("BbsInfo.nr", "old");
    this->backend.makeDirectory("dir");
    this->files.replaceAtomically("bbsinfo.NR", "new content");
    this->files.replaceAtomically("fresh.nr", "");
    EXPECT_EQ(this->backend.content("BbsInfo.nr"), "new content");
    EXPECT_EQ(this->files.size("fresh.nr"), 0u);

    this->expectError([&] { this->files.replaceAtomically("DIR", "x"); }, errPathAccess, "dir");
    this->expectError([&] { this->files.replaceAtomically("nodir/x", "x"); }, errFileNotFound,
                      "nodir/x");
    EXPECT_EQ(this->backend.listing(), (std::set<std::string>{"BbsInfo.nr", "fresh.nr", "dir"}));
    EXPECT_EQ(this->backend.listing("dir"), std::set<std::string>{});
}

// What stands under a name, as it stands: a link is never looked through.
TYPED_TEST(FilesContract, KindOfTellsWhatHasTheNameWithoutFollowingLinks) {
    this->backend.put("Alpha.0", "a generation");
    this->backend.makeDirectory("Alpha.1");
    this->backend.putLink("Alpha.2");
    using Kind = FolderEntry::Kind;
    EXPECT_EQ(this->files.kindOf("ALPHA.0"), Kind::regularFile);
    EXPECT_EQ(this->files.kindOf("alpha.1"), Kind::folder);
    EXPECT_EQ(this->files.kindOf("Alpha.2"), Kind::other);
    EXPECT_EQ(this->files.kindOf("Alpha.3"), std::nullopt);
    EXPECT_EQ(this->files.kindOf(""), std::nullopt);
}

TYPED_TEST(FilesContract, RemoveAndRenameNeverOverwrite) {
    this->backend.put("LOG", "new log");
    this->backend.put("abc.0", "generation 0");
    this->backend.put("gone", "x");
    this->backend.makeDirectory("dir");

    this->files.remove("GONE");
    this->expectError([&] { this->files.remove("gone"); }, errFileNotFound, "gone");
    this->expectError([&] { this->files.remove("Dir"); }, errPathAccess, "dir");

    std::string message;
    EXPECT_EQ(errorNumberOf([&] { this->files.rename("log", "ABC.0"); }, &message), errFileExists);
    EXPECT_EQ(message, "abc.0: file exists");
    this->expectError([&] { this->files.rename("log", "DIR"); }, errFileExists, "dir");
    this->expectError([&] { this->files.rename("missing", "other"); }, errFileNotFound, "missing");
    EXPECT_EQ(this->backend.content("LOG"), "new log");
    EXPECT_EQ(this->backend.content("abc.0"), "generation 0");

    this->files.rename("log", "ABC.1");
    EXPECT_EQ(this->backend.listing(), (std::set<std::string>{"ABC.1", "abc.0", "dir"}));
    EXPECT_EQ(this->backend.content("ABC.1"), "new log");
}

TYPED_TEST(FilesContract, CopyIntoDirectoryOrOntoName) {
    std::string packet;
    for (int i = 0; i < 300000; ++i) // larger than any one read, with every byte value
        packet += static_cast<char>(i * 7 % 256);
    this->backend.put("ABC.QWK", packet);
    this->backend.makeDirectory("Mail");
    this->backend.put("Mail/abc.qwk", "older packet");

    this->files.copy("abc.qwk", "MAIL"); // replaces the old packet under its own name
    EXPECT_EQ(this->backend.listing("Mail"), std::set<std::string>{"abc.qwk"});
    EXPECT_EQ(this->backend.content("Mail/abc.qwk"), packet);

    this->files.copy("ABC.QWK", "mail/");
    this->files.copy("ABC.QWK", "mail/renamed.bin");
    EXPECT_EQ(this->backend.listing("Mail"), (std::set<std::string>{"abc.qwk", "renamed.bin"}));
    EXPECT_EQ(this->files.size("Mail/renamed.bin"), packet.size());
    EXPECT_EQ(this->backend.content("ABC.QWK"), packet); // the source is untouched

    this->expectError([&] { this->files.copy("missing", "Mail"); }, errFileNotFound, "missing");
    this->expectError([&] { this->files.copy("mail", "copy"); }, errPathAccess, "Mail");
    this->expectError([&] { this->files.copy("abc.qwk", "nodir/x"); }, errFileNotFound, "nodir/x");
    EXPECT_EQ(this->backend.listing(), (std::set<std::string>{"ABC.QWK", "Mail"}));
}

// A copy to a new name never replaces anything, in any letter case, and a
// folder made twice is one folder.
TYPED_TEST(FilesContract, CopyToNewNameNeverReplacesAndFoldersAreMadeOnce) {
    this->backend.put("ABC.QWK", "new packet");
    this->backend.makeDirectory("Mail");
    this->backend.put("Mail/abc.qwk", "unread packet");
    this->backend.makeDirectory("Mail/abc-2.qwk");

    EXPECT_FALSE(this->files.copyToNew("ABC.QWK", "mail/ABC.QWK"));   // taken in another case
    EXPECT_FALSE(this->files.copyToNew("ABC.QWK", "mail/ABC-2.QWK")); // a folder has the name
    EXPECT_TRUE(this->files.copyToNew("ABC.QWK", "mail/ABC-1.QWK"));
    EXPECT_FALSE(this->files.copyToNew("ABC.QWK", "mail/ABC-1.QWK"));
    EXPECT_EQ(this->backend.content("Mail/abc.qwk"), "unread packet");
    EXPECT_EQ(this->backend.content("Mail/ABC-1.QWK"), "new packet");
    EXPECT_EQ(this->backend.listing("Mail"),
              (std::set<std::string>{"abc.qwk", "abc-2.qwk", "ABC-1.QWK"}));
    this->expectError([&] { this->files.copyToNew("missing", "Mail/x"); }, errFileNotFound,
                      "missing");
    this->expectError([&] { this->files.copyToNew("ABC.QWK", "nodir/x"); }, errFileNotFound,
                      "nodir/x");

    this->files.makeFolder("mail/sent");
    this->files.makeFolder("MAIL/SENT"); // there already, in another case
    EXPECT_EQ(this->backend.listing("Mail"),
              (std::set<std::string>{"abc.qwk", "abc-2.qwk", "ABC-1.QWK", "sent"}));
    EXPECT_NE(errorNumberOf([&] { this->files.makeFolder("ABC.QWK"); }), 0); // a file has the name
    EXPECT_NE(errorNumberOf([&] { this->files.makeFolder("nodir/sent"); }), 0);
}

TYPED_TEST(FilesContract, StampTellsVersionsApart) {
    this->backend.put("bbsinfo.nr", "one");
    this->backend.makeDirectory("dir");
    const auto first = this->files.stamp("BBSINFO.NR");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 3u);
    EXPECT_EQ(this->files.stamp("bbsinfo.nr"), first); // nothing changed: the same stamp
    this->files.replaceAtomically("bbsinfo.nr", "second");
    const auto second = this->files.stamp("bbsinfo.nr");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->size, 6u);
    EXPECT_EQ(this->files.stamp("missing"), std::nullopt);
    EXPECT_EQ(this->files.stamp("dir"), std::nullopt);
}

TYPED_TEST(FilesContract, PrivateFolderHoldsWhatComesInUntilMovedOut) {
    using Kind = FolderEntry::Kind;
    Files& files = this->files;
    const std::string folder = files.makePrivateFolder();
    EXPECT_EQ(folder.front(), '.');
    EXPECT_EQ(folder.find('/'), std::string::npos);
    EXPECT_NE(files.makePrivateFolder(), folder);
    EXPECT_TRUE(files.listPrivateFolder(folder).empty());

    auto in = [&](const std::string& name) { return folder + "/" + name; };
    this->backend.put("news.txt", "user's news");
    for (const char* name : {"NEWS.TXT", "NEW.ZIP", "PLAIN"})
        this->backend.put(in(name), std::string("board's ") + name);
    this->backend.makeDirectory(in("sub"));
    this->backend.putLink(in("link"));
    EXPECT_EQ(files.listPrivateFolder(folder),
              (std::vector<FolderEntry>{{"NEW.ZIP", Kind::regularFile},
                                        {"NEWS.TXT", Kind::regularFile},
                                        {"PLAIN", Kind::regularFile},
                                        {"link", Kind::other},
                                        {"sub", Kind::folder}}));

    EXPECT_FALSE(files.moveOutOfFolder(folder, "NEWS.TXT", "NEWS.TXT")); // taken in another case
    EXPECT_FALSE(files.moveOutOfFolder(folder, "link", "link"));
    EXPECT_FALSE(files.moveOutOfFolder(folder, "sub", "sub"));
    EXPECT_FALSE(files.moveOutOfFolder(folder, "PLAIN", "sub/PLAIN"));
    EXPECT_TRUE(files.moveOutOfFolder(folder, "NEW.ZIP", "new.zip"));
    EXPECT_EQ(this->backend.content("new.zip"), "board's NEW.ZIP");
    EXPECT_EQ(this->backend.content("news.txt"), "user's news");
    EXPECT_EQ(files.listPrivateFolder(folder).size(), 4u);

    files.removePrivateFolder(folder);
    EXPECT_EQ(this->backend.listing().count(folder), 0u);
    EXPECT_TRUE(this->backend.listing().count("new.zip"));
}

} // namespace
} // namespace nrover
