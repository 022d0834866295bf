/*
 * Runs a small key loop that edits one line of text in a bracketed field and redraws it after each
 * one-byte key other than Enter.
 */
#include "screen/line_field.h"

#include "platform/platform.h"
#include "platform/text.h"
#include "screen/field_format.h"

namespace nrover {

namespace {
constexpr int fieldRow = 11;
constexpr char keyEnter = 13;
constexpr char keyEsc = 27;
constexpr char keyBackspace = 8;
constexpr const char* fieldOpen = "[";
constexpr const char* fieldClose = "]";
} // namespace

std::string readLineField(Platform& platform, int width) {
    TextScreen& screen = platform.screen;
    // With integer division a width of 35 gives 39 - 18 = 21, where 39 - 35 / 2 would give 22.
    const int bracketCol = 39 - (width + 1) / 2; // 39 - width/2, rounded down
    const int textCol = bracketCol + 1;
    const std::string blank(static_cast<std::size_t>(width), ' ');
    screen.writeAt(fieldRow, bracketCol, fieldOpen + blank + fieldClose);
    screen.moveTo(fieldRow, textCol);
    screen.setCursorVisible(true);

    std::string text;
    for (;;) {
        // Checked on every pass, before the next key. The empty result is the same as Enter on an
        // empty field, so a caller that must tell them apart has to ask the clock.
        if (platform.clock.stopRequested()) return {};
        std::string key = platform.keyboard.poll();
        if (key.empty()) {
            idle(platform);
            continue;
        }
        if (key.size() != 1) continue; // an extended key: code 0 and a scan code
        char c = key[0];
        if (c == keyEnter) return text;
        if (c == keyEsc) {
            text.clear();
        } else if (c == keyBackspace) {
            if (!text.empty()) text.pop_back();
        } else if (static_cast<int>(text.size()) < width) {
            text += upperCase(key);
        }
        // The blanks go first, to wipe the characters that Backspace or Esc took away.
        screen.writeAt(fieldRow, textCol, blank);
        screen.writeAt(fieldRow, textCol, text);
    }
}

} // namespace nrover
