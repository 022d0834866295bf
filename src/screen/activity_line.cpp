#include "screen/activity_line.h"

#include "screen/field_format.h"
#include "session/run.h"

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

void showActivity(Run& run, std::string_view text) {
    TextScreen& screen = run.platform.screen;
    CursorPos saved = screen.cursor();
    std::string shown = fitField(std::string(text) + ellipsis, activityWidth);
    if (run.fullScreenMode)
        screen.writeAt(fullScreenRow, fullScreenCol, shown);
    else
        screen.writeAt(statusRow, statusCol, shown);
    screen.moveTo(saved.row, saved.col);
    run.report.writeActivity(run.platform.clock.timeOfDay(), text);
    screen.note(text);
}

} // namespace nrover
