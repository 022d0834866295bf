/*
 * Cuts a settings text into numbered lines and sorts a single line into header, setting, fault or
 * empty. The callback gets views into the caller's text, and a ConfLine's text, key and value
 * point there too, so that text must outlive them.
 */
#include "session/conf_lines.h"

#include "platform/text.h"

namespace nrover {

namespace {
constexpr std::string_view blanks = " \t";
}

void forEachLine(std::string_view text, const std::function<void(int, std::string_view)>& take) {
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        take(++number, line);
        // A last line without a line end still counts; a text that ends in one gives no extra
        // empty line.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

ConfLine confLine(std::string_view line) {
    ConfLine out;
    out.text = trimmed(line, blanks);
    if (out.text.empty()) return out;
    if (out.text.front() == '[') {
        out.kind = ConfLine::Kind::header;
        return out;
    }
    out.kind = ConfLine::Kind::fault;
    // The first "=" splits, so "a = b = c" has the value "b = c".
    const std::size_t equals = out.text.find('=');
    if (equals == std::string_view::npos) {
        out.fault = "expected \"key = value\", not \"" + std::string(out.text) + "\"";
        return out;
    }
    out.key = trimmed(out.text.substr(0, equals), blanks);
    out.value = trimmed(out.text.substr(equals + 1), blanks);
    if (out.key.empty()) {
        out.fault = "a value without a key";
        return out;
    }
    out.kind = ConfLine::Kind::setting;
    return out;
}

} // namespace nrover
