// The idle wait on its own, so that a build for comparison can put a polling
// loop in its place without touching anything else.
#include "platform/platform.h"

#include <array>

namespace nrover {

void idle(Platform& platform, IdleWake wake, IdleSources sources) {
    platform.screen.present();
    // Each part that will have something to do at a known moment says when;
    // the wait sleeps until the earliest of them or until input.
    Clock& clock = platform.clock;
    wake.wakeBy(clock.timerDeadline());
    if (std::int64_t ms = platform.keyboard.settlesInMs(); ms >= 0)
        wake.wakeBy(clock.monotonicMs() + ms);
    std::array<int, 3> fds{sources.line ? platform.serial.readinessFd() : -1,
                           platform.keyboard.readinessFd(), sources.other};
    platform.keyboard.waitingFor();
    clock.idle(fds, wake);
}

} // namespace nrover
