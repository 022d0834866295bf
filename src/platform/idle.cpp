// The idle wait on its own, so that a build for comparison can put a polling
// loop in its place without touching anything else.
#include "platform/platform.h"

#include <array>

namespace nrover {

void idle(Platform& platform, IdleWake wake) {
    platform.screen.present();
    std::array<int, 2> fds{platform.serial.readinessFd(), platform.keyboard.readinessFd()};
    platform.keyboard.waitingFor();
    platform.clock.idle(fds, wake);
}

} // namespace nrover
