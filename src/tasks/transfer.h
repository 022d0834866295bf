#pragma once
// Running the external file-transfer program on the line: the pop-up, the
// command through the command interpreter with the serial line as its standard
// input and output. Its outcome is not examined.
#include <cstdint>
#include <string>

namespace nrover {

struct Run;

// The door's side needs a moment to start before our transfer program does,
// and a moment to settle after it; uploads and the mail door wait the same.
inline constexpr std::int64_t beforeTransferMs = 3000;
inline constexpr std::int64_t afterTransferMs = 1000;

void runTransfer(Run& run, const std::string& commandLine);

} // namespace nrover
