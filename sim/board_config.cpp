/*
 * Turns a text of "key = value" lines into one BoardConfig for each "name" line. The parser splits
 * a line, looks its key up in a table of setters and lets the setter change the board named last,
 * so the order of lines matters. Setters report a bad value as a LineError, to which the parser
 * adds the line number. Loading from disk wraps the same parser, adding the path to its errors and
 * a reader for content kept in other files. The stage names used by the drop keys can also be
 * looked up in both directions from outside.
 */
#include "sim/board_config.h"

#include "platform/text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>

namespace nrover::sim {

namespace {

// Both lookups below search this table. The size must match the entries: with a larger number the
// spare pairs would have empty names, and an empty name would then be found as a stage. Names stay
// in lower case because setDrop() lowers what it read before searching.
constexpr std::array<std::pair<DropStage, std::string_view>, 27> stageNames{{
    {DropStage::never, "never"},
    {DropStage::firstNamePrompt, "first-name"},
    {DropStage::lastNamePrompt, "last-name"},
    {DropStage::correctPrompt, "correct"},
    {DropStage::passwordPrompt, "password"},
    {DropStage::datePrompt, "date"},
    {DropStage::phonePrompt, "phone"},
    {DropStage::pressEnterPrompt, "press-enter"},
    {DropStage::morePrompt, "more"},
    {DropStage::bulletinMenuPrompt, "bulletin-menu"},
    {DropStage::mainMenu, "main-menu"},
    {DropStage::messageMenu, "message-menu"},
    {DropStage::fileMenu, "file-menu"},
    {DropStage::doorMenu, "door-menu"},
    {DropStage::bulletinText, "bulletin-text"},
    {DropStage::messageReading, "message-reading"},
    {DropStage::doorList, "door-list"},
    {DropStage::packetPrompt, "packet-prompt"},
    {DropStage::uploadPrompts, "upload-prompts"},
    {DropStage::downloadPrompts, "download-prompts"},
    {DropStage::newFileList, "new-file-list"},
    {DropStage::editor, "editor"},
    {DropStage::folderPrompt, "folder-prompt"},
    {DropStage::repTransfer, "rep-transfer"},
    {DropStage::qwkTransfer, "qwk-transfer"},
    {DropStage::uploadTransfer, "upload-transfer"},
    {DropStage::downloadTransfer, "download-transfer"},
}};

// A configuration file may come with tabs and CR LF line ends.
constexpr std::string_view configBlanks = " \t\r";

std::string trim(std::string_view s) {
    return std::string(trimmed(s, configBlanks));
}

// Gives at least one part, even for an empty value, and keeps empty parts, so the callers can
// check positions by count. "4 | Picnic |" becomes "4", "Picnic" and "".
std::vector<std::string> splitBars(std::string_view value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = value.find('|', start);
        parts.push_back(
            trim(value.substr(start, bar == std::string_view::npos ? bar : bar - start)));
        if (bar == std::string_view::npos) return parts;
        start = bar + 1;
    }
}

// Thrown by the value helpers and setters, which do not know the line they work on. It is not a
// std::exception; parseBoardConfigs() catches it by this type and adds the line number.
struct LineError {
    std::string what;
};

// Case does not matter. An empty value is an error, not a "no".
bool parseYes(const std::string& value) {
    std::string v = lowerCase(value);
    if (v == "yes" || v == "y" || v == "true" || v == "on" || v == "1") return true;
    if (v == "no" || v == "n" || v == "false" || v == "off" || v == "0") return false;
    throw LineError{"not a yes/no value: " + value};
}

int parseInt(const std::string& value) {
    int n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be digits: "12x" stops the conversion before its end, a number too
    // large for int sets ec, and an empty value or a leading plus sign is not accepted by
    // from_chars at all.
    if (ec != std::errc() || end != value.data() + value.size() || n < 0)
        throw LineError{"not a number: " + value};
    return n;
}

double parseRate(const std::string& value) {
    std::size_t used = 0;
    double rate = 0;
    try {
        rate = std::stod(value, &used);
    } catch (const std::exception&) {
        // std::stod throws on text that is no number and on one out of range. Setting used to 0
        // sends both to the same error below, where a number with something after it, such as
        // "0.5x", is also caught because used is 3 and the size is 4.
        used = 0;
    }
    if (used == 0 || used != value.size() || rate < 0 || rate > 1)
        throw LineError{"not a rate from 0 to 1: " + value};
    return rate;
}

// Splits "word rest" at the first blank.
std::pair<std::string, std::string> firstWord(const std::string& value) {
    std::size_t blank = value.find(' ');
    if (blank == std::string::npos) return {value, ""};
    // The rest is trimmed, so several blanks between the two make no difference: "0.01   7" gives
    // "0.01" and "7".
    return {value.substr(0, blank), trim(value.substr(blank + 1))};
}

// Which keys of a board have been given, so the first list item replaces the samples.
struct BoardBeingRead {
    // Borrowed from the caller of parseBoardConfigs(), and so valid only while that call runs.
    const FileReader* readFile = nullptr;
    BoardConfig config;
    bool ownBulletins = false;
    bool ownMessages = false;
    bool ownFiles = false;
};

// "<stage> [<visit>]": where the board hangs up, or falls silent.
void setDrop(BoardBeingRead& b, const std::string& v, bool silently) {
    // "Main-Menu 2" means the second visit to the main menu; without a number it is the first. The
    // three fields are set together, so a later drop_at or fall_silent_at for the same board
    // replaces an earlier one completely.
    auto [stageName, visit] = firstWord(v);
    auto stage = dropStageFromName(lowerCase(stageName));
    if (!stage) throw LineError{"no such stage: " + stageName};
    b.config.dropAt = *stage;
    b.config.dropOnVisit = visit.empty() ? 1 : parseInt(visit);
    b.config.dropSilently = silently;
}

// Reads a file named in the configuration through the reader given to the parser. A missing
// reader, whether a null pointer or an empty function, is an error of the line, and so is a
// failure of the reader itself, whose message is kept.
std::string contentOf(const BoardBeingRead& b, const std::string& path) {
    if (path.empty()) throw LineError{"a file needs a path"};
    if (!b.readFile || !*b.readFile) throw LineError{"no files can be read here: " + path};
    try {
        return (*b.readFile)(path);
    } catch (const std::exception& e) {
        throw LineError{e.what()};
    }
}

// "name | content"; with fromPath "name | path" for content kept in a file.
void addFile(BoardBeingRead& b, const std::string& value, bool fromPath) {
    // Only the first bar separates, so the content may hold bars of its own. Without a bar the
    // whole value is the name and the rest is empty, which gives an empty file for "file" and an
    // error for "file_path".
    std::size_t bar = value.find('|');
    std::string name = trim(value.substr(0, bar));
    std::string rest = bar == std::string::npos ? std::string() : trim(value.substr(bar + 1));
    if (name.empty()) throw LineError{"a file needs a name"};
    std::string content = fromPath ? contentOf(b, rest) : rest;
    // "file" and "file_path" share this flag, so a board may mix them: only the first of either
    // kind clears the list, and later ones add to it.
    if (!b.ownFiles) b.config.files.clear();
    b.ownFiles = true;
    b.config.files.push_back({name, std::move(content)});
}

using Setter = std::function<void(BoardBeingRead&, const std::string&)>;

// Built once, on the first call. Keys must be in lower case here, as the parser lowers a key
// before the lookup. When a key is repeated, most setters overwrite the earlier value, while
// welcome, press_enter, news and extra_send add to their lists, and bulletin, message and the file
// keys clear the list once and then add.
const std::map<std::string, Setter>& setters() {
    static const std::map<std::string, Setter> table{
        {"phone", [](BoardBeingRead& b, const std::string& v) { b.config.phone = v; }},
        {"speed",
         [](BoardBeingRead& b, const std::string& v) { b.config.connectSpeed = parseInt(v); }},
        {"answer_delay_ms",
         [](BoardBeingRead& b, const std::string& v) { b.config.answerDelayMs = parseInt(v); }},
        {"busy", [](BoardBeingRead& b, const std::string& v) { b.config.busyCount = parseInt(v); }},
        {"no_answer",
         [](BoardBeingRead& b, const std::string& v) { b.config.noAnswerCount = parseInt(v); }},
        {"always_busy",
         [](BoardBeingRead& b, const std::string& v) { b.config.alwaysBusy = parseYes(v); }},
        {"never_answer",
         [](BoardBeingRead& b, const std::string& v) { b.config.neverAnswer = parseYes(v); }},
        {"user", [](BoardBeingRead& b, const std::string& v) { b.config.userName = v; }},
        {"password", [](BoardBeingRead& b, const std::string& v) { b.config.password = v; }},
        {"welcome",
         [](BoardBeingRead& b, const std::string& v) { b.config.welcomeLines.push_back(v); }},
        {"login_pause_ms",
         [](BoardBeingRead& b, const std::string& v) { b.config.loginPauseMs = parseInt(v); }},
        {"last_name_prompt",
         [](BoardBeingRead& b, const std::string& v) { b.config.lastNamePrompt = parseYes(v); }},
        {"correct_prompt",
         [](BoardBeingRead& b, const std::string& v) { b.config.correctPrompt = parseYes(v); }},
        {"looking_up",
         [](BoardBeingRead& b, const std::string& v) { b.config.lookingUp = parseYes(v); }},
        {"date_prompt", [](BoardBeingRead& b, const std::string& v) { b.config.dateForm = v; }},
        {"date_answer", [](BoardBeingRead& b, const std::string& v) { b.config.dateAnswer = v; }},
        {"phone_prompt",
         [](BoardBeingRead& b, const std::string& v) { b.config.phonePrompt = parseYes(v); }},
        {"phone_answer", [](BoardBeingRead& b, const std::string& v) { b.config.phoneAnswer = v; }},
        {"press_enter",
         [](BoardBeingRead& b, const std::string& v) { b.config.pressEnterPrompts.push_back(v); }},
        {"news", [](BoardBeingRead& b, const std::string& v) { b.config.newsLines.push_back(v); }},
        {"more_prompt",
         [](BoardBeingRead& b, const std::string& v) { b.config.morePrompt = parseYes(v); }},
        {"bulletin_menu_prompt",
         [](BoardBeingRead& b, const std::string& v) { b.config.bulletinMenuPrompt = v; }},
        {"max_login_tries",
         [](BoardBeingRead& b, const std::string& v) { b.config.maxLoginTries = parseInt(v); }},
        {"screens",
         [](BoardBeingRead& b, const std::string& v) {
             if (lowerCase(v) != "ansi" && lowerCase(v) != "lines")
                 throw std::invalid_argument("screens must be ansi or lines");
             b.config.ansiScreens = lowerCase(v) == "ansi";
         }},
        {"random_packet_name",
         [](BoardBeingRead& b, const std::string& v) { b.config.randomPacketName = parseYes(v); }},
        {"ask_terminal",
         [](BoardBeingRead& b, const std::string& v) { b.config.askTerminal = parseYes(v); }},
        {"ask_cursor",
         [](BoardBeingRead& b, const std::string& v) { b.config.askCursor = parseYes(v); }},
        {"ask_wait_ms",
         [](BoardBeingRead& b, const std::string& v) { b.config.askWaitMs = parseInt(v); }},
        {"hot_keys",
         [](BoardBeingRead& b, const std::string& v) { b.config.hotKeys = parseYes(v); }},
        {"bulletin_command",
         [](BoardBeingRead& b, const std::string& v) { b.config.bulletinCommand = v; }},
        {"file_menu_command",
         [](BoardBeingRead& b, const std::string& v) { b.config.fileMenuCommand = v; }},
        {"message_menu_command",
         [](BoardBeingRead& b, const std::string& v) { b.config.messageMenuCommand = v; }},
        {"main_menu_command",
         [](BoardBeingRead& b, const std::string& v) { b.config.mainMenuCommand = v; }},
        {"door_letter", [](BoardBeingRead& b, const std::string& v) { b.config.doorLetter = v; }},
        {"door_number", [](BoardBeingRead& b, const std::string& v) { b.config.doorNumber = v; }},
        {"full_editor_header",
         [](BoardBeingRead& b, const std::string& v) { b.config.fullEditorHeader = parseYes(v); }},
        {"bulletin",
         [](BoardBeingRead& b, const std::string& v) {
             auto parts = splitBars(v);
             // The check also keeps begin() + 2 below within the parts. "4 | Picnic | Bring food |
             // At noon" has the id "4", the title "Picnic" and two lines of text; with just an id
             // and a title the text is empty.
             if (parts.size() < 2 || parts[0].empty())
                 throw LineError{"a bulletin needs an id and a title"};
             if (!b.ownBulletins) b.config.bulletins.clear();
             b.ownBulletins = true;
             b.config.bulletins.push_back(
                 {parts[0], parts[1], std::vector<std::string>(parts.begin() + 2, parts.end())});
         }},
        {"message",
         [](BoardBeingRead& b, const std::string& v) {
             auto parts = splitBars(v);
             // Three parts must be there for begin() + 3 to be valid, but each may be empty: "Ann
             // | | Hello" is accepted with no addressee and no text.
             if (parts.size() < 3) throw LineError{"a message needs from, to and subject"};
             if (!b.ownMessages) b.config.messages.clear();
             b.ownMessages = true;
             b.config.messages.push_back(
                 {parts[0], parts[1], parts[2],
                  std::vector<std::string>(parts.begin() + 3, parts.end())});
         }},
        {"packet_id", [](BoardBeingRead& b, const std::string& v) { b.config.packetId = v; }},
        {"qwk", [](BoardBeingRead& b, const std::string& v) { b.config.qwkContent = v; }},
        {"qwk_file",
         [](BoardBeingRead& b, const std::string& v) { b.config.qwkContent = contentOf(b, v); }},
        {"file", [](BoardBeingRead& b, const std::string& v) { addFile(b, v, false); }},
        {"file_path", [](BoardBeingRead& b, const std::string& v) { addFile(b, v, true); }},
        {"send_rate",
         [](BoardBeingRead& b, const std::string& v) { b.config.sendRate = parseInt(v); }},
        {"extra_send",
         [](BoardBeingRead& b, const std::string& v) {
             // Split like a "file" line, but this list is only added to, never cleared first.
             std::size_t bar = v.find('|');
             std::string name = trim(v.substr(0, bar));
             if (name.empty()) throw LineError{"a file needs a name"};
             b.config.extraSends.push_back(
                 {name, bar == std::string::npos ? std::string() : trim(v.substr(bar + 1))});
         }},
        {"refuse_password",
         [](BoardBeingRead& b, const std::string& v) {
             // A value that starts with a digit is a count and anything else a yes/no, so "1" here
             // means one refusal and not "yes", unlike the other yes/no keys.
             if (!v.empty() && std::isdigit(static_cast<unsigned char>(v[0])))
                 b.config.refusePasswordTimes = parseInt(v);
             else
                 b.config.refusePassword = parseYes(v);
         }},
        {"never_show_menu",
         [](BoardBeingRead& b, const std::string& v) { b.config.neverShowMenu = parseYes(v); }},
        {"full", [](BoardBeingRead& b, const std::string& v) { b.config.fullCount = parseInt(v); }},
        {"always_full",
         [](BoardBeingRead& b, const std::string& v) { b.config.alwaysFull = parseYes(v); }},
        {"drop_at", [](BoardBeingRead& b, const std::string& v) { setDrop(b, v, false); }},
        {"fall_silent_at", [](BoardBeingRead& b, const std::string& v) { setDrop(b, v, true); }},
        {"noise",
         [](BoardBeingRead& b, const std::string& v) {
             auto [rate, seed] = firstWord(v);
             b.config.noiseRate = parseRate(rate);
             // Without a second word the seed keeps its default. "0.01 7" sets a rate of 0.01 and
             // the seed 7.
             if (!seed.empty()) b.config.noiseSeed = static_cast<std::uint32_t>(parseInt(seed));
         }},
    };
    return table;
}

} // namespace

// A stage that is not in the table gives "?". The views point at string literals, so they stay
// valid for the whole run.
std::string_view dropStageName(DropStage stage) {
    for (const auto& [s, name] : stageNames)
        if (s == stage) return name;
    return "?";
}

// The match is exact, case included; callers with text typed by a person must lower it first, as
// setDrop() does.
std::optional<DropStage> dropStageFromName(std::string_view name) {
    for (const auto& [s, n] : stageNames)
        if (n == name) return s;
    return std::nullopt;
}

std::vector<Bulletin> sampleBulletins() {
    return {
        {"1", "Rules of this board", {"Be kind to the sysop.", "One call a day, please."}},
        {"2", "Sysop news", {"The new hard disk is in.", "Files are back online."}},
        {"3", "Meeting next Friday", {"Pizza at eight.", "Bring your own diskettes."}},
    };
}

std::vector<BoardMessage> sampleMessages() {
    return {
        {"Sysop", "All", "Welcome", {"Welcome to the new message base.", "Enjoy your stay."}},
        {"Ann Lee", "All", "Modem for sale", {"A 2400 baud modem, boxed.", "Call me."}},
    };
}

std::vector<OfferedFile> sampleFiles() {
    return {
        {"NEWS.TXT", "What is new on this board.\r\n"},
        {"TOOLS.ZIP", "A few small tools.\r\n"},
    };
}

// A packet id that was set is returned as it is, with no limit on its length. Otherwise the id is
// the first eight letters and digits of the name in upper case: "Ann's Board 12" gives "ANNSBOAR".
// A name without any gives "BOARD".
std::string BoardConfig::effectivePacketId() const {
    if (!packetId.empty()) return packetId;
    std::string id;
    for (char c : name) {
        if (id.size() == 8) break;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have for bytes above 127.
        if (std::isalnum(static_cast<unsigned char>(c))) id += upperCase(c);
    }
    return id.empty() ? "BOARD" : id;
}

// Stops at the first bad line by throwing, so the caller gets every board or none. A text without
// a "name" line gives an empty list.
std::vector<BoardConfig> parseBoardConfigs(std::string_view text, const FileReader& readFile) {
    std::vector<BoardBeingRead> boards;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line = trim(text.substr(start, end - start));
        // For a last line without a line end this goes one past the size, which ends the loop.
        start = end + 1;
        // Counted before blank lines and comments are skipped, so the number in an error is the
        // one an editor shows.
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        // Always throws. The code after each call relies on that: eq, setter and boards.back() are
        // used below without another check.
        auto fail = [&](const std::string& what) {
            throw std::invalid_argument("line " + std::to_string(lineNumber) + ": " + what);
        };
        // The first equals sign separates, so a value may hold more of them: "welcome = a = b" has
        // the value "a = b".
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) fail("expected key = value");
        std::string key = lowerCase(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        if (key == "name") {
            if (value.empty()) fail("a board needs a name");
            boards.emplace_back();
            boards.back().readFile = &readFile;
            boards.back().config.name = value;
            // A name starts a new board and is handled here, not in the table, because a setter
            // needs a board to work on.
            continue;
        }
        auto setter = setters().find(key);
        if (setter == setters().end()) fail("unknown key: " + key);
        if (boards.empty()) fail("\"" + key + "\" before the first name");
        try {
            setter->second(boards.back(), value);
        } catch (const LineError& e) {
            fail(e.what);
        }
    }
    // Only the configurations leave; the flags and the borrowed reader pointer end with this call.
    std::vector<BoardConfig> configs;
    for (auto& b : boards)
        configs.push_back(std::move(b.config));
    return configs;
}

namespace {

std::string readWhole(const std::filesystem::path& path) {
    // Binary mode keeps CR LF and every other byte as stored, which matters for packet and file
    // content. In the configuration itself trim() removes the CR.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<BoardConfig> loadBoardConfigs(const std::string& path) {
    namespace fs = std::filesystem;
    std::string text;
    try {
        text = readWhole(path);
    } catch (const std::runtime_error& e) {
        // A file that cannot be opened is reported with the same exception type as a bad line, so
        // a caller needs one handler for both.
        throw std::invalid_argument(e.what());
    }
    const fs::path base = fs::path(path).parent_path();
    // Relative names start from the configuration file's directory, not the current one:
    // "data/a.qwk" named in "boards/test.cfg" is read from "boards/data/a.qwk". Capturing by
    // reference works because the reader is used only during the parse below. What it throws
    // reaches contentOf(), which makes it an error of that line.
    FileReader reader = [&](const std::string& name) {
        fs::path p(name);
        return readWhole(p.is_absolute() ? p : base / p);
    };
    try {
        return parseBoardConfigs(text, reader);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(path + ": " + e.what());
    }
}

} // namespace nrover::sim
