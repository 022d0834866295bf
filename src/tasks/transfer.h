#pragma once
// Running the external file-transfer program on the line: the pop-up, the
// command through the command interpreter with the serial line as its standard
// input and output, and what its outcome means for the call.
#include <cstdint>
#include <string>

namespace nrover {

struct Run;

// The door's side needs a moment to start before our transfer program does,
// and a moment to settle after it; uploads and the mail door wait the same.
inline constexpr std::int64_t beforeTransferMs = 3000;
inline constexpr std::int64_t afterTransferMs = 1000;

inline constexpr const char* uploadOfText = "Upload of ";
inline constexpr const char* downloadOfText = "Download of ";

// The pause before or after a transfer command: nothing is read off the line
// (it is the transfer program's), the clock on the status screen ticks, Esc
// and "-" end the call at once and a termination request as Esc does; other
// keys are dropped. The time limit is served at its end.
void transferPause(Run& run, std::int64_t ms);

// Runs the command in folder (empty: the current directory; a program named
// by a relative path is still found from the current directory) and returns true
// when it succeeded (exit status 0). A command that fails, is killed or does
// not exist is a failed transfer, and the last lines it wrote on its standard
// error are shown (and so reported) first. While it runs the program waits in
// its idle loop: the line is relayed, the clock ticks, and the call's time
// limit holds (a command still running when it passes is stopped, and the
// next wait ends the call). Esc and "-" stop the command and then end the
// call as they do anywhere, and so does a termination request; other keys
// are dropped.
bool runTransfer(Run& run, const std::string& commandLine, const std::string& folder = {});

// Shows "Upload of NAME failed" or "Download of NAME failed" (ofText says
// which) and counts the failed transfer.
void transferFailed(Run& run, const char* ofText, const std::string& name);

} // namespace nrover
