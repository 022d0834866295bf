// The existence test, on the real file service and on the fake the other
// tests use: both must give the same answers, or a test on the fake proves
// nothing about the program.
#include "platform/posix_files.h"
#include "platform/scratch_dir.h"

#include "support/fake_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace nrover {
namespace {

namespace fs = std::filesystem;

// What the table's directory holds: board logs named by an empty packet ID,
// dot-named report and session files, a visible packet and a directory.
const char* const regularFiles[] = {".0", ".1", ".report", ".weekly.ses", "ABC.REP", "Alpha.0"};
const char* const directories[] = {"folder.qwk", ".hiddendir"};

struct Case {
    const char* name;
    bool exists;
};
const Case cases[] = {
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
    {".hiddendir", false},
    // Patterns: what they match counts only when it is not hidden.
    {"*.REP", true},
    {"ALPHA.?", true},
    {"*", true},
    {".*", false}, // matches only hidden files (and a hidden directory)
    {"?0", false}, // ".0" is hidden from a pattern
    {"*.ses", false},
    {"*.QWK", false}, // only a directory
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Files& files() = 0;
};

class PosixBackend : public Backend {
public:
    PosixBackend() {
        for (const char* name : regularFiles)
            test::ScratchDir::put(name, "x");
        for (const char* name : directories)
            fs::create_directory(name);
    }
    Files& files() override { return files_; }

private:
    test::ScratchDir dir_;
    PosixFiles files_;
};

class FakeBackend : public Backend {
public:
    FakeBackend() {
        for (const char* name : regularFiles)
            files_.put(name, "x");
        for (const char* name : directories)
            files_.makeDirectory(name);
    }
    Files& files() override { return files_; }

private:
    test::FakeFiles files_;
};

class FileExists : public ::testing::TestWithParam<bool> {
protected:
    std::unique_ptr<Backend> backend() {
        if (GetParam()) return std::make_unique<PosixBackend>();
        return std::make_unique<FakeBackend>();
    }
};

TEST_P(FileExists, ExactNamesWhateverTheirFirstCharacterPatternsOnlyVisibleFiles) {
    auto b = backend();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b->files().exists(c.name), c.exists);
    }
}

INSTANTIATE_TEST_SUITE_P(RealAndFake, FileExists, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Posix" : "Fake"; });

} // namespace
} // namespace nrover
