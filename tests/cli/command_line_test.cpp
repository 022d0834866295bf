// The command line: options before the session name, the name the first word
// that is not one, and which option decides when several are given.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover {
namespace {

struct Row {
    std::vector<std::string> words;
    CommandAction action;
    const char* sessionTail;
    const char* refused;
};

TEST(CommandLine, OptionsComeFirstAndTheRestIsTheSessionName) {
    const Row rows[] = {
        {{}, CommandAction::run, "", ""},
        {{"mail.ses"}, CommandAction::run, "mail.ses", ""},
        {{"my", "mail.ses"}, CommandAction::run, "my mail.ses", ""},
        {{"mail.ses", "--help"}, CommandAction::run, "mail.ses --help", ""},
        {{"--", "-odd.ses"}, CommandAction::run, "-odd.ses", ""},
        {{"-"}, CommandAction::run, "-", ""},
        {{"--help"}, CommandAction::help, "", ""},
        {{"-h"}, CommandAction::help, "", ""},
        {{"--version"}, CommandAction::version, "", ""},
        {{"-V"}, CommandAction::version, "", ""},
        {{"--check"}, CommandAction::check, "", ""},
        {{"--check", "mail.ses"}, CommandAction::check, "mail.ses", ""},
        {{"--check", "--help"}, CommandAction::help, "", ""},
        {{"--bogus", "mail.ses"}, CommandAction::refused, "mail.ses", "--bogus"},
        {{"--help", "-x", "--version"}, CommandAction::refused, "", "-x"},
    };
    for (const Row& row : rows) {
        std::string shown;
        for (const auto& w : row.words)
            shown += "[" + w + "]";
        SCOPED_TRACE(shown);
        const CommandLine line = readCommandLine(row.words);
        EXPECT_EQ(line.action, row.action);
        EXPECT_EQ(line.sessionTail, row.sessionTail);
        EXPECT_EQ(line.refusedOption, row.refused);
    }
}

TEST(CommandLine, LinesTakesTheNumberAfterIt) {
    CommandLine line = readCommandLine({"--lines", "3", "mail.ses"});
    EXPECT_EQ(line.action, CommandAction::run);
    EXPECT_EQ(line.lines, 3);
    EXPECT_EQ(line.sessionTail, "mail.ses");
    EXPECT_EQ(readCommandLine({"--check", "--lines", "16"}).lines, 16);
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--lines"},
                                                  {"--lines", "0", "mail.ses"},
                                                  {"--lines", "17"},
                                                  {"--lines", "mail.ses"}}) {
        line = readCommandLine(words);
        EXPECT_EQ(line.action, CommandAction::refused) << words.back();
        EXPECT_EQ(line.refusedOption, "--lines");
        EXPECT_EQ(line.refusedValue, "needs a number of lines from 1 to 16");
    }
}

} // namespace
} // namespace nrover
