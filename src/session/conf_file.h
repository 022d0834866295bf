#pragma once
// Reading "nrover.conf": lines of "key = value", "#" beginning a comment that
// runs to the end of its line, blank lines, and "[board NAME]" headers that
// begin the section of one board. Every fault is told with the file's name
// and its line: an unknown key, a bad value, a line that is none of these.
#include "session/program_conf.h"

#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class Files;

struct ConfReading {
    ProgramConf conf;                  // the defaults, with every good line taken
    std::vector<std::string> problems; // "nrover.conf: line 3: ...", in file order
};

ConfReading readConf(std::string_view text);

// The file beside nrover.cfg read as a run takes it: a missing file gives the
// defaults. Nothing is thrown for a fault of its content, which is told in
// problems; a file that exists and cannot be read is one problem.
ConfReading readConfFile(Files& files);

// For start-up: the settings, or StartupError with the first problem.
ProgramConf loadProgramConf(Files& files);

} // namespace nrover
