#include "platform/platform.h"

#include <array>

namespace nrover {

void idle(Platform& platform) {
    platform.screen.present();
    std::array<int, 2> fds{platform.serial.readinessFd(), platform.keyboard.readinessFd()};
    platform.clock.idle(fds);
}

} // namespace nrover
