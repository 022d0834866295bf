/*
 * Brings the clock up to date, then writes the recent text; refreshClock puts the cursor back
 * after its own writes, the text's write does not.
 */
#include "screen/live_fields.h"

#include "platform/text_screen.h"
#include "screen/clock_display.h"

namespace nrover {

namespace {
constexpr int recentTextRow = 21;
constexpr int recentTextCol = 3;
} // namespace

void drawLiveFields(TextScreen& screen, Clock& clock, std::string_view recentText) {
    refreshClock(screen, clock);
    screen.writeAt(recentTextRow, recentTextCol, recentText);
}

} // namespace nrover
