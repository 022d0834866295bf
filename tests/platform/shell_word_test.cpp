#include "platform/shell_word.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

// Plain paths go on the command line exactly as they are; anything the shell
// would act on is quoted so that it stays one literal word.
TEST(ShellWord, QuotesOnlyWhatTheShellWouldInterpret) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/mail/ABC.REP", "/home/me/mail/ABC.REP"},
        {"FILE.ZIP", "FILE.ZIP"},
        {"mail/a-b_c+d=e,f@g%h:i", "mail/a-b_c+d=e,f@g%h:i"},
        {"my file.zip", "'my file.zip'"},
        {"a;rm -rf ~", "'a;rm -rf ~'"},
        {"$(reboot)", "'$(reboot)'"},
        {"it's", "'it'\\''s'"},
        {"*.REP", "'*.REP'"},
        {"", "''"},
    };
    for (auto [path, word] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(shellWord(path), word);
    }
}

// A name that starts with "-" would be an option to sz; as a file argument it
// is a path in the current directory instead, and quoting still applies.
TEST(ShellWord, FileArgumentIsNeverAnOption) {
    const std::pair<const char*, const char*> cases[] = {
        {"-rf", "./-rf"},         {"--help x", "'./--help x'"},   {"-", "./-"},
        {"UP-1.ZIP", "UP-1.ZIP"}, {"mail/-A.REP", "mail/-A.REP"},
    };
    for (auto [path, word] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fileArgument(path), word);
    }
}

} // namespace
} // namespace nrover
