/*
 * Reads the settings text line by line into a ConfReading, which gathers the settings and a list
 * of problems. Reader remembers which board section is open and looks each key up in the table for
 * the run or for boards; the entry found takes the value and returns a complaint, or empty text. A
 * faulty line is noted and reading goes on, so one pass collects the problems of the whole text.
 * Only loadProgramConf() turns a problem into an exception.
 */
#include "session/conf_file.h"

#include "platform/files.h"
#include "platform/program_error.h"
#include "platform/text.h"
#include "session/conf_keys.h"
#include "session/conf_lines.h"
#include "session/startup_error.h"

#include <algorithm>
#include <span>

namespace nrover {

namespace {
constexpr std::string_view blanks = " \t";
constexpr std::string_view boardHeader = "board";

// The first # cuts the line wherever it stands, so a value cannot contain one. Without a #, find()
// gives npos and the whole line stays.
std::string_view withoutComment(std::string_view line) {
    return line.substr(0, line.find('#'));
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The pointer returned points into the caller's table; it is null when no key has that name.
template <typename Key>
const Key* findKey(std::span<const Key> keys, std::string_view name) {
    const auto found =
        std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == name; });
    return found == keys.end() ? nullptr : &*found;
}

// Holds the state that lasts from line to line. It writes into the caller's ConfReading, which
// must outlive it.
class Reader {
public:
    explicit Reader(ConfReading& out) : out_(out) {}

    void line(int number, std::string_view text) {
        number_ = number;
        const ConfLine parsed = confLine(withoutComment(text));
        if (parsed.kind == ConfLine::Kind::empty) return;
        if (parsed.kind == ConfLine::Kind::header) return header(parsed.text);
        if (parsed.kind == ConfLine::Kind::fault) return problem(parsed.fault);
        const std::string_view key = parsed.key, value = parsed.value;
        if (inSection()) return boardSetting(key, value);
        runSetting(key, value);
    }

private:
    bool inSection() const { return section_ != noSection; }
    // Valid only while inSection() holds. The board is looked up by index each time, since a kept
    // reference might not survive the next push_back.
    BoardSection& section() { return out_.conf.boards[section_]; }

    void header(std::string_view text) {
        // The old section is closed before the new header is checked, so settings below a faulty
        // header never land in the board before it.
        section_ = noSection;
        if (text.back() != ']') return problem("a section header ends with \"]\"");
        // "[board  Blue Moon]" leaves "board  Blue Moon" inside; the gap is at 5 and the name,
        // trimmed, is "Blue Moon".
        const std::string_view inside = trimmed(text.substr(1, text.size() - 2), blanks);
        const std::size_t gap = inside.find_first_of(blanks);
        if (inside.substr(0, gap) != boardHeader)
            return problem("unknown section " + quoted(text) + " (sections are [board NAME])");
        const std::string_view name =
            gap == std::string_view::npos ? "" : trimmed(inside.substr(gap), blanks);
        if (name.empty()) return problem("[board] without the board's name");
        if (const BoardSection* earlier = out_.conf.board(name))
            return problem("board " + quoted(name) + " has a section already, at line " +
                           std::to_string(earlier->line));
        out_.conf.boards.push_back(BoardSection{std::string(name), number_, {}});
        section_ = out_.conf.boards.size() - 1;
    }

    void runSetting(std::string_view key, std::string_view value) {
        const RunKey* known = findKey(runKeys(), key);
        if (!known) {
            // A key known to the other table gets a message that says where it belongs.
            if (findKey(boardKeys(), key))
                return problem(quoted(key) + " belongs in a [board NAME] section");
            return problem("unknown key " + quoted(key));
        }
        // once() comes first, so a repeated key is reported without being taken and the first
        // value stands.
        if (once(key)) judge(key, value, known->take(out_.conf, value));
    }

    void boardSetting(std::string_view key, std::string_view value) {
        const BoardKey* known = findKey(boardKeys(), key);
        if (!known) {
            if (findKey(runKeys(), key))
                return problem(quoted(key) +
                               " is a setting of the whole run: put it before the first section");
            return problem("unknown key " + quoted(key) + " in [board " + section().name + "]");
        }
        if (once(key)) judge(key, value, known->take(section(), value));
    }

    void judge(std::string_view key, std::string_view value, const std::string& wrong) {
        if (!wrong.empty()) problem(std::string(key) + " " + wrong + ", not " + quoted(value));
    }

    // A key given twice in one place is a mistake whichever was meant.
    bool once(std::string_view key) {
        for (const Seen& s : seen_)
            if (s.section == section_ && s.key == key) {
                problem(quoted(key) + " is set already, at line " + std::to_string(s.line));
                return false;
            }
        // Noted before the value is judged, so a key whose value was refused still counts as set.
        seen_.push_back(Seen{section_, std::string(key), number_});
        return true;
    }

    void problem(const std::string& text) {
        out_.problems.push_back(std::string(confFileName) + ": line " + std::to_string(number_) +
                                ": " + text);
    }

    static constexpr std::size_t noSection = static_cast<std::size_t>(-1);
    struct Seen {
        std::size_t section;
        std::string key;
        int line;
    };

    ConfReading& out_;
    std::size_t section_ = noSection; // the index of the board section being read
    int number_ = 0;
    std::vector<Seen> seen_;
};
} // namespace

ConfReading readConf(std::string_view text) {
    ConfReading reading;
    Reader reader(reading);
    forEachLine(text, [&](int number, std::string_view line) { reader.line(number, line); });
    return reading;
}

// A missing file is no problem and gives a ConfReading as it is by default; any other read error
// becomes its single problem.
ConfReading readConfFile(Files& files) {
    std::string content;
    try {
        content = files.readAll(confFileName);
    } catch (const ProgramError& e) {
        ConfReading reading;
        if (e.number() != errFileNotFound)
            reading.problems.push_back(unreadableFileError(confFileName, e).what());
        return reading;
    }
    return readConf(content);
}

ProgramConf loadProgramConf(Files& files) {
    ConfReading reading = readConfFile(files);
    // Only the first problem is thrown, the one found earliest in the text.
    if (!reading.problems.empty()) throw StartupError(reading.problems.front());
    // The move is spelled out because returning a member of a local would otherwise copy it.
    return std::move(reading.conf);
}

} // namespace nrover
