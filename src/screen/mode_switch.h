#pragma once
// The two ways the screen is laid out: the status screen and the full-screen
// terminal view.
namespace nrover {

class TextScreen;

// Clears for the terminal view: blanks rows 1 to 23 (row 24, where the
// board's text scrolls in, is kept) and row 25, and puts the notice "Mode
// switched to full screen..." on row 25 with the cursor after it. Blanks in
// the colours in effect.
void clearForTerminalView(TextScreen& screen);
// Clears for the status screen coming back: blanks rows 1 to 24.
void clearForStatusScreen(TextScreen& screen);

} // namespace nrover
