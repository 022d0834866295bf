#pragma once
// Gives the user's terminal back as it was found, however the program ends.
// The terminal screen and keyboard record here what they change; the first
// record also arranges for restoreTerminal() to run at exit and on a fatal
// signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT), after which the
// signal takes its earlier course.
#include <string_view>

namespace nrover {

// Leaves full-screen mode if a screen is shown and sets every held terminal
// back to the modes it had. Only writes to descriptors and sets terminal modes,
// so a signal handler may call it; calling it again changes nothing. A screen
// shown when it runs draws nothing more.
void restoreTerminal();

// For the terminal backends. The first holder of a terminal device keeps its
// modes as they are now; the last release sets them back. fd must be a tty.
void holdTerminalModes(int fd);
void releaseTerminalModes(int fd);

// The bytes (cut at 256) that take the terminal on fd out of full-screen
// mode; restoreTerminal() writes them once while the screen is shown.
void setScreenLeave(int fd, std::string_view bytes);
// The screen has been given back by other means (or is gone).
void clearScreenLeave();
// True from setScreenLeave() until clearScreenLeave() or restoreTerminal().
bool screenShown();

} // namespace nrover
