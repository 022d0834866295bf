/*
 * Matches names against wildcard patterns without recursion or allocation, and cuts paths at their
 * last slash into views of the caller's text, which must outlive them.
 */
#include "platform/name_match.h"

#include "platform/text.h"

namespace nrover {

bool hasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool nameMatches(std::string_view name, std::string_view pattern) {
    // Iterative glob with one backtrack point: linear in practice.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' ||
             (pattern[p] != '*' && upperCase(pattern[p]) == upperCase(name[n])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // Lets the latest star take one more character and retries after it: "ABAC" against
            // "*AC" fails at B, then the star grows to "AB" and the rest fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string_view directoryPart(std::string_view path) {
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // A file in the root keeps its slash: "/NAME" gives "/", since an empty result means no
    // directory.
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string_view lastPart(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace nrover
