#pragma once
// Running the external file-transfer program on the line: the pop-up, the
// command through the command interpreter with the serial line as its standard
// input and output. Its outcome is not examined.
#include <string>

namespace nrover {

struct Run;

void runTransfer(Run& run, const std::string& commandLine);

} // namespace nrover
