#pragma once
// The status screen of a session on several lines: the session's header
// (its name, the date and time, the start time and the counters),
// one panel per line (its board, what it is doing, what the board said last,
// the time left on its call) and the session list beside them. The focused
// line (the one the keys "-" and "+" act on) is marked and shown in black on
// light grey; on a session of up to eight lines each panel has two rows, the
// second for what the board said, beyond that one row.
#include <span>
#include <string>
#include <string_view>

namespace nrover {

class Clock;
class SessionTable;
class TextScreen;
struct SessionCounters;

struct LinePanel {
    std::string_view board;    // "" while the line waits for a board
    std::string_view status;   // its last activity, or what a free line waits for
    std::string_view activity; // what its board said last
    std::string clock;         // "mm:ss" left on the call, or ""
};

struct LinesScreen {
    std::string_view sessionName;
    const SessionCounters& counters; // as they are now: calls on other lines raise them
    int focus = 0;                   // index into panels
    int focusEntry = 0; // the entry of the focused line, highlighted in the list (0: none)
};

// Draws the whole screen (it clears it first) in yellow on blue.
void drawLinesScreen(TextScreen& screen, Clock& clock, const LinesScreen& values,
                     std::span<const LinePanel> panels, const SessionTable& table);

// "mm:ss" of the milliseconds given (-1: ""), hours added to the minutes.
std::string panelClock(std::int64_t ms);

} // namespace nrover
