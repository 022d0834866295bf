#pragma once
// Leaving a board from its main menu: the good-bye command, optionally after
// two fixed keystroke groups, and the wait for the board to drop the line.
// Ends the call (CallEnded); it never returns.
namespace nrover {

struct Run;

[[noreturn]] void logOff(Run& run);

} // namespace nrover
