#include "platform/platform.h"

#include <array>

namespace nrover {

void idle(Platform& platform) {
    platform.screen.present();
    std::array<int, 2> fds{platform.serial.readinessFd(), platform.keyboard.readinessFd()};
    platform.clock.idle(fds);
}

void pause(Platform& platform, std::int64_t ms) {
    platform.screen.present();
    platform.clock.pause(ms);
}

} // namespace nrover
