#include "prompts/receive_step.h"

#include "modem/call_timer.h"
#include "modem/error_trap.h"
#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "prompts/auto_answers.h"
#include "screen/clock_display.h"
#include "screen/mode_switch.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"
#include "session/upper_case.h"

#include <string>

namespace nrover {

namespace {
constexpr char escKey = 27;
constexpr const char* skipKey = "-";
constexpr const char* modeKey = "+";
constexpr int recentTextRow = 21;
constexpr int recentTextCol = 3;

enum class PassEnd { done, restart };

void cleanBatch(std::string& batch, bool noiseFilter) {
    for (char& c : batch) {
        auto code = static_cast<unsigned char>(c);
        if (noiseFilter ? (code < 13 || code > 127) : (code == 10 || code == 12 || code == 7))
            c = ' ';
    }
}

void takeCharacter(Run& run, char c) {
    auto code = static_cast<unsigned char>(c);
    if (code > 31) run.recentText += c; // cut back to its length once the batch is in
    if (c == '\r') {
        if (run.captureOn)
            run.capture.writeLine(run.rawLine.empty() ? std::string_view()
                                                      : std::string_view(run.rawLine).substr(1));
        run.lineBuffer.clear();
        run.rawLine.clear();
        return;
    }
    run.rawLine += c;
    run.lineBuffer.append(upperCase(c));
}

// Returns restart after "+"; ends the call for Esc and "-".
PassEnd takeKey(Run& run, const std::string& key, bool& active) {
    if (key.empty()) return PassEnd::done;
    active = true;
    if (key.size() == 1 && key[0] == escKey) {
        run.disconnectReason = reasonAborted;
        throw CallEnded{};
    }
    if (key == modeKey) {
        switchDisplayMode(run);
        return PassEnd::restart;
    }
    if (key == skipKey) {
        run.disconnectReason = reasonSkip;
        run.currentEntry().status = statusDone;
        throw CallEnded{};
    }
    sendRaw(run, key);
    return PassEnd::done;
}

PassEnd pass(Run& run, bool& active) {
    serviceCallTimer(run);
    if (run.maxTimeExceeded) {
        run.currentEntry().status = statusDone;
        throw CallEnded{};
    }
    if (run.abortPending()) {
        run.disconnectReason = reasonAborted;
        throw CallEnded{};
    }
    std::string batch = readChars(run, waitingCount(run));
    if (!batch.empty()) active = true;
    if (takeKey(run, run.platform.keyboard.poll(), active) == PassEnd::restart)
        return PassEnd::restart;
    cleanBatch(batch, run.noiseFilter);
    if (!run.fullScreenMode) refreshClock(run);
    // The terminal view, the recent text and the lines are separate state, so
    // the screen can take the whole batch first.
    if (run.fullScreenMode) run.platform.screen.teletype(batch);
    for (char c : batch)
        takeCharacter(run, c);
    // Nothing reads recentText in the middle of a batch, so one cut per pass
    // keeps the same last characters as a cut per character.
    if (run.recentText.size() > recentTextLength)
        run.recentText.erase(0, run.recentText.size() - recentTextLength);
    if (!run.fullScreenMode)
        run.platform.screen.writeAt(recentTextRow, recentTextCol, run.recentText);
    applyAutomaticAnswers(run);
    // A board that floods the line keeps the waits from idling; show it all the same.
    run.platform.screen.presentIfDue();
    return PassEnd::done;
}
} // namespace

bool receiveStep(Run& run) {
    bool active = false;
    for (;;) {
        try {
            if (pass(run, active) == PassEnd::done) return active;
        } catch (const ProgramError& error) {
            if (error.number() != errDeviceIo) throw;
            recoverFromLineError(run, error);
            active = true;
        }
    }
}

} // namespace nrover
