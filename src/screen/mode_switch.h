#pragma once
// The switch between the status screen and the full-screen terminal view.
namespace nrover {

struct Run;

// To the terminal view: sets fullScreenMode, blanks rows 1 to 23 (row 24,
// where the board's text scrolls in, is kept) and row 25, and puts the
// notice "Mode switched to full screen..." on row 25 with the cursor after
// it; the next pass of the receive step shows the board's screen on rows 1 to
// 24, and on row 25 once the board writes there. Back: clears fullScreenMode, blanks rows 1 to 24
// and redraws the status screen and the session list. Blanks in the colours in effect.
void switchDisplayMode(Run& run);

} // namespace nrover
