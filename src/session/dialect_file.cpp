/*
 * Reads dialect files over a copy of the built-in dialect, writes a dialect out in the same form,
 * and finds and loads the dialects named by the board sections. A Reader takes the lines in order,
 * remembers the current section, and either changes the dialect or adds a problem with the line's
 * number. readDialect keeps the good lines beside the problems, while loadDialect gives up the
 * whole file for the built-in dialect as soon as there is one. loadBoardDialects gathers the
 * results by dialect name, and its shorter form throws the first problem.
 */
#include "session/dialect_file.h"

#include "platform/files.h"
#include "platform/install_place.h"
#include "platform/program_error.h"
#include "platform/text.h"
#include "session/conf_lines.h"
#include "session/startup_error.h"

#include <algorithm>

namespace nrover {

namespace {
constexpr std::string_view blanks = " \t";
constexpr std::string_view arrow = "=>";
constexpr std::string_view loginOnlyWord = "login-only";

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The line up to a "#" that stands outside quotes.
std::string_view withoutComment(std::string_view line) {
    // In a line such as msg = "ITEM #" => nothing # note, only the second "#" starts the comment.
    // When a quote is left open, a "#" after it stays in the line.
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') inQuotes = !inQuotes;
        if (line[i] == '#' && !inQuotes) return line.substr(0, i);
    }
    return line;
}

// What a wait or row tests when its line does not say: the line's rules, or
// on the screen menus anywhere and prompts in the cursor's row.
PromptTest defaultTest(MatchPlace place, bool menu) {
    if (place == MatchPlace::screen) return menu ? PromptTest::onScreen : PromptTest::cursorRow;
    return menu ? PromptTest::startsAtSecond : PromptTest::contains;
}

class Reader {
public:
    // Keeps a reference to the reading and a view of the file's name, so both must outlive the
    // Reader.
    Reader(DialectReading& out, std::string_view fileName) : out_(out), file_(fileName) {}

    void line(int number, std::string_view text) {
        // Set before anything is parsed, because problem() and once() take the line's number from
        // here.
        number_ = number;
        const ConfLine parsed = confLine(withoutComment(text));
        if (parsed.kind == ConfLine::Kind::empty) return;
        if (parsed.kind == ConfLine::Kind::header) return header(parsed.text);
        if (parsed.kind == ConfLine::Kind::fault) return problem(parsed.fault);
        const std::string_view key = parsed.key, value = parsed.value;
        // A repeated key is dropped before its value is looked at, so the first one stands. A key
        // counts as seen even when its value then proves wrong.
        if (!once(key)) return;
        switch (section_) {
        case Section::top:
            return topSetting(key, value);
        case Section::waits:
            return wait(key, value);
        case Section::keys:
            return step(key, value);
        case Section::answers:
            return answer(key, value);
        }
    }

private:
    // No header leads back to top, so match and packet can be given only before the first section.
    enum class Section { top, waits, keys, answers };

    Dialect& d() { return out_.dialect; }

    void header(std::string_view text) {
        // A lone "[" ends here, as its last character is no "]". What passes has at least two
        // characters, so size() - 2 below can't wrap round.
        if (text.back() != ']') return problem("a section header ends with \"]\"");
        const std::string_view name = trimmed(text.substr(1, text.size() - 2), blanks);
        if (name == "waits")
            section_ = Section::waits;
        else if (name == "keys")
            section_ = Section::keys;
        else if (name == "answers")
            section_ = Section::answers;
        else
            problem("unknown section " + quoted(text) +
                    " (sections are [waits], [keys], [answers])");
    }

    void topSetting(std::string_view key, std::string_view value) {
        if (key == "match") {
            // Nothing to do: the copy of the built-in dialect already looks in the line.
            if (value == "line") return;
            if (value != "screen")
                return problem("match must be line or screen, not " + quoted(value));
            // Stored first, as testAndText takes its defaults from it. Rewriting the tests below
            // can't undo a line of the file, because match comes before every section: main_menu
            // goes to onScreen, select to cursorRow.
            d().match = MatchPlace::screen;
            for (PromptId id : waitIds)
                d().waits[promptIndex(id)].test = defaultTest(MatchPlace::screen, isMenuWait(id));
            // The modem's words stay where the modem writes them, on a line.
            d().waits[promptIndex(PromptId::carrierDrop)].test = PromptTest::contains;
            for (AnswerRow& row : d().answers)
                if (!row.hangUp) row.question.test = PromptTest::cursorRow;
            return;
        }
        if (key == "packet") {
            if (value == "id") return;
            if (value != "any") return problem("packet must be id or any, not " + quoted(value));
            d().packet = PacketName::any;
            return;
        }
        problem("unknown name " + quoted(key) + " (before the first section: match, packet)");
    }

    // "[test] "TEXT"": the test (or the default) and the text, in capitals.
    bool testAndText(std::string_view& value, bool menu, PromptTest& test, std::string& text) {
        // On success value is left holding what follows the closing quote, for the caller to
        // judge: wait() wants nothing there, answer() wants "=>".
        test = defaultTest(d().match, menu);
        if (!value.empty() && value.front() != '"') {
            // The test's name runs up to the first blank, so contains"X" written without one is
            // taken as a single unknown word. With no blank at all, value becomes empty and the
            // check for a quote reports it.
            const std::size_t gap = value.find_first_of(blanks);
            const std::string_view word = value.substr(0, gap);
            const std::optional<PromptTest> named = testNamed(word);
            if (!named) {
                problem("unknown match form " + quoted(word) +
                        " (contains, ends, starts, row, screen)");
                return false;
            }
            test = *named;
            value = gap == std::string_view::npos ? "" : trimmed(value.substr(gap), blanks);
        }
        if (value.empty() || value.front() != '"') {
            problem("the text to look for goes in double quotes");
            return false;
        }
        // The next quote ends the text, so a text to look for can't contain one.
        const std::size_t close = value.find('"', 1);
        if (close == std::string_view::npos) {
            problem("a text without its closing quote");
            return false;
        }
        const std::string_view inside = value.substr(1, close - 1);
        if (inside.empty()) {
            problem("an empty text to look for");
            return false;
        }
        if (!std::all_of(inside.begin(), inside.end(),
                         [](char c) { return c >= 32 && c <= 126; })) {
            problem("a text to look for holds printable ASCII characters only");
            return false;
        }
        text = upperCase(inside);
        value = trimmed(value.substr(close + 1), blanks);
        return true;
    }

    void wait(std::string_view key, std::string_view value) {
        const std::optional<PromptId> id = waitNamed(key);
        if (!id) return problem("unknown wait " + quoted(key));
        Wait& w = d().waits[promptIndex(*id)];
        if (value == "none") {
            // The wait's test and text stay as they were; only the waiting is dropped.
            w.skipped = true;
            return;
        }
        PromptTest test{};
        std::string text;
        if (!testAndText(value, isMenuWait(*id), test, text)) return;
        if (!value.empty()) return problem("unexpected " + quoted(value) + " after the text");
        if (test == PromptTest::endsWith) return problem("a wait does not take ends");
        // Reached only after every check, so a bad line leaves the wait unchanged. It also clears
        // skipped.
        w = Wait{test, false};
        d().texts[promptIndex(*id)] = text;
    }

    void step(std::string_view key, std::string_view value) {
        const std::optional<Step> s = stepNamed(key);
        if (!s) return problem("unknown step " + quoted(key));
        std::string wrong;
        std::optional<Keys> keys = parseKeys(value, isPlaceholder, wrong);
        if (!keys) return problem(std::string(key) + ": " + wrong);
        // The file's keys replace the step's whole list; nothing is added to the built-in ones.
        d().steps[static_cast<std::size_t>(*s)] = std::move(*keys);
    }

    void answer(std::string_view key, std::string_view value) {
        auto& rows = d().answers;
        // Stays valid to the end of the method: the list changes only just before a return.
        const auto known = std::find_if(rows.begin(), rows.end(),
                                        [&](const AnswerRow& r) { return r.name == key; });
        if (value == "off") {
            if (known == rows.end()) return problem("no answer " + quoted(key) + " to take out");
            // Only the row goes. Its text keeps its place in texts, because the other rows find
            // theirs by position.
            rows.erase(known);
            return;
        }
        AnswerRow row;
        row.name = std::string(key);
        std::string text;
        if (!testAndText(value, false, row.question.test, text)) return;
        if (value.substr(0, arrow.size()) != arrow)
            return problem("expected \"=>\" and the reply after the text");
        // The reply is taken apart from its end, login-only first, then show, and what remains is
        // the reply itself. From nothing show "Reading" login-only, the first cut leaves nothing
        // show "Reading", the second sets the activity to Reading and leaves nothing.
        std::string_view reply = trimmed(value.substr(arrow.size()), blanks);
        // A last word login-only keeps the row to the login.
        if (reply.ends_with(loginOnlyWord) &&
            (reply.size() == loginOnlyWord.size() ||
             blanks.find(reply[reply.size() - loginOnlyWord.size() - 1]) !=
                 std::string_view::npos)) {
            row.loginOnly = true;
            reply = trimmed(reply.substr(0, reply.size() - loginOnlyWord.size()), blanks);
        }
        // A "show "TEXT"" at the end is the activity shown first.
        const std::size_t show = reply.rfind("show \"");
        // The word must stand alone, at the start or after a blank. Skipping 5 characters passes
        // "show " and leaves shown at its opening quote.
        if (show != std::string_view::npos &&
            (show == 0 || blanks.find(reply[show - 1]) != std::string_view::npos)) {
            const std::string_view shown = reply.substr(show + 5);
            // The first quote after the opening one must be the last character, which refuses both
            // a missing closing quote and words after the text.
            if (shown.size() < 2 || shown.back() != '"' || shown.find('"', 1) != shown.size() - 1)
                return problem("show wants one text in double quotes, at the end");
            row.activity = std::string(shown.substr(1, shown.size() - 2));
            reply = trimmed(reply.substr(0, show), blanks);
        }
        if (reply == "hang-up") {
            row.hangUp = true;
        } else if (reply != "nothing") {
            // Also reached by a reply made up of login-only or show alone, once that has been cut
            // off.
            if (reply.empty()) return problem("a reply after \"=>\": keys, nothing or hang-up");
            std::string wrong;
            std::optional<Keys> keys = parseKeys(reply, isPlaceholder, wrong);
            if (!keys) return problem("reply: " + wrong);
            row.reply = std::move(*keys);
        }
        if (known != rows.end()) {
            // A row of a known name takes over the old row's place in texts and in the list, so
            // the order of the answers does not change. All else comes from the new line: the old
            // row's activity and login-only do not carry over.
            row.question.id = known->question.id;
            d().texts[promptIndex(row.question.id)] = text;
            *known = std::move(row);
            return;
        }
        // Only a new name needs another place; replacing a known row works even when the texts are
        // full.
        if (d().texts.size() == PromptSet::maxTexts)
            return problem("too many texts: a dialect looks for " +
                           std::to_string(PromptSet::maxTexts) + " at most");
        // The id of a new row is simply the next free place, beyond the registry's ids. It must be
        // read before push_back, which makes the size one larger.
        row.question.id = static_cast<PromptId>(d().texts.size());
        d().texts.push_back(text);
        rows.push_back(std::move(row));
    }

    // A name given twice in one section is a mistake whichever was meant.
    bool once(std::string_view key) {
        // The section is part of the tag, so login in [keys] becomes "2:login" and does not clash
        // with a login in [answers], "3:login". Opening a section a second time does not clear
        // what was seen in it.
        const std::string tag = std::to_string(static_cast<int>(section_)) + ":" + std::string(key);
        for (const auto& [seen, line] : seen_)
            if (seen == tag) {
                problem(quoted(key) + " is set already, at line " + std::to_string(line));
                return false;
            }
        seen_.emplace_back(tag, number_);
        return true;
    }

    void problem(const std::string& text) {
        out_.problems.push_back(std::string(file_) + ": line " + std::to_string(number_) + ": " +
                                text);
    }

    DialectReading& out_;
    std::string_view file_;
    Section section_ = Section::top;
    int number_ = 0;
    std::vector<std::pair<std::string, int>> seen_;
};

std::string testAndTextOf(PromptTest test, std::string_view text) {
    return std::string(testName(test)) + " " + quoted(text);
}
} // namespace

DialectReading readDialect(std::string_view fileName, std::string_view name,
                           std::string_view text) {
    // The copy leaves the built-in dialect's derived sets behind, so the changed texts and rows
    // get sets of their own.
    DialectReading reading{builtInDialect(), {}};
    reading.dialect.name = std::string(name);
    Reader reader(reading, fileName);
    forEachLine(text, [&](int number, std::string_view line) { reader.line(number, line); });
    return reading;
}

std::string writeDialect(const Dialect& d) {
    std::string out;
    // match goes first, as reading it sets the tests of all waits and rows anew. The lines below
    // name each test outright and so don't depend on the defaults.
    out += "match = ";
    out += d.match == MatchPlace::screen ? "screen" : "line";
    out += "\npacket = ";
    out += d.packet == PacketName::any ? "any" : "id";
    out += "\n\n[waits]\n";
    for (PromptId id : waitIds) {
        const Wait& w = d.wait(id);
        out += std::string(waitName(id)) + " = " +
               (w.skipped ? std::string("none") : testAndTextOf(w.test, d.text(id))) + "\n";
    }
    out += "\n[keys]\n";
    for (std::size_t s = 0; s < stepCount; ++s) {
        const auto step = static_cast<Step>(s);
        out += std::string(stepName(step)) + " = " + formatKeys(d.keys(step)) + "\n";
    }
    out += "\n[answers]\n";
    // A file is read over the built-in dialect, so a built-in row that is missing here must be
    // taken out by name, or it would come back on reading.
    for (const AnswerRow& builtIn : builtInDialect().answers)
        if (std::none_of(d.answers.begin(), d.answers.end(),
                         [&](const AnswerRow& r) { return r.name == builtIn.name; }))
            out += builtIn.name + " = off\n";
    for (const AnswerRow& row : d.answers) {
        out += row.name + " = " +
               testAndTextOf(row.question.test, d.texts[promptIndex(row.question.id)]) + " => ";
        if (row.hangUp)
            out += "hang-up";
        else if (row.reply.items.empty())
            out += "nothing";
        else
            out += formatKeys(row.reply);
        // show before login-only: answer() accepts login-only just as the last word.
        if (!row.activity.empty()) out += " show " + quoted(row.activity);
        if (row.loginOnly) out += " " + std::string(loginOnlyWord);
        out += "\n";
    }
    return out;
}

std::vector<std::string> dialectPlaces(std::string_view name) {
    const std::string file = std::string(name) + std::string(dialectSuffix);
    // The first place is relative to the folder the program works in and is tried before the
    // installed one, so a user's file hides an installed file of the same name.
    std::vector<std::string> places{std::string(dialectFolder) + "/" + file};
    const std::string share = installedShareFolder();
    if (!share.empty()) places.push_back(share + "/" + std::string(dialectFolder) + "/" + file);
    return places;
}

DialectReading loadDialect(Files& files, std::string_view name) {
    const std::vector<std::string> places = dialectPlaces(name);
    for (const std::string& place : places) {
        // The first place that exists decides. If its file can't be read or has faults, the next
        // place is not tried.
        if (!files.exists(place)) continue;
        std::string content;
        try {
            content = files.readAll(place);
        } catch (const ProgramError& e) {
            return {builtInDialect(), {unreadableFileError(place, e).what()}};
        }
        DialectReading reading = readDialect(place, name, content);
        // One fault discards the good lines as well, so a call does not run on a half-changed
        // dialogue.
        if (!reading.problems.empty()) reading.dialect = builtInDialect();
        return reading;
    }
    return {
        builtInDialect(),
        {"dialect " + quoted(name) + " not found (no " + places.front() + ", nor one installed)"}};
}

std::map<std::string, Dialect> loadBoardDialects(Files& files, const ProgramConf& conf,
                                                 std::vector<std::string>& problems) {
    std::map<std::string, Dialect> dialects;
    for (const BoardSection& section : conf.boards) {
        // A dialect shared by several boards is loaded once, and its problems are told once, with
        // the first board that names it.
        if (section.dialect.empty() || dialects.count(section.dialect)) continue;
        DialectReading reading = loadDialect(files, section.dialect);
        // Tells loadDialect's "not found" message by its opening words, so the two must be changed
        // together. A missing file is the fault of the nrover.conf line that names it and gets
        // that line and board in front; other problems already name the dialect file.
        const bool found =
            std::none_of(reading.problems.begin(), reading.problems.end(),
                         [](const std::string& p) { return p.rfind("dialect \"", 0) == 0; });
        for (const std::string& p : reading.problems)
            problems.push_back(found ? p
                                     : std::string(confFileName) + ": line " +
                                           std::to_string(section.line) + ": [board " +
                                           section.name + "]: " + p);
        // Entered even after problems, then as the built-in dialect, so the name is not loaded
        // again. A board without a dialect has no entry.
        dialects.emplace(section.dialect, std::move(reading.dialect));
    }
    return dialects;
}

std::map<std::string, Dialect> loadBoardDialects(Files& files, const ProgramConf& conf) {
    std::vector<std::string> problems;
    std::map<std::string, Dialect> dialects = loadBoardDialects(files, conf, problems);
    // Only the first problem is thrown; a caller that wants them all uses the other form.
    if (!problems.empty()) throw StartupError(problems.front());
    return dialects;
}

} // namespace nrover
