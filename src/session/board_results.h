#pragma once
// What each entry of the session came to: how its call ended and what mail
// and files moved. The parts of the program that end a call or move a file
// record it here; the report's results table reads it.
#include "session/session_table.h"

#include <array>
#include <cstdint>
#include <string>

namespace nrover {

enum class CallEnding {
    none,           // not called (yet), or done by "-" before an answer
    reached,        // the board answered
    cutShort,       // it answered, but the call was cut before its jobs were done
    givenUp,        // at the redial limit, to ZOZEDED.SES
    notInDirectory, // the name is in no record of bbsinfo.nr
};

// A packet or file moved, as it now stands.
struct MovedFile {
    std::string name; // "" when none moved
    std::uint64_t bytes = 0;
};

struct BoardResult {
    CallEnding ending = CallEnding::none;
    MovedFile packet;  // the mail packet filed into the packet folder
    MovedFile replies; // the reply packet sent
    int filesDown = 0;
    int filesUp = 0;
};

// One result for each entry of the session table, by entry number from 1.
class BoardResults {
public:
    BoardResult& entry(int i) { return results_.at(static_cast<std::size_t>(i - 1)); }
    const BoardResult& entry(int i) const { return results_.at(static_cast<std::size_t>(i - 1)); }

private:
    std::array<BoardResult, maxEntries> results_{};
};

// "12,345 bytes", "1 byte".
std::string sizeText(std::uint64_t bytes);

} // namespace nrover
