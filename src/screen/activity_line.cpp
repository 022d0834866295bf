/*
 * Writes the activity text into whichever of two fixed places the current view has, then puts the
 * cursor back.
 */
#include "screen/activity_line.h"

#include "platform/text_screen.h"
#include "screen/field_format.h"

#include <string>

namespace nrover {

namespace {
constexpr int statusRow = 9;
constexpr int statusCol = 14;
constexpr int fullScreenRow = 25;
constexpr int fullScreenCol = 1;
constexpr std::size_t activityWidth = 36;
constexpr const char* ellipsis = "...";
} // namespace

void writeActivityField(TextScreen& screen, bool fullScreen, std::string_view text) {
    CursorPos saved = screen.cursor();
    // Padding wipes a longer earlier text; the cut takes the dots first, so 34 characters keep
    // only two of them.
    std::string shown = fitField(std::string(text) + ellipsis, activityWidth);
    if (fullScreen)
        screen.writeAt(fullScreenRow, fullScreenCol, shown);
    else
        screen.writeAt(statusRow, statusCol, shown);
    screen.moveTo(saved.row, saved.col);
}

} // namespace nrover
