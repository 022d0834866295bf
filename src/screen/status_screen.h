#pragma once
// The status screen: the frame with its labels on rows 2 to 24, and the values
// written into its fields. Every function here draws unconditionally; the
// callers test fullScreenMode first.
#include <string_view>

namespace nrover {

class Clock;
class TextScreen;
struct SessionCounters;

// The session's values the status screen shows besides the clock.
struct StatusValues {
    std::string_view sessionName;
    const SessionCounters& counters;
    int numbersToCall;
    std::string_view killRepFiles; // the settings as stored
    std::string_view redialLimit;
    std::string_view sessionReportFile;
};

// Draws the frame and labels in yellow on blue, then the session's values
// (session name, date and time, start time, the counters, numbers to call and
// the settings shown) in light cyan on blue, and leaves yellow on blue in
// effect. Does not clear the screen and leaves the BBS and Function fields
// and the session list panel blank. Every value is cut to the room its
// field has before the next label or the frame.
void drawStatusScreen(TextScreen& screen, Clock& clock, const StatusValues& values);

// Rewrites the start time and the four counters the calls change, in the
// colours in effect (after a call).
void writeSessionCounters(TextScreen& screen, const SessionCounters& counters);

// Writes the session's name into the Session field, cut to its room.
void showSessionName(TextScreen& screen, std::string_view sessionName);

// Writes the board's name into the BBS field, first character in upper case,
// filled or cut to 30 characters, in the colours in effect.
void showBoardName(TextScreen& screen, std::string_view boardName);

} // namespace nrover
