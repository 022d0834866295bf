/*
 * Clears the screen, draws the closing box from a table of rows and then writes a one-line summary
 * into one of its blank rows. The frame has to come first, since its blank rows would erase the
 * summary. The same string goes to the screen and to note, so the two cannot differ.
 */
#include "screen/report_box.h"

#include "platform/cp437.h"
#include "platform/text_screen.h"

#include <array>
#include <string>

namespace nrover {

namespace {
constexpr int boxTop = 4;
constexpr const char* reportTop = "                                 ┌─────────────┐";
constexpr const char* reportTitle =
    " ┌───────────────────────────────┤ Nightrover! ├──────────────────────────────┐";
constexpr const char* reportTitleEnd =
    " │                               └─────────────┘                              │";
constexpr const char* reportBlank =
    " │                                                                            │";
constexpr const char* reportHeading =
    " │                                Session Report                              │";
constexpr const char* reportBottom =
    " └────────────────────────────────────────────────────────────────────────────┘";
// Rows 4 to 12.
constexpr std::array<const char*, 9> reportRows{reportTop,   reportTitle,   reportTitleEnd,
                                                reportBlank, reportHeading, reportBlank,
                                                reportBlank, reportBlank,   reportBottom};

// Index 6 of reportRows, as 10 - 4 = 6: the middle one of the three blank rows under the heading.
// It has to be changed along with boxTop or the order of the rows.
constexpr int summaryRow = 10;
constexpr int summaryCol = 10;
// No space follows the colon: a session called Night reads "Session Name:Night Completed at ...".
constexpr const char* sessionLabel = "Session Name:";
constexpr const char* completedAt = " Completed at ";
constexpr const char* onDate = " on ";
} // namespace

void showReportBox(TextScreen& screen, std::string_view sessionName, std::string_view time12,
                   std::string_view date) {
    screen.clear();
    int row = boxTop; // below three empty lines
    for (const char* text : reportRows)
        screen.writeAt(row++, 1, utf8ToCp437(text));

    std::string summary = sessionLabel;
    summary += sessionName;
    summary += completedAt;
    summary += time12;
    summary += onDate;
    summary += date;
    screen.writeAt(summaryRow, summaryCol, summary);
    screen.note(summary);
}

} // namespace nrover
