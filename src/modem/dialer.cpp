#include "modem/dialer.h"

#include "screen/activity_line.h"
#include "session/call_ended.h"
#include "session/run.h"

#include <string>

namespace nrover {

namespace {
struct ResultWord {
    DialResult result;
    std::string_view lineStart;  // characters 2 and 3 of the current line
    std::string_view recentWord; // anywhere in the recent text, "" for none
};

constexpr ResultWord resultWords[] = {
    {DialResult::busy, "BU", "BUSY"},
    {DialResult::noCarrier, "NO", "NO CAR"},
    {DialResult::connected, "CO", ""},
};

constexpr const char* givingUpText = "Adding to ZOZEDED.SES";
} // namespace

DialResult testDialResult(Run& run) {
    const std::string& line = run.lineBuffer.text();
    std::string_view start =
        line.size() >= 3 ? std::string_view(line).substr(1, 2) : std::string_view();
    for (const ResultWord& word : resultWords) {
        if (start == word.lineStart) return word.result;
        if (!word.recentWord.empty() && run.recentText.find(word.recentWord) != std::string::npos)
            return word.result;
    }
    return DialResult::none;
}

void failDialAttempt(Run& run, DialResult result, std::string_view reason) {
    run.disconnectReason = reason;
    const bool limitReached = run.table.countFailedAttempt(
        run.entryIndex, result == DialResult::busy ? statusBusy : statusNoCarrier,
        run.settings.redialLimit);
    run.recentText.clear();
    if (limitReached) {
        ++run.counters.newLogsCreated;
        showActivity(run, givingUpText);
        run.table.appendToGivenUp(run.platform.files, run.entryIndex);
    }
    throw CallEnded{};
}

} // namespace nrover
