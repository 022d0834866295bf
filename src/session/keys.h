#pragma once
// Keystrokes as a dialect writes them: texts in double quotes, CR for a
// carriage return, END for the call's command end (a CR, or nothing when the
// board takes single keys), "pause SECONDS" for a pause (tenths allowed: 0.5),
// and the keys of a terminal that full-screen boards read for their forms and
// lightbars: TAB, ESC and the cursor keys UP, DOWN, RIGHT, LEFT (sent as an
// ANSI terminal sends them).
// A text may hold placeholders in braces, {user} say, filled in when the keys
// are typed; which ones there are is the dialect's business (dialect.h).
//
//     "g;y" CR             the text and one carriage return
//     "H" END "E" END END  single-key commands
//     "Y" pause 0.5 CR     a pause between two keys
//     "A" pause 1 DOWN CR  the second entry of a lightbar list
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

struct KeyItem {
    enum class Kind { text, cr, end, pause, terminalKey };
    Kind kind = Kind::text;
    std::string text; // for text: as written, placeholders unfilled; for terminalKey: its bytes
    int pauseMs = 0;  // for pause
    bool operator==(const KeyItem&) const = default;
};

struct Keys {
    std::vector<KeyItem> items;
    bool operator==(const Keys&) const = default;
};

// The keys of a notation, or what is wrong with it in wrong. A text holding a
// character that cannot be typed (a control code, a byte above 126) or a
// placeholder that isNamed does not know is wrong.
std::optional<Keys> parseKeys(std::string_view notation, bool (*isNamed)(std::string_view),
                              std::string& wrong);
// The notation that parseKeys reads back as the same keys.
std::string formatKeys(const Keys& keys);

} // namespace nrover
