#include "prompts/auto_answers.h"

#include "prompts/typing.h"
#include "prompts/waits.h"
#include "screen/run_screen.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

#include <string_view>

namespace nrover {

namespace {

// A board that asks for the name again after two login lines has refused them.
constexpr int maxLoginLines = 2;

// Ends the call: the login does not mend itself, and sending it again and
// again gets the account locked.
[[noreturn]] void refuseLogin(Run& run) {
    showActivity(run, reasonLoginRefused);
    run.disconnectReason = reasonLoginRefused;
    run.call.permanentFailure = true;
    run.receive.recentText.clear();
    run.receive.lineBuffer.clear();
    throw CallEnded{};
}

[[noreturn]] void carrierLost(Run& run) {
    // A drop during the log-off is the log-off's end, and says so.
    if (run.disconnectReason != reasonLoggedOff) run.disconnectReason = reasonCarrierLost;
    run.receive.recentText.clear();
    run.receive.lineBuffer.clear();
    throw CallEnded{};
}

// The first row of the table that holds, in the line or on the screen. The
// login's rows answer only until the login has worked: they would type the
// name, the password, the date and the telephone number into whatever the
// board shows later.
const AnswerRow* firstAnswer(const Run& run) {
    const Dialect& dialect = *run.dialect;
    const LineBuffer& line = run.receive.lineBuffer;
    const bool loggedIn = run.call.loggedIn();
    if (!dialect.looksAtScreen()) {
        if (line.empty()) return nullptr;
        // A line that holds none of the texts the rows look for has no
        // answer, which most lines show at once.
        const AnswerMasks& masks = dialect.answerMasks(loggedIn);
        if ((line.seen() & masks.contains) == 0 && (line.endingNow() & masks.endsWith) == 0)
            return nullptr;
    }
    for (const AnswerRow& row : dialect.answers) {
        if (loggedIn && row.loginOnly) continue;
        if (line.holds(row.question) || run.receive.screenMatch.holds(row.question)) return &row;
    }
    return nullptr;
}

// When the row may answer: at once for a question on the line; for one on
// the board's screen once the board has drawn it and gone quiet, as the
// waits do: a full-screen board draws a screen in pieces, may draw the same
// question twice, and loses what is typed before it has finished.
std::int64_t answerDueMs(const Run& run, const AnswerRow& row) {
    return asksScreen(row.question.test) ? screenSettledAtMs(run) : noWakeMs;
}

} // namespace

std::int64_t screenAnswerDueMs(const Run& run) {
    const AnswerRow* row = firstAnswer(run);
    return row ? answerDueMs(run, *row) : noWakeMs;
}

void applyAutomaticAnswers(Run& run) {
    const AnswerRow* row = firstAnswer(run);
    if (!row || run.platform.clock.monotonicMs() < answerDueMs(run, *row)) return;
    if (row->sendsLogin()) {
        if (run.call.loginsSent >= maxLoginLines) refuseLogin(run);
        ++run.call.loginsSent;
    }
    if (!row->activity.empty()) showActivity(run, row->activity);
    run.receive.lineBuffer.clear();
    run.receive.screenMatch.answered(row->question, run.dialect->promptSet());
    run.receive.screenMatch.clear();
    if (row->hangUp) carrierLost(run);
    typeKeys(run, row->reply);
}

} // namespace nrover
