#include "tasks/program_path.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

// A program named by a relative path reaches out of the download folder to
// where the user put it; everything the shell would find another way, and
// everything after the program, stays as written.
TEST(ProgramPath, RelativeProgramIsFoundFromTheWorkingDirectory) {
    const char* folder = ".nrover-download.AbC123";
    const std::pair<const char*, const char*> cases[] = {
        {"./down.sh", "../down.sh"},
        {"./down.sh -b ./x", "../down.sh -b ./x"}, // arguments are the folder's
        {"bin/rz -b", "../bin/rz -b"},
        {"../tools/rz", "../../tools/rz"},
        {"  ./down.sh", "  ../down.sh"},
        {"LANG=C TERM=ansi ./down.sh", "LANG=C TERM=ansi ../down.sh"},
        {"'./my down.sh' -b", "../'./my down.sh' -b"},
        {"\"bin/rz\"", "../\"bin/rz\""},
        {"rz -b", "rz -b"},                   // found through PATH
        {"/usr/bin/rz -b", "/usr/bin/rz -b"}, // absolute
        {"~/bin/rz", "~/bin/rz"},             // the shell expands these
        {"$HOME/bin/rz", "$HOME/bin/rz"},
        {"\"$DIR/rz\"", "\"$DIR/rz\""},
        {"sh ./down.sh", "sh ./down.sh"}, // the program is sh
        {"'unclosed/x", "'unclosed/x"},
        {"", ""},
    };
    for (auto [line, expected] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(commandFromFolder(line, folder), expected);
    }
    EXPECT_EQ(commandFromFolder("./down.sh", "a/b"), "../../down.sh");
    EXPECT_EQ(commandFromFolder("./down.sh", ""), "./down.sh");
    EXPECT_EQ(commandFromFolder("./down.sh", "/tmp/x"), "./down.sh");
    EXPECT_EQ(commandFromFolder("./down.sh", "../x"), "./down.sh");
}

} // namespace
} // namespace nrover
