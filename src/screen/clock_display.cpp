/*
 * Rewrites the clock's time and date texts for reading and sorting, and shows them in the status
 * screen's two clock fields.
 */
#include "screen/clock_display.h"

#include "platform/clock.h"
#include "platform/text_screen.h"

namespace nrover {

namespace {
constexpr int dateRow = 10;
constexpr int timeRow = 11;
constexpr int clockCol = 14;
constexpr const char* morning = "am";
constexpr const char* afternoon = "pm";
} // namespace

std::string formatTime12(std::string_view hhmmss) {
    std::string_view hourText = hhmmss.substr(0, 2);
    int hour = 0;
    for (char c : hourText)
        if (c >= '0' && c <= '9') hour = hour * 10 + (c - '0');
    std::string out;
    const char* suffix = morning;
    // "13:05:09" becomes " 1:05:09 pm": 13 - 12 gives " 1", while 23 gives " 11", whose last two
    // characters are kept. Both forms stay two wide.
    if (hour > 12) {
        suffix = afternoon;
        std::string spaced = " " + std::to_string(hour - 12);
        out = spaced.substr(spaced.size() - 2);
    } else {
        out = hourText;
    }
    // The test keeps substr from throwing on a text shorter than two characters.
    if (hhmmss.size() > 2) out += hhmmss.substr(2, 6);
    out += ' ';
    out += suffix;
    return out;
}

std::string isoDate(std::string_view mmddyyyy) {
    // Only the length and the two dashes are checked, not the digits; "07-04-1999" gives
    // "1999-07-04".
    if (mmddyyyy.size() != 10 || mmddyyyy[2] != '-' || mmddyyyy[5] != '-')
        return std::string(mmddyyyy);
    std::string iso(mmddyyyy.substr(6, 4));
    iso += '-';
    iso += mmddyyyy.substr(0, 5);
    return iso;
}

void refreshClock(TextScreen& screen, Clock& clock) {
    CursorPos saved = screen.cursor();
    screen.writeAt(dateRow, clockCol, clock.date());
    screen.writeAt(timeRow, clockCol, formatTime12(clock.timeOfDay()));
    screen.moveTo(saved.row, saved.col);
}

} // namespace nrover
