/*
 * Quotes a path only when it is empty or holds a character outside a fixed plain set.
 */
#include "platform/shell_word.h"

namespace nrover {

namespace {
bool plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_./:@%+=,-").find(c) != std::string_view::npos;
}
} // namespace

std::string shellWord(std::string_view path) {
    bool needsQuotes = path.empty();
    for (char c : path)
        needsQuotes |= !plain(c);
    if (!needsQuotes) return std::string(path);
    std::string word = "'";
    for (char c : path) {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

std::string fileArgument(std::string_view path) {
    if (!path.empty() && path.front() == '-') return shellWord("./" + std::string(path));
    return shellWord(path);
}

} // namespace nrover
