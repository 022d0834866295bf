/*
 * Draws the status screen as a fixed frame with labels and writes the values into fields whose
 * positions are kept as constants. drawStatusScreen lays down the frame and then fills it, since
 * the frame's blanks would erase values written earlier. The smaller functions rewrite single
 * fields later on and leave the choice of colours to their caller.
 */
#include "screen/status_screen.h"

#include "platform/cp437.h"
#include "platform/text.h"
#include "platform/text_screen.h"
#include "screen/clock_display.h"
#include "screen/counter_fields.h"
#include "screen/field_format.h"
#include "screen/screen_colors.h"

#include <array>
#include <string>
#include <vector>

namespace nrover {

namespace {

// Rows 2 to 24, each written from column 1; column 80 stays untouched.
constexpr int frameTop = 2;
// The field constants below count columns in these rows with the leading space as column 1, so a
// label that is moved here needs its field moved too.
constexpr std::array<const char*, 23> frameRows{
    " ┌────────────────────────────────────────────────────────────────────────────┐", // 2
    " │                     Nightrover! 1.4 Session In Progress                    │", // 3
    " └────────────────────────────────────────────────────────────────────────────┘", // 4
    " ┌───────────────────────────────────────────────┬────────────────────────────┐", // 5
    " │Current Status                                 │      BBS           Status  │", // 6
    " │Session  :                                     │                            │", // 7
    " │BBS      :                                     │                            │", // 8
    " │Function :                                     │                            │", // 9
    " │Date     :                                     │                            │", // 10
    " │Time     :                                     │                            │", // 11
    " ├───────────────────────────────────────────────┤                            │", // 12
    " │General Status                                 │                            │", // 13
    " │Start time       :                             │                            │", // 14
    " │Files Downloaded :       Kill .REP files :     │                            │", // 15
    " │Files Uploaded   :       Redial Limit    :     │                            │", // 16
    " │Messages sent    :       SesRep :              │                            │", // 17
    " │New Logs Created :       Numbers to Call :     │                            │", // 18
    " ├───────────────────────────────────────────────┴────────────────────────────┤", // 19
    " │Current Activity :                                                          │", // 20
    " │                                                                            │", // 21
    " ├────────────────────────────────────────────────────────────────────────────┤", // 22
    " │[esc]-abort session     [+]-toggle mode full screen     [-] skip to next BBS│", // 23
    " └────────────────────────────────────────────────────────────────────────────┘", // 24
};

// Each field has the room up to the next label or the frame's line.
constexpr Field sessionField{7, 14, 36};
// 36 characters from column 14 end at column 49, just before the frame's line at column 50.
constexpr Field boardField{8, 14, 36};
// The counters on rows 15 to 18 have columns 22 to 27, as the labels to their right start at
// column 28; the start time has its row to itself and runs to column 49.
constexpr CounterFields counterFields{
    .startTime{14, 22, 28},
    .downloaded{15, 22, 6},
    .uploaded{16, 22, 6},
    .messages{17, 22, 6},
    .newLogs{18, 22, 6},
};
// Begins right after the colon at column 44, one column further left than the two settings above
// it.
constexpr Field numbersToCallField{18, 45, 5};
constexpr Field killRepField{15, 46, 4};
constexpr Field redialLimitField{16, 46, 4};
// The shorter label SesRep leaves columns 37 to 49 for the file name.
constexpr Field sessionReportField{17, 37, 13};
// Less than the field's 36 columns: the name takes columns 14 to 43.
constexpr std::size_t boardNameWidth = 30;

const std::vector<std::string>& frame() {
    // Converted once, at the first call, and kept for later draws, so the returned reference stays
    // valid between calls.
    static const std::vector<std::string> rows = [] {
        std::vector<std::string> converted;
        for (const char* row : frameRows)
            converted.push_back(utf8ToCp437(row));
        return converted;
    }();
    return rows;
}

} // namespace

void drawStatusScreen(TextScreen& screen, Clock& clock, const StatusValues& values) {
    screen.setColors(colorYellow, colorBlue);
    int row = frameTop;
    for (const std::string& text : frame())
        screen.writeAt(row++, 1, text);

    screen.setColors(colorLightCyan, colorBlue);
    showSessionName(screen, values.sessionName);
    refreshClock(screen, clock);
    writeSessionCounters(screen, values.counters);
    writeField(screen, numbersToCallField, formatNumber(values.numbersToCall));
    writeField(screen, killRepField, values.killRepFiles);
    writeField(screen, redialLimitField, values.redialLimit);
    writeField(screen, sessionReportField, upperCase(values.sessionReportFile));
    screen.setColors(colorYellow, colorBlue);
}

void writeSessionCounters(TextScreen& screen, const SessionCounters& counters) {
    writeCounterFields(screen, counterFields, counters);
}

void showSessionName(TextScreen& screen, std::string_view sessionName) {
    writeField(screen, sessionField, sessionName);
}

void showBoardName(TextScreen& screen, std::string_view boardName) {
    std::string name(boardName);
    // The empty test is needed because substr(1) on an empty string throws. Only the first
    // character changes: nightOwl becomes NightOwl.
    if (!name.empty()) name = upperCase(name.substr(0, 1)) + name.substr(1);
    writeField(screen, boardField, fitField(name, boardNameWidth));
}

} // namespace nrover
