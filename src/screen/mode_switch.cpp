#include "screen/mode_switch.h"

#include "screen/session_list.h"
#include "screen/status_screen.h"
#include "session/board_screen.h"
#include "session/run.h"

#include <string>

namespace nrover {

namespace {
constexpr int noticeRow = 25;
constexpr int lastScrollRow = 24;
constexpr const char* fullScreenNotice = "Mode switched to full screen...";

void blankRow(TextScreen& screen, int row, int width) {
    screen.writeAt(row, 1, std::string(static_cast<std::size_t>(width), ' '));
}
} // namespace

void switchDisplayMode(Run& run) {
    TextScreen& screen = run.platform.screen;
    if (!run.fullScreenMode) {
        run.fullScreenMode = true;
        // From the outside in: rows 1 and 23, 2 and 22, ... 12 (twice).
        for (int k = 1; k <= 12; ++k) {
            blankRow(screen, k, screenCols);
            blankRow(screen, lastScrollRow - k, screenCols);
        }
        blankRow(screen, noticeRow, screenCols - 1);
        screen.writeAt(noticeRow, 1, fullScreenNotice);
        // The board's screen comes up at the next pass, all but the notice's row.
        run.receive.viewPending =
            BoardScreen::allRows & ~(BoardScreen::RowMask{1} << (noticeRow - 1));
        return;
    }
    run.fullScreenMode = false;
    for (int row = 1; row <= lastScrollRow; ++row)
        blankRow(screen, row, screenCols);
    drawStatusScreen(run);
    drawSessionList(run);
}

} // namespace nrover
