/*
 * Checks the dialect format in both directions: text read into a Dialect laid over the built-in
 * one, and a Dialect written out as text. Most tests pass text to readDialect through a small
 * helper; the loading test uses a fake file service, and the last one reads real files from the
 * source tree. What a file does not name keeps a default, so several checks compare against
 * builtInDialect(). Messages are compared in full, with file and line.
 */
#include "session/dialect_file.h"

#include "support/fake_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace nrover {
namespace {

// The first argument is the path that problems begin with, the second the dialect's name, which is
// why the expected messages start with "test.dialect: ".
DialectReading read(const std::string& text) {
    return readDialect("test.dialect", "test", text);
}

// Returns a pointer into the dialect's own answers, so it is good only while that dialect lives
// and the list is unchanged. Null means no row has the name, as after "caution = off".
const AnswerRow* rowNamed(const Dialect& d, std::string_view name) {
    for (const AnswerRow& row : d.answers)
        if (row.name == name) return &row;
    return nullptr;
}

// The built-in dialect written out and read back is the built-in dialect; and
// the written form is what nrover(5) shows a user to start from.
TEST(DialectFileTest, BuiltInWrittenOutReadsBackTheSame) {
    const std::string written = writeDialect(builtInDialect());
    const DialectReading back = read(written);
    EXPECT_EQ(back.problems, std::vector<std::string>{});
    EXPECT_TRUE(back.dialect.sameAs(builtInDialect()));
    // Each sample ends in its newline, so anything written after the expected end of the line
    // fails the search too.
    for (const char* line :
         {"main_menu = starts \"MAIN MENU\"\n", "log_off_end = contains \"NO C\"\n",
          "set_up = \"H\" END \"E\" END END\n",
          "first_name = ends \"FIRST NAME? \" => \"{login}\" CR show "
          "\"Sending name & password\" login-only\n",
          "no_carrier = begins \"NO CARRIER\" => hang-up show \"Carrier Lost\"\n",
          "looking_up = contains \"LOOKING UP\" => nothing show \"Reading "
          "welcome screens\"\n",
          "date_mm_dd_yyyy = contains \"MM-DD-YYYY\" => \"{mm}{dd}19{yy}\" CR login-only\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line;

    // A dialect that changes every kind of thing comes back the same too.
    const DialectReading changed =
        read("match = screen\npacket = any\n[waits]\nselect = none\n"
             "[keys]\nlog_off = \"G\" pause 1.5 \"Y\"\n"
             "door_confirm = \"A\" DOWN UP RIGHT LEFT TAB ESC CR\n"
             "[answers]\ncaution = off\nnew = row \"NEWSCAN?\" => \"N\"\n");
    // Stops here if the sample itself has a fault, since the round trip below would then compare
    // something other than what the text asks for.
    ASSERT_EQ(changed.problems, std::vector<std::string>{});
    const DialectReading again = read(writeDialect(changed.dialect));
    EXPECT_EQ(again.problems, std::vector<std::string>{});
    EXPECT_TRUE(again.dialect.sameAs(changed.dialect));
}

TEST(DialectFileTest, GoodFilesChangeWhatTheyName) {
    // One file that uses all three sections and the settings before them. The checks below follow
    // three kinds of entry: those it changes, those it takes out or adds, and those it leaves
    // alone.
    const DialectReading r =
        read("# a board\n"
             "match = screen   # on the screen\n"
             "packet = any\n"
             "[waits]\n"
             "main_menu = \"Main Menu\"\n"
             "door_menu = screen \"cmd: #1\"\n"
             "message_menu = starts \"MESSAGE AREA\"\n"
             "packet_confirm = none\n"
             "[keys]\n"
             "log_off = \"G\" CR pause 0.5 \"{user}\" END\n"
             "door_confirm = \"A\" DOWN TAB CR\n"
             "[answers]\n"
             "first_name = row \"LOGIN:\" => \"{user}\" CR show \"Logging in\" login-only\n"
             "caution = off\n"
             "newscan = \"NEWSCAN? \" => \"N\"\n");
    ASSERT_EQ(r.problems, std::vector<std::string>{});
    const Dialect& d = r.dialect;
    EXPECT_EQ(d.match, MatchPlace::screen);
    EXPECT_EQ(d.packet, PacketName::any);
    // Unnamed entries take the screen's rules: menus anywhere, prompts on the cursor's row.
    EXPECT_EQ(d.text(PromptId::mainMenu), "MAIN MENU");
    // main_menu is named in the file but with a bare text and no form word, so it gets the same
    // rule as the unnamed file_menu below. Its text was given as "Main Menu" and is held in
    // capitals.
    EXPECT_EQ(d.wait(PromptId::mainMenu).test, PromptTest::onScreen);
    EXPECT_EQ(d.wait(PromptId::fileMenu).test, PromptTest::onScreen);
    EXPECT_EQ(d.wait(PromptId::select).test, PromptTest::cursorRow);
    EXPECT_EQ(d.text(PromptId::doorMenu), "CMD: #1"); // a "#" inside quotes is text
    // A form word overrides the rule that "match = screen" would give: "starts" still means a test
    // from the second character.
    EXPECT_EQ(d.wait(PromptId::messageMenu).test, PromptTest::startsAtSecond);
    // "none" marks the wait as skipped instead of giving it an empty text, which would be a fault.
    EXPECT_TRUE(d.wait(PromptId::packetConfirm).skipped);
    // The pause is held in milliseconds, so 0.5 becomes 500. "{user}" stays as written: reading
    // checks the placeholder's name but does not fill it in.
    const Keys logOff{{{KeyItem::Kind::text, "G", 0},
                       {KeyItem::Kind::cr, "", 0},
                       {KeyItem::Kind::pause, "", 500},
                       {KeyItem::Kind::text, "{user}", 0},
                       {KeyItem::Kind::end, "", 0}}};
    EXPECT_EQ(d.keys(Step::logOff), logOff);
    // A terminal's keys are its bytes.
    const Keys confirm{{{KeyItem::Kind::text, "A", 0},
                        {KeyItem::Kind::terminalKey, "\x1b[B", 0},
                        {KeyItem::Kind::terminalKey, "\t", 0},
                        {KeyItem::Kind::cr, "", 0}}};
    EXPECT_EQ(d.keys(Step::doorConfirm), confirm);
    // Naming two steps under [keys] must not clear the others.
    EXPECT_EQ(d.keys(Step::setUp), builtInDialect().keys(Step::setUp));

    const AnswerRow* first = rowNamed(d, "first_name");
    ASSERT_NE(first, nullptr);
    // The difference of the two pointers is the row's index. Place matters because a replaced row
    // must not move to the end, as a new one does.
    EXPECT_EQ(first - d.answers.data(), 7); // in the built-in row's place, caution gone before it
    EXPECT_EQ(first->question.test, PromptTest::cursorRow);
    // The question holds only an id; the text comes from this dialect's own table, since the same
    // id may stand for another text in another dialect.
    EXPECT_EQ(d.texts[promptIndex(first->question.id)], "LOGIN:");
    EXPECT_EQ(first->activity, "Logging in");
    EXPECT_TRUE(first->loginOnly);
    EXPECT_FALSE(rowNamed(d, "newscan")->loginOnly);
    EXPECT_EQ(rowNamed(d, "caution"), nullptr);
    ASSERT_NE(rowNamed(d, "newscan"), nullptr);
    // A name the built-in dialect does not have is added after the rows already there.
    EXPECT_EQ(&d.answers.back(), rowNamed(d, "newscan"));
    EXPECT_EQ(d.texts[promptIndex(d.answers.back().question.id)], "NEWSCAN? ");
    // One row went (caution), one came (newscan) and first_name was replaced in place, so the
    // count is unchanged.
    EXPECT_EQ(d.answers.size(), builtInDialect().answers.size());
    // Its own texts get an automaton of their own.
    EXPECT_NE(&d.promptSet(), &PromptSet::program());
    // The addresses are compared, not the contents: the built-in dialect must share the program's
    // one set rather than build an equal one.
    EXPECT_EQ(&builtInDialect().promptSet(), &PromptSet::program());
}

TEST(DialectFileTest, BadFilesAreToldByFileAndLine) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"colour = blue\n",
         "line 1: unknown name \"colour\" (before the first section: match, packet)"},
        {"match = grid\n", "line 1: match must be line or screen, not \"grid\""},
        {"packet = random\n", "line 1: packet must be id or any, not \"random\""},
        {"[menus]\n",
         "line 1: unknown section \"[menus]\" (sections are [waits], [keys], [answers])"},
        {"[waits\n", "line 1: a section header ends with \"]\""},
        {"\n[waits]\nmain = \"X\"\n", "line 3: unknown wait \"main\""},
        {"[waits]\nmain_menu = \"MAIN\n", "line 2: a text without its closing quote"},
        {"[waits]\nmain_menu = near \"MAIN\"\n",
         "line 2: unknown match form \"near\" (contains, ends, starts, row, screen)"},
        {"[waits]\nmain_menu = MAIN\n",
         "line 2: unknown match form \"MAIN\" (contains, ends, starts, row, screen)"},
        {"[waits]\nmain_menu = \"\"\n", "line 2: an empty text to look for"},
        {"[waits]\nmain_menu = \"A\"\nmain_menu = \"B\"\n",
         "line 3: \"main_menu\" is set already, at line 2"},
        {"[waits]\nselect = ends \"SELECT\"\n", "line 2: a wait does not take ends"},
        {"[waits]\nselect = \"SELECT\" now\n", "line 2: unexpected \"now\" after the text"},
        {"[keys]\nlogoff = CR\n", "line 2: unknown step \"logoff\""},
        {"[keys]\nlog_off = G CR\n",
         "line 2: log_off: unknown key word \"G\" (texts go in double quotes)"},
        {"[keys]\nlog_off = \"G\n", "line 2: log_off: a text without its closing quote"},
        {"[keys]\nlog_off = \"G\tY\"\n",
         "line 2: log_off: a character that cannot be typed in a key text"},
        {"[keys]\nlog_off = \"{pin}\"\n", "line 2: log_off: unknown placeholder {pin}"},
        {"[keys]\nlog_off = \"{user\"\n", "line 2: log_off: a \"{\" without its \"}\""},
        {"[keys]\nlog_off = pause 61\n",
         "line 2: log_off: pause wants seconds from 0 to 60 (tenths as 0.5)"},
        {"[keys]\nlog_off = \"G\"CR\n", "line 2: log_off: a blank is needed after a closing quote"},
        {"[answers]\nx = \"A\" \"Y\"\n", "line 2: expected \"=>\" and the reply after the text"},
        {"[answers]\nx = \"A\" =>\n", "line 2: a reply after \"=>\": keys, nothing or hang-up"},
        {"[answers]\nx = \"A\" => Y\n",
         "line 2: reply: unknown key word \"Y\" (texts go in double quotes)"},
        {"[answers]\nx = \"A\" => \"Y\" show \"a\" \"b\"\n",
         "line 2: show wants one text in double quotes, at the end"},
        {"[answers]\nx = off\n", "line 2: no answer \"x\" to take out"},
        {"main_menu\n", "line 1: expected \"key = value\", not \"main_menu\""},
        {"[keys]\n= CR\n", "line 2: a value without a key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DialectReading r = read(c.text);
        // A fatal check, because the next line reads the first problem and the list might be
        // empty.
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0], std::string("test.dialect: ") + c.problem);
    }
    // A dialect may look for 64 texts at most, the program's 40 among them.
    std::string many = "[answers]\n";
    for (int i = 0; i < 25; ++i)
        many += "extra" + std::to_string(i) + " = \"T" + std::to_string(i) + "\" => CR\n";
    const DialectReading r = read(many);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0],
              "test.dialect: line 26: too many texts: a dialect looks for 64 at most");
}

// Found in the working directory's dialects/ first; a missing or faulty file
// is a problem, and the run would go on with nothing.
TEST(DialectFileTest, LoadingLooksInTheDialectsFolder) {
    test::FakeFiles files;
    files.put("dialects/board.dialect", "[keys]\nlog_off = \"BYE\" CR\n");
    DialectReading found = loadDialect(files, "board");
    EXPECT_EQ(found.problems, std::vector<std::string>{});
    // The name is the one asked for, without folder or ending.
    EXPECT_EQ(found.dialect.name, "board");
    // Formatting the keys back to text makes the check readable and shows that the file's log_off
    // replaced the built-in one.
    EXPECT_EQ(formatKeys(found.dialect.keys(Step::logOff)), "\"BYE\" CR");

    files.put("dialects/bad.dialect", "\n\n[keys]\nbye = CR\n");
    DialectReading bad = loadDialect(files, "bad");
    ASSERT_EQ(bad.problems.size(), 1u);
    // Here the message begins with the path that was opened, and the two blank lines before [keys]
    // are counted.
    EXPECT_EQ(bad.problems[0], "dialects/bad.dialect: line 4: unknown step \"bye\"");

    // No file was opened, so the message has no path or line in front; it names the dialect and
    // the place where it was looked for.
    DialectReading missing = loadDialect(files, "none");
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_EQ(missing.problems[0],
              "dialect \"none\" not found (no dialects/none.dialect, nor one installed)");
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// The dialects the project ships read without a fault.
TEST(DialectFileTest, ShippedDialectsRead) {
    // A dialect added to the dialects folder is tested only once its name is in this list.
    for (const char* name : {"enigma"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(NROVER_SOURCE_DIR) + "/dialects/" + name + ".dialect";
        std::ifstream in(path);
        // A stream that failed to open would leave the text empty, and the checks below would then
        // judge an empty dialect; stopping here shows the path instead.
        ASSERT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        const DialectReading r = readDialect(path, name, text.str());
        EXPECT_EQ(r.problems, std::vector<std::string>{});
        // Asked of each name in the list, so a dialect for which this is false cannot join it
        // without a change to this check.
        EXPECT_TRUE(r.dialect.looksAtScreen());
    }
}

} // namespace
} // namespace nrover
