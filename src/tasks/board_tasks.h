#pragma once
// The jobs done on a connected board, in their fixed order, ending with the
// log-off. Never returns.
namespace nrover {

struct Run;

[[noreturn]] void runBoardTasks(Run& run);

} // namespace nrover
