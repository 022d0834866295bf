#pragma once
// The settings that decide whether a board's port opens: comPort in
// nrover.cfg and the board's baud. The same wording serves the check and the
// run, which names the value to change when a port does not open.
#include <string>

namespace nrover {

struct Settings;
class BoardRecord;

// "nrover.cfg: value 13 (comPort) is 3: must be 1 or 2", or "" when the
// value names port 1 or 2.
std::string comPortProblem(const Settings& settings);
// The same for the board's baud (record `number` of the directory).
std::string baudProblem(const BoardRecord& board, int number);
// The first of the two for a board's port, or "".
std::string portOpenProblem(const Settings& settings, const BoardRecord& board, int number);
// The port number comPort names, 1 or 2; 0 when it names none.
int comPortNumber(const Settings& settings);

} // namespace nrover
