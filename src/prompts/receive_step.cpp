#include "prompts/receive_step.h"

#include "modem/call_timer.h"
#include "modem/error_trap.h"
#include "modem/serial_link.h"
#include "modem/silence_limit.h"
#include "platform/program_error.h"
#include "prompts/auto_answers.h"
#include "screen/run_screen.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace nrover {

namespace {
constexpr char escKey = 27;
constexpr const char* skipKey = "-";
constexpr const char* modeKey = "+";

enum class PassEnd { done, restart };

// The batch once cleaned (control codes made spaces as the noise filter says),
// and the same in capitals for the current line. Room for whole sets of lanes.
struct CleanBatch {
    static constexpr std::size_t room = (maxBatch + 15) / 16 * 16;
    char text[room];
    char upper[room];
    std::size_t size = 0;

    std::string_view cleaned() const { return {text, size}; }
};

// Sixteen bytes at a time, in the vector extension of GCC and Clang; a
// comparison gives a lane of all ones where it holds.
using Lanes = unsigned char __attribute__((vector_size(16)));

void cleanBatch(std::string_view arrived, bool noiseFilter, CleanBatch& batch) {
    for (std::size_t i = 0; i < arrived.size(); i += sizeof(Lanes)) {
        Lanes x{};
        const std::size_t n = std::min(sizeof x, arrived.size() - i);
        if (n == sizeof x)
            std::memcpy(&x, arrived.data() + i, sizeof x);
        else
            std::memcpy(&x, arrived.data() + i, n); // the rest of the lanes stay 0
        const Lanes space =
            noiseFilter ? Lanes((x < 13) | (x > 127)) : Lanes((x == 7) | (x == 10) | (x == 12));
        x = (x & ~space) | (space & ' ');
        const Lanes lower = Lanes((x >= 'a') & (x <= 'z')); // upperCase()'s letters
        const Lanes upper = x - (lower & ('a' - 'A'));
        std::memcpy(batch.text + i, &x, sizeof x);
        std::memcpy(batch.upper + i, &upper, sizeof upper);
    }
    batch.size = arrived.size();
}

bool printable(char c) {
    return static_cast<unsigned char>(c) > 31;
}

bool allPrintable(std::string_view text) {
    Lanes control{};
    std::size_t i = 0;
    for (; i + sizeof control <= text.size(); i += sizeof control) {
        Lanes x;
        std::memcpy(&x, text.data() + i, sizeof x);
        control |= Lanes(x < 32);
    }
    for (; i < text.size(); ++i)
        if (!printable(text[i])) return false;
    std::uint64_t halves[2];
    std::memcpy(halves, &control, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// The printable characters of the batch go onto recentText, which keeps its
// last 70: only the batch's last 70 printables can stay, so only they are
// taken, gathered from the end in one pass and added at once.
// Most batches end in printables only: their end is taken as it is.
void keepRecentText(std::string& recent, std::string_view batch) {
    char gathered[recentTextLength];
    std::string_view kept =
        batch.substr(batch.size() - std::min<std::size_t>(batch.size(), recentTextLength));
    if (!allPrintable(kept)) {
        std::size_t n = 0; // printables found, stored from the end of gathered
        for (std::size_t i = batch.size(); i > 0 && n < recentTextLength;)
            if (printable(batch[--i])) gathered[recentTextLength - ++n] = batch[i];
        kept = std::string_view(gathered + (recentTextLength - n), n);
    }
    if (kept.empty()) return;
    const std::size_t stays = recentTextLength - kept.size(); // of the text already kept
    if (recent.size() > stays) recent.erase(0, recent.size() - stays);
    recent.append(kept);
}

// Appends to the current line a piece of line without CR, and its capitals to
// the line buffer. The raw line keeps its first character, which the capture
// log leaves out, and hands the rest over when it grows long (dropped while
// capture is off).
void extendLine(Run& run, std::string_view piece, std::string_view upper) {
    run.receive.rawLine.append(piece);
    if (run.receive.rawLine.size() > rawLineKeep) {
        if (run.captureOn) run.capture.writePart(std::string_view(run.receive.rawLine).substr(1));
        run.receive.rawLine.resize(1);
    }
    run.receive.lineBuffer.append(upper);
}

void endLine(Run& run) {
    if (run.captureOn)
        run.capture.writeLine(run.receive.rawLine.empty()
                                  ? std::string_view()
                                  : std::string_view(run.receive.rawLine).substr(1));
    run.receive.lineBuffer.clear();
    run.receive.rawLine.clear();
}

// The recent text, the current line and the capture log take the whole batch,
// a piece of line up to each CR at a time. They are separate state, so the
// order of the characters is all that has to be kept within each.
void takeBatch(Run& run, const CleanBatch& batch) {
    const std::string_view text = batch.cleaned();
    keepRecentText(run.receive.recentText, text);
    std::size_t from = 0;
    for (;;) {
        const std::size_t cr = text.find('\r', from);
        const std::size_t end = cr == std::string_view::npos ? text.size() : cr;
        extendLine(run, text.substr(from, end - from),
                   std::string_view(batch.upper + from, end - from));
        if (cr == std::string_view::npos) return;
        endLine(run);
        from = cr + 1;
    }
}

// Returns restart after "+"; ends the call for Esc and "-".
PassEnd takeKey(Run& run, const std::string& key, bool& active) {
    if (key.empty()) return PassEnd::done;
    active = true;
    endCallForKey(run, key);
    if (key == modeKey) {
        switchDisplayMode(run);
        return PassEnd::restart;
    }
    sendRaw(run, key);
    return PassEnd::done;
}

// What the board asked of its terminal (where the cursor is, what the
// terminal is) is answered once the board is online; while the modem is
// dialling the questions are the modem's text and go unanswered.
void answerBoardQuestions(Run& run) {
    const std::string answers = run.receive.boardScreen.takeAnswers();
    if (!answers.empty() && run.call.online()) sendRaw(run, answers);
}

PassEnd pass(Run& run, bool& active) {
    serviceCallTimer(run);
    if (run.maxTimeExceeded) throw CallEnded{}; // what it means for the entry is the call's end's
    endCallIfStopped(run);
    CleanBatch batch;
    const std::string_view arrived = readChars(run, waitingCount(run));
    // The board's screen takes every byte, those of a pass that "+" cuts short too.
    run.receive.boardScreen.feed(arrived);
    const BoardScreen::RowMask changed = run.receive.boardScreen.takeChanged();
    if (run.dialect->looksAtScreen())
        run.receive.screenMatch.update(run.receive.boardScreen, changed, run.dialect->promptSet());
    cleanBatch(arrived, run.receive.noiseFilter, batch);
    answerBoardQuestions(run);
    if (batch.size > 0) {
        active = true;
        if (run.call.online()) heardFromBoard(run);
    } else {
        checkSilence(run);
    }
    if (takeKey(run, run.platform.keyboard.poll(), active) == PassEnd::restart)
        return PassEnd::restart;
    // The terminal view is separate state too: the screen takes the batch first.
    noteBoardChanges(run, changed);
    takeBatch(run, batch);
    run.capture.flushIfDue();
    // The clock, the recent text and the terminal view change the screen only
    // when it is next shown: a frame that is due, or the idle wait after a
    // pass with nothing.
    if (!active || run.platform.screen.frameDue()) drawLiveFields(run);
    applyAutomaticAnswers(run);
    return PassEnd::done;
}
} // namespace

bool isCallControl(const std::string& key) {
    return (key.size() == 1 && key[0] == escKey) || key == skipKey;
}

void endCallForKey(Run& run, const std::string& key) {
    if (key.size() == 1 && key[0] == escKey) {
        run.disconnectReason = reasonAborted;
        throw CallEnded{};
    }
    if (key == skipKey) {
        run.disconnectReason = reasonSkip;
        run.currentEntry().status = statusDone;
        throw CallEnded{};
    }
}

void endCallIfStopped(Run& run) {
    if (!run.abortPending()) return;
    run.disconnectReason = reasonAborted;
    throw CallEnded{};
}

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
