#pragma once
// The screen model as plain lines of text, for what a full-screen program
// leaves behind in the terminal it gives back: its last screen (the report
// box) stays readable above the shell's next prompt.
#include "platform/screen_model.h"

#include <string>

namespace nrover {

// The rows from the first to the last that hold anything but blanks, each
// without its trailing blanks and ending in "\n"; "" for a blank screen.
// Glyphs in UTF-8, or, where the terminal's character set cannot show them,
// box lines as "-", "|" and "+" and every other non-ASCII glyph as "?".
std::string screenLines(const ScreenModel& screen, bool utf8);

// Whether the user's locale (LC_CTYPE from the environment) writes UTF-8.
bool localeTakesUtf8();

} // namespace nrover
