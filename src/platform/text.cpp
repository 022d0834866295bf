/*
 * Applies the header's single-character case rules to whole strings, and compares and trims
 * without copying.
 */
#include "platform/text.h"

namespace nrover {

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upperCase(c);
    return out;
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lowerCase(c);
    return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperCase(a[i]) != upperCase(b[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    // Empty or all blanks: substr would throw if it started at npos.
    if (first == std::string_view::npos) return {};
    // For "  ab " first is 2 and the last is 3, so 3 - 2 + 1 = 2 characters stay.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace nrover
