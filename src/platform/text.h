#pragma once
// Case and blanks in the program's texts. Only the ASCII letters have a case:
// a-z and A-Z change, every other byte stays as it is, as everywhere the
// program compares or sends text in capitals.
#include <string>
#include <string_view>

namespace nrover {

inline char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

// Equal but for the case of letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The text without the blanks at either end; a blank is a space unless
// blanks names others.
std::string_view trimmed(std::string_view text, std::string_view blanks = " ");

} // namespace nrover
