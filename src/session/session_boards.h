#pragma once
// The records of the directory that a session calls: for each of its names
// before the first empty one, the first record of that name, as the run
// looks it up. The run refuses what would harm only for these, and the check
// judges them as the run will.
#include <vector>

namespace nrover {

class BbsDirectory;
class SessionTable;

// Record numbers from 1, in directory order, each once.
std::vector<int> recordsCalled(const SessionTable& table, const BbsDirectory& directory);

} // namespace nrover
