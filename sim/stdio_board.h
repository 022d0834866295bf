#pragma once
// One simulated board on a line that a server outside has already set up:
// the standard input of a program run by inetd, by telnetd in place of login,
// or by sshd as its forced command. The line is one descriptor for reading
// and writing (a socket or a terminal); a terminal is put in raw mode for
// the call, so that the bytes pass as they are, and back afterwards.
//
// The call starts at once with the board's greeting and lasts until the
// caller goes or the board hangs up. Its transcript is the board's next one
// in the call directory (see call_record.h); transfers run lrzsz on the line.
#include "sim/board_config.h"

#include <iosfwd>
#include <string>

namespace nrover::sim {

// Throws std::runtime_error unless fd is a line to serve on.
void requireLine(int fd);

// Serves the call on fd until it ends or stopFd becomes readable. Returns how
// the call ended, as the transcript's last line says it. Throws
// std::runtime_error when fd is no line to serve on.
std::string serveStdioCall(BoardConfig board, int fd, const std::string& callDir, int stopFd,
                           std::ostream& log);

} // namespace nrover::sim
