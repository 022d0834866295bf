#include "tasks/board_tasks.h"

#include "tasks/log_off.h"

namespace nrover {

// For now a connected call goes straight to the log-off; the menu jobs come next.
void runBoardTasks(Run& run) { logOff(run); }

} // namespace nrover
