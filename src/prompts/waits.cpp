#include "prompts/waits.h"

#include "modem/silence_limit.h"
#include "prompts/auto_answers.h"
#include "prompts/receive_step.h"
#include "screen/run_screen.h"
#include "session/run.h"

namespace nrover {

namespace {
// The wait for the target as the call's dialect has it: in the current line
// or on the board's screen, or none at all.
void waitAsSpoken(Run& run, PromptId target) {
    const Wait& wait = run.dialect->wait(target);
    if (wait.skipped) return;
    const PromptQuestion question{wait.test, target};
    if (!asksScreen(question.test)) {
        waitUntil(run, [&] { return run.receive.lineBuffer.holds(question); });
        return;
    }
    bool seen = false;
    std::int64_t settledAtMs = noWakeMs;
    waitUntil(
        run,
        [&] {
            seen = seen || run.receive.screenMatch.holds(question);
            if (!seen) return false;
            settledAtMs = screenSettledAtMs(run);
            return run.platform.clock.monotonicMs() >= settledAtMs;
        },
        settledAtMs);
}

// Sleeps until input, the waiter's own moment, the silence limit or the
// capture log's deadline.
void idleWait(Run& run, std::int64_t wakeAtMs) {
    IdleWake wake{.eachSecond = clockShown(run), .atMs = wakeAtMs};
    wake.wakeBy(silenceDeadlineMs(run)); // a silent board is woken for, to end its call
    wake.wakeBy(run.capture.flushDeadline());
    wake.wakeBy(
        screenAnswerDueMs(run)); // a question on the screen, answered once the board is quiet
    idle(run.platform, wake);
}
} // namespace

std::int64_t screenSettledAtMs(const Run& run) {
    return run.call.lastHeardMs + screenSettleMs;
}

void waitUntil(Run& run, const std::function<bool()>& found, const std::int64_t& wakeAtMs) {
    run.receive.lineBuffer.clear();
    run.receive.screenMatch.clear();
    for (;;) {
        bool active = receiveStep(run);
        if (found()) return; // the caller answers first; the screen is drawn after
        if (active)
            run.platform.screen.presentIfDue(); // a flooding board keeps the wait from idling
        else
            idleWait(run, wakeAtMs);
    }
}

void waitForPrompt(Run& run, PromptId target) {
    waitAsSpoken(run, target);
}

void waitForMenu(Run& run, PromptId title) {
    waitAsSpoken(run, title);
}

} // namespace nrover
