/*
 * Wraps the clock's pause so that the screen is presented around it.
 */
#include "platform/platform.h"

namespace nrover {

void pause(Platform& platform, std::int64_t ms, const std::function<void()>& eachSecond,
           PauseKind kind) {
    platform.screen.present();
    // An empty callback is passed on empty; wrapped in the lambda it would count as set.
    if (!eachSecond) {
        platform.clock.pause(ms, {}, kind);
        return;
    }
    platform.clock.pause(
        ms,
        [&] {
            eachSecond();
            platform.screen.present();
        },
        kind);
}

} // namespace nrover
