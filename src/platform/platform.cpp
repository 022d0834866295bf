#include "platform/platform.h"

namespace nrover {

void pause(Platform& platform, std::int64_t ms) {
    platform.screen.present();
    platform.clock.pause(ms);
}

} // namespace nrover
