#pragma once
// What the receive step keeps from one pass to the next during a call: the
// current line and what it has matched, the raw line, the recent text shown on
// the status screen, and the line-error state the error trap keeps.
#include "session/board_screen.h"
#include "session/line_buffer.h"
#include "session/screen_match.h"

#include <string>

namespace nrover {

struct ReceiveState {
    LineBuffer lineBuffer;
    std::string rawLine;
    std::string recentText;
    bool noiseFilter = false;
    int commErrorCount = 0;
    BoardScreen boardScreen;
    ScreenMatch screenMatch;              // what stands on it, for dialects that look there
    BoardScreen::RowMask viewPending = 0; // rows the terminal view has yet to show
};

} // namespace nrover
