#include "tasks/program_path.h"

namespace nrover {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Characters that stand for themselves in an unquoted shell word.
bool isLiteral(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_./:@%+,-=").find(c) != std::string_view::npos;
}

// The end of the word that starts at from: literal characters, or quoted
// text with nothing the shell would expand.
std::size_t wordEnd(std::string_view line, std::size_t from, bool& plain) {
    plain = true;
    std::size_t at = from;
    while (at < line.size() && !isBlank(line[at])) {
        const char c = line[at];
        if (c == '\'' || c == '"') {
            const std::size_t close = line.find(c, at + 1);
            if (close == std::string_view::npos) {
                plain = false;
                return line.size();
            }
            for (std::size_t i = at + 1; i < close; ++i)
                if (c == '"' && std::string_view("$`\\").find(line[i]) != std::string_view::npos)
                    plain = false;
            at = close + 1;
        } else {
            if (!isLiteral(c)) plain = false;
            ++at;
        }
    }
    return at;
}

// The word as the shell reads it, quotes taken away.
std::string unquoted(std::string_view word) {
    std::string text;
    for (char c : word)
        if (c != '\'' && c != '"') text += c;
    return text;
}

bool isAssignment(const std::string& word) {
    const std::size_t eq = word.find('=');
    if (eq == 0 || eq == std::string::npos) return false;
    for (std::size_t i = 0; i < eq; ++i) {
        const char c = word[i];
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (i > 0 && c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// "../" once for each part of folder; "" when folder is not a plain
// relative path below the working directory.
std::string wayBack(std::string_view folder) {
    if (folder.empty() || folder.front() == '/') return {};
    std::string back;
    std::size_t from = 0;
    while (from <= folder.size()) {
        std::size_t slash = folder.find('/', from);
        if (slash == std::string_view::npos) slash = folder.size();
        const std::string_view part = folder.substr(from, slash - from);
        if (part == "." || part == "..") return {};
        if (!part.empty()) back += "../";
        from = slash + 1;
    }
    return back;
}

} // namespace

std::string commandFromFolder(std::string_view commandLine, std::string_view folder) {
    const std::string back = wayBack(folder);
    if (back.empty()) return std::string(commandLine);
    std::size_t at = 0;
    for (;;) {
        while (at < commandLine.size() && isBlank(commandLine[at]))
            ++at;
        if (at == commandLine.size()) return std::string(commandLine);
        bool plain = false;
        const std::size_t end = wordEnd(commandLine, at, plain);
        if (!plain) return std::string(commandLine);
        const std::string word = unquoted(commandLine.substr(at, end - at));
        if (isAssignment(word)) {
            at = end;
            continue;
        }
        // A name without "/" is looked up in PATH, wherever the command runs.
        if (word.find('/') == std::string::npos || word.front() == '/')
            return std::string(commandLine);
        std::string line(commandLine);
        std::size_t from = at;
        while (line.compare(from, 2, "./") == 0)
            from += 2; // "./down.sh" is "../down.sh" from the folder, not ".././down.sh"
        line.replace(at, from - at, back);
        return line;
    }
}

} // namespace nrover
