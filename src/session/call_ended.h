#pragma once
// Thrown by whatever ends a call (a key, the time limit, a lost carrier, a
// dial result, the end of the log-off). Only the driver catches it, and
// continues in the hang-up path.
namespace nrover {

struct CallEnded {};

// Thrown when an entry is passed over before anything was opened (its board
// is not in the directory): no hang-up follows.
struct EntryPassedOver {};

} // namespace nrover
