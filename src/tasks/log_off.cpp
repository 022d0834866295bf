/*
 * Types the good-bye and waits for the carrier to drop, then throws CallEnded, which unwinds
 * through runBoardTasks. The optional keystrokes must come before the log-off step, while the
 * board still listens.
 */
#include "tasks/log_off.h"

#include "modem/call_outcome.h"
#include "modem/serial_link.h"
#include "prompts/typing.h"
#include "prompts/waits.h"
#include "screen/run_screen.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"
#include "session/yes_setting.h"

namespace nrover {

namespace {
constexpr const char* loggingOffText = "Logging off";
} // namespace

void logOff(Run& run) {
    loggingOff(run);
    showActivity(run, loggingOffText);
    if (run.settings.extraLogoffCommands.on()) {
        sendLine(run, "Y");
        sendLine(run, "F");
        sendLine(run, "Y");
    }
    if (run.settings.singleKeyCommands.on()) {
        sendLine(run, "H");
        sendLine(run, "Y");
        sendRaw(run, "Q");
    }
    typeStep(run, Step::logOff);
    // Set before the wait, so that the reason stands even if the wait itself leaves by an
    // exception.
    run.disconnectReason = reasonLoggedOff;
    waitForPrompt(run, PromptId::carrierDrop);
    throw CallEnded{};
}

} // namespace nrover
