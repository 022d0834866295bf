/*
 * Draws the screen of a session on several lines from values the caller passes in, keeping nothing
 * between calls but the converted frame. The frame goes down first, because its rows are full of
 * spaces that would wipe the values. The header, the panels and the session list are then written
 * over it. The number of panels decides whether each gets one row or two.
 */
#include "screen/line_panels.h"

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/text_screen.h"
#include "screen/clock_display.h"
#include "screen/counter_fields.h"
#include "screen/field_format.h"
#include "screen/screen_colors.h"
#include "screen/session_list.h"

#include <array>
#include <cstdio>
#include <vector>

namespace nrover {

namespace {
constexpr int firstPanelRow = 7;
constexpr int panelRowsTotal = 16; // rows 7 to 22
constexpr int panelCol = 3;
constexpr std::size_t panelWidth = 47;
constexpr std::size_t boardWidth = 16;
constexpr std::size_t statusWidth = 20;
constexpr std::size_t clockWidth = 5;
constexpr std::size_t activityIndent = 4;
// Half of 16 rows: eight panels of two rows fill the area exactly.
constexpr int twoRowLimit = panelRowsTotal / 2;

// The header: the session, the date and the time of day on row 4, the start
// time and the counters on row 5. The session's name has room for any name
// typed at start-up (eight characters and ".ses"); a counter has room for
// three digits after its sign's place.
constexpr Field sessionField{4, 13, 14};
constexpr Field dateField{4, 28, 10};
constexpr Field timeField{4, 39, 11};
// formatNumber puts a space on both sides, so 123 becomes " 123 " and the room of 4 cuts only the
// last space.
constexpr CounterFields counterFields{
    .startTime{5, 9, 8},
    .downloaded{5, 22, 4},
    .uploaded{5, 29, 4},
    .messages{5, 37, 4},
    .newLogs{5, 46, 4},
};

// Built on the first call and kept for the program's life, so the conversion from UTF-8 to the
// screen's one-byte characters happens once. The reference handed out stays valid.
const std::vector<std::string>& frame() {
    static const std::vector<std::string> rows = [] {
        const std::array<const char*, 24> utf8{
            " ┌───────────────────────────────────────────────┬────────────────────────────┐", // 2
            " │      Nightrover! 1.4 Session In Progress      │      BBS           Status  │", // 3
            " │Session :                                      │                            │", // 4
            " │Start          Down     Up     Msg     Logs    │                            │", // 5
            " ├───────────────────────────────────────────────┤                            │", // 6
            " │                                               │                            │", // 7
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │", // 18
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │",
            " │                                               │                            │", // 22
            " ├───────────────────────────────────────────────┴────────────────────────────┤", // 23
            " │[esc]-abort all  [tab]-next line  [+]-line's board  [-]-skip line's BBS     │", // 24
            " └────────────────────────────────────────────────────────────────────────────┘", // 25
        };
        std::vector<std::string> converted;
        for (const char* row : utf8)
            converted.push_back(utf8ToCp437(row));
        return converted;
    }();
    return rows;
}

// The parts add up to panelWidth: 3 for the mark and number, 16, 20 and 5 for the fields, and 3
// spaces between them, 47 in all. A change to one width has to be made up in another, or the row
// runs into the frame or leaves old colours showing.
std::string panelRow(int number, bool focused, const LinePanel& panel) {
    char lead[16];
    std::snprintf(lead, sizeof lead, "%c%2d", focused ? '>' : ' ', number);
    // A line without a board shows a dash in place of a name.
    const std::string board = panel.board.empty() ? std::string("-") : std::string(panel.board);
    return std::string(lead) + " " + fitField(board, boardWidth) + " " +
           fitField(panel.status, statusWidth) + " " + fitField(panel.clock, clockWidth);
}
} // namespace

// Part seconds round up, so "00:00" appears only when nothing is left: 1 ms gives "00:01" and
// 61001 ms gives "01:02". Minutes are not folded into hours, so 3600000 ms gives "60:00". A
// negative value means no time to show.
std::string panelClock(std::int64_t ms) {
    if (ms < 0) return {};
    const std::int64_t seconds = (ms + 999) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// Each block sets its own colours before it writes, and the yellow on blue set at the end is in
// effect when the session list is drawn.
void drawLinesScreen(TextScreen& screen, Clock& clock, const LinesScreen& values,
                     std::span<const LinePanel> panels, const SessionTable& table) {
    screen.setColors(colorYellow, colorBlue);
    screen.clear();
    const std::vector<std::string>& rows = frame();
    // The frame's first row belongs on screen row 2, hence the offset.
    for (std::size_t i = 0; i < rows.size(); ++i)
        screen.writeAt(static_cast<int>(i) + 2, 1, rows[i]);
    screen.setColors(colorLightCyan, colorBlue);
    writeField(screen, sessionField, values.sessionName);
    writeField(screen, dateField, clock.date());
    writeField(screen, timeField, formatTime12(clock.timeOfDay()));
    writeCounterFields(screen, counterFields, values.counters);
    // Eight panels take two rows each; a ninth switches them all to one row.
    const int rowsEach = static_cast<int>(panels.size()) <= twoRowLimit ? 2 : 1;
    // The second test stops at the area's last row, 22. With one row each, a seventeenth panel
    // would start at row 23, on the frame, and is not drawn.
    for (std::size_t i = 0; i < panels.size() && static_cast<int>(i) * rowsEach < panelRowsTotal;
         ++i) {
        const bool focused = static_cast<int>(i) == values.focus;
        const int row = firstPanelRow + static_cast<int>(i) * rowsEach;
        // Only the panel's first row is highlighted; the colours go back before the row for the
        // board's words is written.
        if (focused) screen.setColors(colorBlack, colorLightGrey);
        screen.writeAt(row, panelCol, panelRow(static_cast<int>(i) + 1, focused, panels[i]));
        screen.setColors(colorLightCyan, colorBlue);
        if (rowsEach == 2 && !panels[i].board.empty()) {
            // The latest of what the board said: the end of the text.
            std::string_view said = panels[i].activity;
            // 47 - 4 leaves 43 characters, so a text of 50 loses its first 7. The view is
            // shortened, not the caller's text.
            const std::size_t room = panelWidth - activityIndent;
            if (said.size() > room) said.remove_prefix(said.size() - room);
            screen.writeAt(row + 1, panelCol,
                           std::string(activityIndent, ' ') + fitField(said, room));
        }
    }
    screen.setColors(colorYellow, colorBlue);
    drawSessionList(screen, table, values.focusEntry);
}

} // namespace nrover
