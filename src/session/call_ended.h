#pragma once
// Thrown by whatever ends a call (a key, the time limit, a lost carrier, a
// dial result, the end of the log-off, the error trap). Only the driver
// catches it, and continues in the hang-up path.
namespace nrover {

struct CallEnded {};

} // namespace nrover
