/*
 * Pins down how the text of nrover.conf turns into settings and a list of problems. Most tests
 * hand text straight to readConf; the rest go through a fake file service, where readConfFile
 * returns the problems and loadProgramConf throws a StartupError instead. A faulty line costs only
 * its own setting, which stays at its default, so settings and problems can be checked side by
 * side. Problem texts are compared word for word nearly throughout, so rewording a message means
 * changing it here too.
 */
#include "session/conf_file.h"

#include "session/startup_error.h"
#include "support/fake_files.h"
#include "support/faulty_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover {
namespace {

using test::FakeFiles;

TEST(ConfFile, AMissingOrEmptyFileGivesTheDefaults) {
    FakeFiles files;
    // No file and an empty file must both load without a throw, since a user need not have written
    // one.
    const ProgramConf missing = loadProgramConf(files);
    EXPECT_EQ(missing.redialPause, 30);
    EXPECT_EQ(missing.idleLimit, 300);
    EXPECT_TRUE(missing.boards.empty());
    files.put(confFileName, "");
    EXPECT_EQ(loadProgramConf(files).redialPause, 30);
}

TEST(ConfFile, KeysCommentsBlanksAndLineEndsAsWritten) {
    // CRLF and bare LF are mixed on purpose, and the last line has no line end at all. The
    // apostrophe in the first comment must not be taken for an opening quote.
    const ConfReading r = readConf("# the night's pacing\r\n"
                                   "\r\n"
                                   "  redial_pause=45   # between attempts\r\n"
                                   "\tidle_limit =  0\n"
                                   "[board Alpha BBS]\n"
                                   "  dialect = enigma-0.5  # how it speaks\n"
                                   "[ board   beta ]");
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(r.conf.redialPause, 45);
    EXPECT_EQ(r.conf.idleLimit, 0);
    ASSERT_EQ(r.conf.boards.size(), 2u);
    EXPECT_EQ(r.conf.boards[0].name, "Alpha BBS");
    EXPECT_EQ(r.conf.boards[0].line, 5);
    EXPECT_EQ(r.conf.boards[0].dialect, "enigma-0.5");
    EXPECT_EQ(r.conf.boards[1].name, "beta");
    EXPECT_EQ(r.conf.boards[1].dialect, "");
    // Boards are found whatever the case of the name, and the pointer leads into the boards list
    // itself rather than to a copy.
    EXPECT_EQ(r.conf.board("ALPHA bbs"), &r.conf.boards[0]);
    EXPECT_EQ(r.conf.board("Gamma"), nullptr);
}

// One whole file text and the single problem it must give, without the "nrover.conf: " that the
// test puts in front.
struct Fault {
    const char* text;
    const char* problem;
};

// Keys are matched with their case, so "Redial_Pause" is unknown, while board names are not, so
// "ALPHA" repeats "Alpha". The 20-digit number is too large for 64 bits and must be refused like
// 86401, not wrapped round into the range.
const Fault faults[] = {
    {"redial_pace = 30", "line 1: unknown key \"redial_pace\""},
    {"Redial_Pause = 30", "line 1: unknown key \"Redial_Pause\""},
    {"redial_pause 30", "line 1: expected \"key = value\", not \"redial_pause 30\""},
    {"= 30", "line 1: a value without a key"},
    {"redial_pause = ", "line 1: redial_pause must be a whole number of seconds from 0 to 86400, "
                        "not \"\""},
    {"redial_pause = thirty",
     "line 1: redial_pause must be a whole number of seconds from 0 to 86400, not \"thirty\""},
    {"idle_limit = -5",
     "line 1: idle_limit must be a whole number of seconds from 0 to 86400, not \"-5\""},
    {"idle_limit = 30s",
     "line 1: idle_limit must be a whole number of seconds from 0 to 86400, not \"30s\""},
    {"idle_limit = 86401",
     "line 1: idle_limit must be a whole number of seconds from 0 to 86400, not \"86401\""},
    {"idle_limit = 99999999999999999999",
     "line 1: idle_limit must be a whole number of seconds from 0 to 86400, not "
     "\"99999999999999999999\""},
    {"idle_limit = 60\nidle_limit = 90", "line 2: \"idle_limit\" is set already, at line 1"},
    {"[board Alpha]\nspeed = 2400", "line 2: unknown key \"speed\" in [board Alpha]"},
    {"dialect = enigma", "line 1: \"dialect\" belongs in a [board NAME] section"},
    {"[board Alpha]\ndialect = ../secret", "line 2: dialect must be a name of letters, digits, "
                                           "\"-\", \"_\" and \".\", not \"../secret\""},
    {"[board Alpha]\ndialect = .hidden",
     "line 2: dialect must be a name of letters, digits, \"-\", \"_\" and \".\", not \".hidden\""},
    {"[board Alpha]\nredial_pause = 10",
     "line 2: \"redial_pause\" is a setting of the whole run: put it before the first section"},
    {"[board]", "line 1: [board] without the board's name"},
    {"[board Alpha", "line 1: a section header ends with \"]\""},
    {"[boards Alpha]", "line 1: unknown section \"[boards Alpha]\" (sections are [board NAME])"},
    {"[board Alpha]\n[board ALPHA]", "line 2: board \"ALPHA\" has a section already, at line 1"},
};

TEST(ConfFile, EachFaultNamesTheFileAndItsLine) {
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.text);
        const ConfReading r = readConf(f.text);
        // Comparing the whole list also proves that one fault does not set off a second message.
        EXPECT_EQ(r.problems, std::vector<std::string>{std::string("nrover.conf: ") + f.problem});
    }
}

TEST(ConfFile, EveryFaultIsToldAndGoodLinesStillCount) {
    const ConfReading r = readConf("bogus = 1\nredial_pause = 5\nidle_limit = x\n");
    EXPECT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.conf.redialPause, 5);
    EXPECT_EQ(r.conf.idleLimit, 300); // the bad value leaves the default
}

TEST(ConfFile, StartUpStopsAtTheFirstFault) {
    FakeFiles files;
    files.put(confFileName, "redial_pause = 5\nbogus = 1\nalso = 2\n");
    try {
        loadProgramConf(files);
        // Reached only when nothing was thrown; without it the test would pass on a load that went
        // through.
        FAIL() << "loaded";
    } catch (const StartupError& e) {
        EXPECT_STREQ(e.what(), "nrover.conf: line 2: unknown key \"bogus\"");
    }
}

TEST(ConfFile, AFileThatCannotBeReadIsAProblemNotTheDefaults) {
    FakeFiles files;
    // The content is good, so the one problem below can come only from the refused read.
    files.put(confFileName, "redial_pause = 5\n");
    test::FaultyFiles faulty(files);
    faulty.refuseReads(confFileName);
    const ConfReading r = readConfFile(faulty);
    ASSERT_EQ(r.problems.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(r.problems[0].rfind("nrover.conf: ", 0), 0u) << r.problems[0];
    EXPECT_THROW(loadProgramConf(faulty), StartupError);
}

TEST(ConfFile, LinesFromOneToSixteen) {
    EXPECT_EQ(readConf("").conf.lines, 1);
    EXPECT_EQ(readConf("lines = 16").conf.lines, 16);
    for (const char* value : {"0", "17", "two", "-1", ""}) {
        SCOPED_TRACE(value);
        const ConfReading r = readConf(std::string("lines = ") + value);
        EXPECT_EQ(r.problems, std::vector<std::string>{
                                  "nrover.conf: line 1: lines must be a whole number of lines "
                                  "from 1 to 16, "
                                  "not \"" +
                                  std::string(value) + "\""});
        // A refused value must leave the default of 1, neither the bad number nor the nearest
        // limit.
        EXPECT_EQ(r.conf.lines, 1);
    }
}

} // namespace
} // namespace nrover
