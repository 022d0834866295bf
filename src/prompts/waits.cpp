#include "prompts/waits.h"

#include "prompts/receive_step.h"
#include "screen/live_fields.h"
#include "session/run.h"

namespace nrover {

void waitUntil(Run& run, const std::function<bool()>& found, std::int64_t wakeAtMs) {
    run.receive.lineBuffer.clear();
    for (;;) {
        bool active = receiveStep(run);
        if (found()) return; // the caller answers first; the screen is drawn after
        if (active)
            run.platform.screen.presentIfDue(); // a flooding board keeps the wait from idling
        else
            idle(run.platform, {.eachSecond = clockShown(run), .atMs = wakeAtMs});
    }
}

void waitForPrompt(Run& run, PromptId target) {
    waitUntil(run, [&] { return run.receive.lineBuffer.contains(target); });
}

void waitForMenu(Run& run, PromptId title) {
    waitUntil(run, [&] { return run.receive.lineBuffer.startsAtSecond(title); });
}

} // namespace nrover
