#include "prompts/waits.h"

#include "modem/silence_limit.h"
#include "prompts/receive_step.h"
#include "screen/run_screen.h"
#include "session/run.h"

namespace nrover {

void waitUntil(Run& run, const std::function<bool()>& found, std::int64_t wakeAtMs) {
    run.receive.lineBuffer.clear();
    for (;;) {
        bool active = receiveStep(run);
        if (found()) return; // the caller answers first; the screen is drawn after
        if (active)
            run.platform.screen.presentIfDue(); // a flooding board keeps the wait from idling
        else {
            IdleWake wake{.eachSecond = clockShown(run), .atMs = wakeAtMs};
            wake.wakeBy(silenceDeadlineMs(run)); // a silent board is woken for, to end its call
            idle(run.platform, wake);
        }
    }
}

void waitForPrompt(Run& run, PromptId target) {
    waitUntil(run, [&] { return run.receive.lineBuffer.contains(target); });
}

void waitForMenu(Run& run, PromptId title) {
    waitUntil(run, [&] { return run.receive.lineBuffer.startsAtSecond(title); });
}

} // namespace nrover
