#pragma once
// A request to stop that comes from outside the program's flow (a
// termination signal): a flag that is set once and stays set, and a
// descriptor that turns readable at the same moment and stays so, for a wait
// that must not miss a request made just before it blocks.
#include <atomic>

namespace nrover {

struct StopSignal {
    const std::atomic<bool>* flag = nullptr;
    int fd = -1; // -1: only the flag is there

    bool requested() const { return flag && flag->load(); }
};

} // namespace nrover
