/*
 * Turns key notation into a list of key items and back again. The parser walks the notation once
 * from left to right, taking a quoted text or a blank-delimited word at each step, and stops at
 * the first fault with a message and no keys. Texts are checked as they are read, but their
 * placeholders stay unfilled, and the caller decides through isNamed which names exist. Formatting
 * relies on the same key table and the same pause unit, so that its output can be parsed again.
 */
#include "session/keys.h"

#include <charconv>

namespace nrover {

namespace {
constexpr std::string_view blanks = " \t";
constexpr int msPerSecond = 1000;
constexpr int maxPauseMs = 60 * msPerSecond;

struct TerminalKey {
    std::string_view name;
    std::string_view bytes;
};
// Searched by name when parsing and by bytes when formatting, so a new entry needs both a name and
// bytes that no other entry has.
constexpr TerminalKey terminalKeys[] = {
    {"TAB", "\t"},      {"ESC", "\x1b"},     {"UP", "\x1b[A"},
    {"DOWN", "\x1b[B"}, {"RIGHT", "\x1b[C"}, {"LEFT", "\x1b[D"},
};

const TerminalKey* terminalKeyNamed(std::string_view name) {
    for (const TerminalKey& key : terminalKeys)
        if (key.name == name) return &key;
    return nullptr;
}

// The view is empty when the bytes are not in the table.
std::string_view nameOfTerminalKey(std::string_view bytes) {
    for (const TerminalKey& key : terminalKeys)
        if (key.bytes == bytes) return key.name;
    return {};
}

bool typeable(char c) {
    // The cast makes the range test the same whether char is signed or not.
    const auto b = static_cast<unsigned char>(c);
    return b >= 32 && b <= 126;
}

// The placeholders of a text, each checked by isNamed; what is wrong, or "".
std::string checkText(std::string_view text, bool (*isNamed)(std::string_view)) {
    for (char c : text)
        if (!typeable(c)) return "a character that cannot be typed in a key text";
    // For "{user}" at 0, close is 5, the name is the 4 characters from 1, and the search resumes
    // at 6. A "}" with no "{" before it passes as plain text.
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at)) {
        const std::size_t close = text.find('}', at);
        if (close == std::string_view::npos) return "a \"{\" without its \"}\"";
        const std::string_view name = text.substr(at + 1, close - at - 1);
        if (!isNamed(name)) return "unknown placeholder {" + std::string(name) + "}";
        at = close + 1;
    }
    return {};
}

// Seconds as "2" or "0.5", to milliseconds; -1 when it is not such a number.
int pauseOf(std::string_view word) {
    const std::size_t dot = word.find('.');
    int whole = 0, tenths = 0;
    const std::string_view w = word.substr(0, dot);
    auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), whole);
    // Requiring the number to reach the end of the part refuses "2x", and the empty test refuses
    // ".5".
    if (w.empty() || error != std::errc() || end != w.data() + w.size()) return -1;
    if (dot != std::string_view::npos) {
        const std::string_view f = word.substr(dot + 1);
        // Exactly one digit may follow the dot, so "2." and "0.25" are refused.
        if (f.size() != 1 || f[0] < '0' || f[0] > '9') return -1;
        tenths = f[0] - '0';
    }
    // "2.5" gives 2 * 1000 + 5 * 100 = 2500.
    const long ms = long(whole) * msPerSecond + tenths * (msPerSecond / 10);
    return ms > maxPauseMs ? -1 : static_cast<int>(ms);
}
} // namespace

// An empty or all-blank notation gives keys without items, not a failure; wrong is written only on
// failure.
std::optional<Keys> parseKeys(std::string_view notation, bool (*isNamed)(std::string_view),
                              std::string& wrong) {
    Keys keys;
    std::size_t at = 0;
    // Takes the characters from at up to the next blank or the end, and leaves at just behind
    // them; at must lie within the notation, or substr throws.
    auto word = [&]() {
        const std::size_t end = notation.find_first_of(blanks, at);
        const std::string_view w = notation.substr(at, end - at);
        at = end == std::string_view::npos ? notation.size() : end;
        return w;
    };
    for (;;) {
        at = notation.find_first_not_of(blanks, at);
        if (at == std::string_view::npos) break;
        if (notation[at] == '"') {
            const std::size_t close = notation.find('"', at + 1);
            if (close == std::string_view::npos) {
                wrong = "a text without its closing quote";
                return std::nullopt;
            }
            const std::string_view text = notation.substr(at + 1, close - at - 1);
            if (std::string problem = checkText(text, isNamed); !problem.empty()) {
                wrong = problem;
                return std::nullopt;
            }
            keys.items.push_back({KeyItem::Kind::text, std::string(text), 0});
            at = close + 1;
            // Without this test, "A"CR would pass as two items.
            if (at < notation.size() && blanks.find(notation[at]) == std::string_view::npos) {
                wrong = "a blank is needed after a closing quote";
                return std::nullopt;
            }
            continue;
        }
        const std::string_view w = word();
        if (w == "CR") {
            keys.items.push_back({KeyItem::Kind::cr, {}, 0});
        } else if (w == "END") {
            keys.items.push_back({KeyItem::Kind::end, {}, 0});
        } else if (w == "pause") {
            at = notation.find_first_not_of(blanks, at);
            // A pause that ends the notation leaves at as npos, so word() must not be called then.
            const int ms = at == std::string_view::npos ? -1 : pauseOf(word());
            if (ms < 0) {
                wrong = "pause wants seconds from 0 to 60 (tenths as 0.5)";
                return std::nullopt;
            }
            keys.items.push_back({KeyItem::Kind::pause, {}, ms});
        } else if (const TerminalKey* key = terminalKeyNamed(w)) {
            // The item keeps the bytes to send, not the name, which is why formatKeys looks the
            // name up again.
            keys.items.push_back({KeyItem::Kind::terminalKey, std::string(key->bytes), 0});
        } else {
            wrong = "unknown key word \"" + std::string(w) + "\" (texts go in double quotes)";
            return std::nullopt;
        }
    }
    return keys;
}

std::string formatKeys(const Keys& keys) {
    std::string out;
    for (const KeyItem& item : keys.items) {
        // The blank between items is what parseKeys demands after a closing quote.
        if (!out.empty()) out += ' ';
        switch (item.kind) {
        case KeyItem::Kind::text:
            out += '"' + item.text + '"';
            break;
        case KeyItem::Kind::cr:
            out += "CR";
            break;
        case KeyItem::Kind::end:
            out += "END";
            break;
        case KeyItem::Kind::pause:
            // 500 becomes "0.5" and 2000 becomes "2"; anything finer than a tenth is cut off.
            out += "pause " + std::to_string(item.pauseMs / msPerSecond);
            if (item.pauseMs % msPerSecond)
                out += "." + std::to_string(item.pauseMs % msPerSecond / 100);
            break;
        case KeyItem::Kind::terminalKey:
            out += nameOfTerminalKey(item.text);
            break;
        }
    }
    return out;
}

} // namespace nrover
