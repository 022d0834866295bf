#include "driver/redial_wait.h"

#include "screen/run_screen.h"
#include "screen/status_screen.h"
#include "session/run.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* escKey = "\x1b";
constexpr const char* skipKey = "-";
constexpr const char* modeKey = "+";
constexpr const char* waitingText = "Waiting ";
constexpr const char* toRedialText = " s to redial ";
constexpr const char* skippedText = "Skipped ";

// The entry of the pass (up to the first empty name) that may be dialled
// first, among those not done; 0 when every one is done.
int earliestWaiting(const Run& run) {
    int earliest = 0;
    for (int i = 1; i <= maxEntries && !run.table.entry(i).boardName.empty(); ++i) {
        const SessionEntry& e = run.table.entry(i);
        if (e.done()) continue;
        if (earliest == 0 || e.redialAtMs < run.table.entry(earliest).redialAtMs) earliest = i;
    }
    return earliest;
}

// The wait is a visit of the entry waited for, in the report as on the screen.
void showWaiting(Run& run, const SessionEntry& entry, std::int64_t nowMs) {
    const std::int64_t seconds = (entry.redialAtMs - nowMs + 999) / 1000;
    run.report.markEntry();
    if (!run.fullScreenMode) {
        drawStatusScreen(run);
        drawSessionList(run);
        showBoardName(run.platform.screen, entry.boardName);
    }
    showActivity(run, waitingText + std::to_string(seconds) + toRedialText + entry.boardName);
}

// Returns false when the session is aborted meanwhile.
bool waitForEarliest(Run& run) {
    Platform& p = run.platform;
    for (;;) {
        const int index = earliestWaiting(run);
        if (index == 0) return true;
        SessionEntry& entry = run.table.entry(index);
        if (!waitingToRedial(run, entry)) return true;
        run.entryIndex = index; // the board waited for is the one shown
        showWaiting(run, entry, p.clock.monotonicMs());
        bool skipped = false;
        while (!skipped && waitingToRedial(run, entry)) {
            if (run.abortPending()) return false;
            const std::string key = p.keyboard.poll();
            if (key == escKey) return false;
            if (key == modeKey) switchDisplayMode(run);
            if (key == skipKey) {
                entry.status = statusDone;
                showActivity(run, skippedText + entry.boardName);
                skipped = true;
            } else if (key.empty()) {
                drawLiveFields(run);
                idle(p, {.eachSecond = clockShown(run), .atMs = entry.redialAtMs});
            }
        }
    }
}

} // namespace

void startRedialPause(Run& run, SessionEntry& entry) {
    if (entry.done()) return;
    entry.redialAtMs = run.platform.clock.monotonicMs() + run.conf.redialPause * 1000;
}

bool waitingToRedial(Run& run, const SessionEntry& entry) {
    return entry.redialAtMs > run.platform.clock.monotonicMs();
}

bool waitForRedial(Run& run) {
    const bool done = waitForEarliest(run);
    run.report.close();
    return done;
}

} // namespace nrover