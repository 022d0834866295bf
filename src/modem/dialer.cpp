/*
 * Matches the modem's reply against a table of result words and books a failed attempt against the
 * entry. testDialResult only reads the receive buffers and changes nothing. failDialAttempt sets
 * the disconnect reason, counts the attempt through countFailedAttempt and then leaves by throwing
 * CallEnded, so it never returns to its caller.
 */
#include "modem/dialer.h"

#include "screen/run_screen.h"
#include "session/call_ended.h"
#include "session/prompt_registry.h"
#include "session/run.h"

#include <string>

namespace nrover {

namespace {
struct ResultWord {
    DialResult result;
    PromptId lineStart;          // from character 2 of the current line
    std::string_view recentWord; // anywhere in the recent text, "" for none
};

// Row order decides when two rows match: a BUSY still in the recent text wins over a connect
// answer on the current line.
constexpr ResultWord resultWords[] = {
    {DialResult::busy, PromptId::dialBusy, "BUSY"},
    {DialResult::noCarrier, PromptId::dialNoCarrier, "NO CAR"},
    {DialResult::connected, PromptId::dialConnect, ""},
    {DialResult::modemError, PromptId::dialError, ""},
};

constexpr const char* givingUpText = "Adding to ZOZEDED.SES";
constexpr const char* modemErrorText = "Modem error";
constexpr const char* noAnswerText = "No answer from the modem";
} // namespace

DialResult testDialResult(Run& run) {
    for (const ResultWord& word : resultWords) {
        if (run.receive.lineBuffer.startsAtSecond(word.lineStart)) return word.result;
        // Searching for an empty word succeeds at position 0, so without this test the connected
        // row would match whatever had arrived.
        if (!word.recentWord.empty() &&
            run.receive.recentText.find(word.recentWord) != std::string::npos)
            return word.result;
    }
    return DialResult::none;
}

void showDialFailure(Run& run, DialResult result, std::string_view portReason) {
    if (!portReason.empty())
        showActivity(run, portReason);
    else if (result == DialResult::modemError)
        showActivity(run, modemErrorText);
    else if (result == DialResult::noAnswer)
        showActivity(run, noAnswerText);
}

void countFailedAttempt(Run& run, std::string_view status, bool permanent) {
    const bool limitReached =
        run.table.countFailedAttempt(run.entryIndex, status, run.settings.redialLimit, permanent);
    // Done whether or not the limit is reached: a BUSY left here would match again at the next
    // test.
    run.receive.recentText.clear();
    if (!limitReached) return;
    ++run.counters.newLogsCreated;
    ++run.counters.givenUp;
    run.currentResult().ending = CallEnding::givenUp;
    showActivity(run, givingUpText);
    run.table.appendToGivenUp(run.platform.files, run.entryIndex);
}

void failDialAttempt(Run& run, DialResult result, std::string_view reason, bool permanent) {
    run.disconnectReason = reason;
    countFailedAttempt(run, result == DialResult::busy ? statusBusy : statusNoCarrier, permanent);
    throw CallEnded{};
}

} // namespace nrover
