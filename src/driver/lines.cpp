#include "driver/lines.h"

#include "driver/dispatcher.h"
#include "modem/hang_up_path.h"
#include "platform/command_runner.h"
#include "platform/fiber.h"
#include "platform/line_devices.h"
#include "platform/line_scheduler.h"
#include "platform/serial_port.h"
#include "platform/text_screen.h"
#include "screen/line_panels.h"
#include "screen/run_screen.h"
#include "session/abort_cause.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"
#include "session/session_table.h"

#include <array>
#include <utility>
#include <vector>

namespace nrover {

namespace {
constexpr const char* tabKey = "\t";
constexpr const char* escKey = "\x1b";
constexpr const char* modeKey = "+";
constexpr const char* skipKey = "-";
constexpr const char* redialText = "redial ";
constexpr const char* skippedText = "Skipped ";

// One line: its own platform (the session's files, its own port, command
// runner, clock, keys and screen) and the Run its calls are made in.
struct Line {
    Line(Run& session, LineScheduler& scheduler, LineDevices own, int number)
        : devices(std::move(own)), clock(scheduler),
          display(
              session.platform.screen.display(),
              [this, &session](std::string_view text) { note(session, text); },
              [this] { letOthersRun(); }),
          screen(display), platform{clock,    session.platform.files, screen,
                                    keyboard, *devices.serial,        *devices.commands},
          run(platform, session.session(), lineCaptureName(number)) {
        run.captureOn = true;
        run.fullScreenMode = false;
    }

    // A note of this line's goes out led by its board's name.
    void note(Run& session, std::string_view text) {
        std::string& board = session.session().noteBoard;
        board = run.inCall ? run.currentEntry().boardName : std::string();
        session.platform.screen.note(text);
        board.clear();
    }
    bool busy() const { return fiber != nullptr; }

    // A line that has input on every pass never idles: about as often as a
    // terminal shows frames it waits for nothing, and the others run.
    void letOthersRun() {
        const std::int64_t now = clock.monotonicMs();
        if (now - lastTurnMs < turnMs) return;
        lastTurnMs = now;
        clock.idle({}, IdleWake{.atMs = now});
    }
    static constexpr std::int64_t turnMs = 16;
    std::int64_t lastTurnMs = 0;

    LineDevices devices;
    LineClock clock;
    QueuedKeyboard keyboard;
    LineDisplay display;
    TextScreen screen;
    Platform platform;
    Run run;
    std::unique_ptr<Fiber> fiber;
};

std::set<int> inFlight(const std::vector<std::unique_ptr<Line>>& lines) {
    std::set<int> entries;
    for (const auto& line : lines)
        if (line->busy()) entries.insert(line->run.entryIndex);
    return entries;
}

// The call of the entry, on the line's fiber, as the session on one line
// makes it: a visit in the report, the status screen, the call.
void startCall(Line& line, int index, const CallFunction& call) {
    Run& run = line.run;
    run.entryIndex = index;
    run.maxTimeExceeded = false;
    line.keyboard.clear();
    run.report.setLead(run.currentEntry().boardName);
    line.fiber = std::make_unique<Fiber>([&run, &call] {
        run.report.markEntry();
        if (!run.fullScreenMode) drawStatusScreen(run);
        makeCall(run, call);
        run.report.close();
    });
}

class Lines {
public:
    Lines(Run& session, const CallFunction& call, const LineSupply& supply)
        : session_(session), call_(call), scheduler_(session.platform.clock) {
        for (int n = 1; n <= session.session().lineCount; ++n)
            lines_.push_back(std::make_unique<Line>(session, scheduler_, supply.make(), n));
    }
    // Left by an error: the calls still up are unwound, each on its fiber.
    ~Lines() {
        scheduler_.cancel();
        for (auto& line : lines_) {
            if (!line->busy() || line->fiber->ended()) continue;
            try {
                line->fiber->resume();
            } catch (...) {
                // What ended it is the error that is on its way out already.
            }
        }
    }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    // Returns true when the session was aborted.
    bool run() {
        const bool aborted = callAll();
        for (const auto& line : lines_)
            session_.report.takeFailureOf(line->run.report);
        return aborted;
    }

private:
    bool callAll() {
        Platform& p = session_.platform;
        for (;;) {
            takeKeys();
            const bool stopping = escaped_ || session_.abortPending();
            if (!stopping) handOut();
            const bool anyEnded = resumeAll();
            if (!anyBusy()) {
                if (escaped_ || session_.abortPending()) break;
                if (passComplete(session_.table)) return false;
            }
            if (anyEnded) continue; // a free line may have something to call at once
            draw();
            p.screen.present();
            wait();
        }
        tellAbortCause(session_);
        saveSessionInProgress(session_);
        return true;
    }

    bool anyDialled() const {
        for (const auto& line : lines_)
            if (line->run.errorTrapArmed) return true;
        return false;
    }

    bool anyBusy() const {
        for (const auto& line : lines_)
            if (line->busy()) return true;
        return false;
    }

    void takeKeys() {
        Keyboard& keyboard = session_.platform.keyboard;
        for (std::string key = keyboard.poll(); !key.empty(); key = keyboard.poll()) {
            Line& focused = *lines_[focus_];
            if (key == tabKey) {
                focus_ = (focus_ + 1) % lines_.size();
            } else if (key == escKey) {
                escaped_ = true;
                for (auto& line : lines_)
                    if (line->busy()) line->keyboard.push(key);
            } else if (focused.busy()) {
                focused.keyboard.push(key);
            } else if (key == modeKey) {
                switchDisplayMode(focused.run); // back from a view its call left on
            } else if (key == skipKey) {
                skipWaiting();
            }
        }
    }

    // The entry whose redial comes first of those no line calls now (0: none).
    int boardWaitedFor() const { return earliestRedial(session_.table, inFlight(lines_)); }

    // "-" on a free line: the board whose redial comes first is skipped, as
    // when a session on one line waits for it.
    void skipWaiting() {
        const int index = boardWaitedFor();
        if (index == 0) return;
        SessionEntry& entry = session_.table.entry(index);
        entry.status = statusDone;
        const std::string text = skippedText + entry.boardName;
        session_.report.writeNote(session_.platform.clock.timeOfDay(), text);
        session_.platform.screen.note(text);
    }

    // What a free line waits for: the board whose redial comes first.
    std::string waitingText() {
        const int index = boardWaitedFor();
        if (index == 0 || escaped_) return {};
        const SessionEntry& entry = session_.table.entry(index);
        const std::int64_t ms = entry.redialAtMs - session_.platform.clock.monotonicMs();
        return redialText + entry.boardName + " " + panelClock(ms > 0 ? ms : 0);
    }

    void handOut() {
        Clock& clock = session_.platform.clock;
        for (auto& line : lines_) {
            if (line->busy()) continue;
            const int index =
                dispatcher_.next(session_.table, inFlight(lines_), clock.monotonicMs());
            if (index == 0) return;
            // Once the session has dialled, a port that fails on a line is
            // that call's failure, as on the later calls of one line.
            if (anyDialled()) line->run.errorTrapArmed = true;
            startCall(*line, index, call_);
        }
    }

    // Runs every line until it waits again; true when a call ended.
    bool resumeAll() {
        bool ended = false;
        for (auto& line : lines_) {
            if (!line->busy()) continue;
            line->fiber->resume();
            if (!line->fiber->ended()) continue;
            scheduler_.forget(line->fiber.get());
            line->fiber.reset();
            if (line->run.disconnectReason == reasonAborted) escaped_ = true;
            ended = true;
        }
        return ended;
    }

    void draw() {
        TextScreen& screen = session_.platform.screen;
        Line& focused = *lines_[focus_];
        if (focused.run.fullScreenMode) {
            static_cast<ScreenModel&>(screen) = focused.screen.model();
            return;
        }
        const std::string waiting = waitingText();
        std::vector<LinePanel> panels;
        for (const auto& line : lines_) {
            Run& run = line->run;
            const bool calling = line->busy() && run.inCall;
            panels.push_back(LinePanel{
                calling ? std::string_view(run.currentEntry().boardName) : std::string_view(),
                line->busy() ? std::string_view(run.lastActivity) : std::string_view(waiting),
                run.receive.recentText,
                calling ? panelClock(line->clock.timerRemainingMs()) : std::string()});
        }
        const LinesScreen values{session_.sessionName, session_.counters, static_cast<int>(focus_),
                                 focused.busy() ? focused.run.entryIndex : 0};
        drawLinesScreen(screen, session_.platform.clock, values, panels, session_.table);
    }

    void wait() {
        Platform& p = session_.platform;
        IdleWake wake{.eachSecond = p.screen.drawn()};
        const bool freeLine = std::any_of(lines_.begin(), lines_.end(),
                                          [](const auto& line) { return !line->busy(); });
        if (freeLine && !escaped_) {
            if (const int index = boardWaitedFor(); index != 0)
                wake.wakeBy(session_.table.entry(index).redialAtMs);
        }
        if (const std::int64_t ms = p.keyboard.settlesInMs(); ms >= 0)
            wake.wakeBy(p.clock.monotonicMs() + ms);
        const std::array<int, 1> keys{p.keyboard.readinessFd()};
        p.keyboard.waitingFor();
        scheduler_.waitForAny(keys, wake);
    }

    Run& session_;
    const CallFunction& call_;
    LineScheduler scheduler_;
    std::vector<std::unique_ptr<Line>> lines_;
    Dispatcher dispatcher_;
    std::size_t focus_ = 0;
    bool escaped_ = false;
};
} // namespace

std::string lineCaptureName(int line) {
    return captureFileName + std::to_string(line);
}

bool runLines(Run& session, const CallFunction& call, const LineSupply& supply) {
    Lines lines(session, call, supply);
    return lines.run();
}

} // namespace nrover
