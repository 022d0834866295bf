#include "screen/live_fields.h"

#include "screen/clock_display.h"
#include "session/run.h"

namespace nrover {

namespace {
constexpr int recentTextRow = 21;
constexpr int recentTextCol = 3;
} // namespace

bool clockShown(Run& run) {
    return !run.fullScreenMode && run.platform.screen.drawn();
}

void drawLiveFields(Run& run) {
    if (run.fullScreenMode) return;
    refreshClock(run.platform.screen, run.platform.clock);
    run.platform.screen.writeAt(recentTextRow, recentTextCol, run.receive.recentText);
}

void pauseShowingClock(Run& run, std::int64_t ms, PauseKind kind) {
    run.capture.flush(); // nothing is taken in meanwhile: what came is on disk through it
    // What the last pass took in is shown through the pause as well.
    drawLiveFields(run);
    if (clockShown(run))
        pause(
            run.platform, ms, [&] { refreshClock(run.platform.screen, run.platform.clock); }, kind);
    else
        pause(run.platform, ms, {}, kind);
}

} // namespace nrover
