#pragma once
// The program's own settings, read from the optional file "nrover.conf"
// beside nrover.cfg: values of the whole run, and sections that belong to one
// board each. Every value has a default, so a run without the file behaves as
// it would with an empty one.
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

inline constexpr const char* confFileName = "nrover.conf";
inline constexpr int maxLines = 16;

// The settings of one "[board NAME]" section.
struct BoardSection {
    std::string name;    // as written in the header, matched without regard to case
    int line = 0;        // the header's line in the file
    std::string dialect; // the dialect file's name (dialect_file.h); empty: the built-in
};

struct ProgramConf {
    // Seconds between two attempts at the same board.
    long redialPause = 30;
    // Seconds of silence from a connected board that end the call; 0: no limit.
    long idleLimit = 300;
    // The lines a session calls on at once (several need the virtual modem).
    int lines = 1;

    std::vector<BoardSection> boards;

    // The section of the board of that name, or null when it has none.
    const BoardSection* board(std::string_view name) const;
};

// The number of lines a value gives, 1 to maxLines; 0 when it gives none.
int readLineCount(std::string_view value);
// The setting that asks for several lines, as the user wrote it: "--lines 3"
// (byOption), or "lines = 3 in nrover.conf".
std::string linesSetting(int lines, bool byOption);
// Several lines on a port that is a modem device (variable "NROVER_COM1",
// device "/dev/ttyS0"): the message of the check and of the run.
std::string linesOnDeviceProblem(std::string_view setting, std::string_view variable,
                                 std::string_view device);

} // namespace nrover
