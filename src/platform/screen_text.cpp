/*
 * Turns a screen into text by trimming each row, translating its bytes to UTF-8 or ASCII
 * substitutes, and joining the rows from the first to the last non-empty one, with blank rows
 * between them kept. A separate check reports whether the environment's locale uses UTF-8.
 */
#include "platform/screen_text.h"

#include "platform/cp437.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace nrover {

namespace {
constexpr std::uint8_t boxFirst = 0xb3; // the box-drawing range of code page 437
constexpr std::uint8_t boxLast = 0xda;

char asciiGlyph(std::uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7f) return static_cast<char>(byte);
    if (byte == 0) return ' ';
    if (byte == 0xc4 || byte == 0xcd) return '-';
    if (byte == 0xb3 || byte == 0xba) return '|';
    // The straight lines lie in this same range, so they have to be picked out first; tested
    // earlier, this would turn them into "+" too.
    if (byte >= boxFirst && byte <= boxLast) return '+';
    return '?';
}

std::string rowLine(const ScreenModel& screen, int row, bool utf8) {
    std::string bytes = screen.rowText(row);
    // The explicit length 2 keeps the NUL in the set of blanks.
    const std::size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
    bytes.resize(end == std::string::npos ? 0 : end + 1);
    std::string line;
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        // A zero byte is a blank, so it becomes a space by the ASCII path in UTF-8 output as well.
        if (utf8 && byte != 0) {
            line += cp437ToUtf8(byte);
        } else {
            line += asciiGlyph(byte);
        }
    }
    return line;
}
} // namespace

std::string screenLines(const ScreenModel& screen, bool utf8) {
    std::string rows[screenRows];
    int first = 0;
    int last = -1;
    for (int row = 1; row <= screenRows; ++row) {
        rows[row - 1] = rowLine(screen, row, utf8);
        if (rows[row - 1].empty()) continue;
        if (last < 0) first = row - 1;
        last = row - 1;
    }
    std::string text;
    for (int i = first; i <= last; ++i)
        text += rows[i] + "\n";
    return text;
}

bool localeTakesUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because the next setlocale call may overwrite the string it returned.
    const std::string saved = current != nullptr ? current : "C";
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

} // namespace nrover
