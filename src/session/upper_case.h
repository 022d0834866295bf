#pragma once
// Letters a-z turned into A-Z; nothing else changes, as everywhere the program
// compares or sends text in capitals.
#include <string>
#include <string_view>

namespace nrover {

inline char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upperCase(c);
    return out;
}

} // namespace nrover
