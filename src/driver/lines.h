#pragma once
// A session on several lines: each line's calls run on a fiber of their own
// over the line's own port, clock (its call timer) and screen, and the
// session, on the program's own stack, is the one loop around them. It hands
// entries to free lines (driver/dispatcher.h), resumes the lines, draws the
// screen of all lines (screen/line_panels.h) and then waits once, over every
// line's descriptors, the keyboard and the signals, until the earliest
// deadline of all (platform/line_scheduler.h).
//
// The keys: Tab moves the focus to the next line, "-" and "+" go to the
// focused line's call (it skips its board, or shows its board's screen), Esc
// to every line's. When the last line is down after Esc or a termination
// signal, the session tells why and saves s-i-p.ses once, with every entry
// whose call was cut short.
#include "driver/driver.h"

#include <string>

namespace nrover {

// The capture log of line n (from 1): "LOG1", "LOG2", ...
std::string lineCaptureName(int line);

// Returns true when the session was aborted.
bool runLines(Run& session, const CallFunction& call, const LineSupply& supply);

} // namespace nrover
