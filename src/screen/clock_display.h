#pragma once
// The time of day as a person reads it, and the Date and Time fields of the
// status screen.
#include <string>
#include <string_view>

namespace nrover {

class Clock;
class TextScreen;

// The 11-character 12-hour form of a 24-hour "HH:MM:SS": hours 00 to 12 keep
// their two digits and take "am" (so noon is "12:..am" and the hour after
// midnight "00:..am"); 13 to 23 take "pm", written " 1" to " 9", "10", "11".
std::string formatTime12(std::string_view hhmmss);

// The date "MM-DD-YYYY" as a log of many nights sorts it, "YYYY-MM-DD"; a
// text of another shape comes back unchanged.
std::string isoDate(std::string_view mmddyyyy);

// Writes the date at row 10, column 14 and the 12-hour time at row 11,
// column 14, in the colours in effect, and leaves the cursor where it was.
// Draws unconditionally; callers call it only while the status screen shows.
void refreshClock(TextScreen& screen, Clock& clock);

} // namespace nrover
