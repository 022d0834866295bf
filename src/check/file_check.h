#pragma once
// A check of the user's files without a call: nrover.cfg, bbsinfo.nr and,
// when one is named, the session file, each read by the loader a run uses,
// then every value and field judged by what the run would do with it.
// Nothing is written, no port is opened.
#include "check/findings.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace nrover {

class CheckHost;
class Files;

// sessionTail is the session name as the command line gives it (may be empty).
// linesOption: --lines N given with --check (0: nrover.conf's lines).
Findings checkFiles(Files& files, CheckHost& host, std::string_view sessionTail,
                    int linesOption = 0);

// Prints one line per finding, warnings marked so, then a summary line;
// returns the exit status: 1 when an error was found, else 0.
int reportFindings(const Findings& findings, std::FILE* out);

} // namespace nrover
