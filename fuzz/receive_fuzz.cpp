// The receive step, the automatic answers and the waits on arbitrary board
// bytes in arbitrary pieces, with keys and line errors mixed in.
//
// Input: one byte of switches, one of the call timer, then events. Switches:
// bit 0 noise filter on, bit 1 terminal view, bit 2 single-key commands, bit 3
// pieces handed over whole (no slow-line cutting), bit 4 capture off, bits 5-7
// pick the target of the waits. The timer byte is the seconds after which the
// per-call time limit fires (0: never). An event starts with a byte b: below 0xEF it is a piece of
// b bytes that follow; 0xEF and a byte r repeat the last piece r times more, which makes the long
// lines that the current line and the capture log keep bounded; 0xF0-0xFE a key, the next byte (0
// then a scan code for an extended key); 0xFF a receive error on the line.
//
// First every event is taken by receive passes of its own, with the state
// checked after each; then the pieces come again, spread out in time, while
// waits for the target run until the fake clock's limit. A call that ends
// (Esc, "-", "NO CARRIER") goes through the hang-up path.
#include "check.h"
#include "connected_call.h"
#include "modem/hang_up_path.h"
#include "modem/serial_link.h"
#include "prompts/receive_step.h"
#include "prompts/waits.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/prompt_registry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nrover;
using fuzz::require;

constexpr std::uint8_t repeatEvent = 0xEF;
constexpr std::uint8_t keyEvent = 0xF0;
constexpr std::uint8_t lineErrorEvent = 0xFF;
constexpr std::int64_t pieceSpacingMs = 300;
// Repeats can make an input of a few bytes into any number of events; past a
// couple of thousand they find nothing new and only make the waits longer.
constexpr std::size_t maxEvents = 2000;

struct Target {
    PromptId id;
    bool menu;
};
constexpr Target targets[] = {
    {PromptId::mainMenu, true},    {PromptId::messageMenu, true},     {PromptId::fileMenu, true},
    {PromptId::saveFolder, false}, {PromptId::carrierDrop, false},    {PromptId::doorMenu, false},
    {PromptId::select, false},     {PromptId::readyToReceive, false},
};

struct Event {
    enum Kind { piece, key, lineError } kind;
    std::string bytes;
};

std::vector<Event> parse(std::string_view in) {
    std::vector<Event> events;
    std::size_t i = 0;
    while (i < in.size() && events.size() < maxEvents) {
        const auto b = static_cast<std::uint8_t>(in[i++]);
        if (b == lineErrorEvent) {
            events.push_back({Event::lineError, {}});
        } else if (b == repeatEvent) {
            if (i >= in.size()) break;
            const int times = static_cast<std::uint8_t>(in[i++]);
            auto last = std::find_if(events.rbegin(), events.rend(),
                                     [](const Event& e) { return e.kind == Event::piece; });
            if (last == events.rend()) continue;
            const Event copy = *last;
            for (int k = 0; k < times && events.size() < maxEvents; ++k)
                events.push_back(copy);
        } else if (b >= keyEvent) {
            if (i >= in.size()) break;
            std::string key(1, in[i++]);
            if (key[0] == '\0' && i < in.size()) key += in[i++];
            events.push_back({Event::key, key});
        } else {
            const std::size_t n = std::min<std::size_t>(b, in.size() - i);
            if (n > 0) events.push_back({Event::piece, std::string(in.substr(i, n))});
            i += n;
        }
    }
    return events;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void checkState(Run& run, const TextScreen& screen) {
    const std::string& line = run.receive.lineBuffer.text();
    require(line.find('\r') == std::string::npos, "the current line holds no CR");
    require(run.receive.rawLine.find('\r') == std::string::npos, "the raw line holds no CR");
    require(line.size() <= LineBuffer::keptHead + 2 * LineBuffer::keptTail,
            "the current line is bounded");
    require(run.receive.rawLine.size() <= rawLineKeep + maxBatch, "the raw line is bounded");
    // The raw line is the line since its CR, or, once a long line went to the
    // capture log, its first character and what came since.
    const bool whole = run.receive.lineBuffer.size() == line.size();
    if (whole && line.size() <= run.receive.rawLine.size()) {
        require(upper(run.receive.rawLine.substr(run.receive.rawLine.size() - line.size())) == line,
                "the current line is the upper-cased end of the raw line");
    } else if (!run.receive.rawLine.empty()) {
        std::string rest = upper(run.receive.rawLine.substr(1));
        if (!whole && rest.size() > LineBuffer::keptTail)
            rest.erase(0, rest.size() - LineBuffer::keptTail);
        require(endsWith(line, rest), "the raw line's end is the current line's end");
    }
    require(run.receive.recentText.size() <= static_cast<std::size_t>(recentTextLength),
            "recentText holds at most 70 characters");
    for (char c : run.receive.recentText)
        require(static_cast<unsigned char>(c) > 31, "recentText holds only printable characters");
    // Of a long line only its start and end are kept, as two pieces: what is
    // in either must be found; whole lines must agree exactly.
    const std::string_view head = std::string_view(line).substr(0, LineBuffer::keptHead);
    const std::string_view tail = std::string_view(line).substr(head.size());
    for (const PromptEntry& entry : promptRegistry) {
        const std::string_view p = entry.text;
        const bool kept =
            whole ? line.find(p) != std::string::npos
                  : head.find(p) != std::string::npos || tail.find(p) != std::string::npos;
        const bool found = run.receive.lineBuffer.contains(entry.id);
        require(whole ? found == kept : !kept || found, "contains() agrees with a plain search");
    }
    const CursorPos at = screen.cursor();
    require(at.row >= 1 && at.row <= screenRows && at.col >= 1 && at.col <= screenCols,
            "the cursor stays on the screen");
}

// Capture lines end in CR LF, and no CR or LF stands anywhere else.
void checkCapture(const std::string& log) {
    require(log.size() <= captureLimit, "the capture log is bounded");
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == '\r')
            require(i + 1 < log.size() && log[i + 1] == '\n', "a CR in the log ends a line");
        if (log[i] == '\n') require(i > 0 && log[i - 1] == '\r', "an LF in the log ends a line");
    }
}

void apply(fuzz::ConnectedCall& call, const Event& e, std::int64_t atMs) {
    switch (e.kind) {
    case Event::piece:
        call.fake.serial.deliver(e.bytes, atMs);
        break;
    case Event::key:
        call.fake.keyboard.press(e.bytes, atMs);
        break;
    case Event::lineError:
        call.fake.serial.raiseReceiveError();
        break;
    }
}

bool drained(fuzz::ConnectedCall& call) {
    return call.fake.serial.incomingEmpty() && !call.run.input.holding() &&
           call.fake.keyboard.empty();
}

// Returns false when the call ended.
bool takeEachEvent(fuzz::ConnectedCall& call, const std::vector<Event>& events) {
    for (const Event& e : events) {
        apply(call, e, call.fake.clock.monotonicMs());
        // Each pass takes at most one batch and one key.
        for (std::size_t passes = 0; passes < e.bytes.size() + 4 && !drained(call); ++passes) {
            try {
                receiveStep(call.run);
            } catch (const CallEnded&) {
                return false;
            }
            checkState(call.run, call.fake.screen);
        }
    }
    return true;
}

// Returns false when the call ended.
bool waitThroughEvents(fuzz::ConnectedCall& call, const std::vector<Event>& events,
                       const Target& target) {
    auto& clock = call.fake.clock;
    const std::int64_t start = clock.monotonicMs();
    for (std::size_t i = 0; i < events.size(); ++i)
        apply(call, events[i], start + pieceSpacingMs * static_cast<std::int64_t>(i));
    clock.limitMs = start + pieceSpacingMs * static_cast<std::int64_t>(events.size()) + 3000;
    call.fake.serial.onPoll = [&] { checkState(call.run, call.fake.screen); };
    try {
        for (;;) {
            if (target.menu)
                waitForMenu(call.run, target.id);
            else
                waitForPrompt(call.run, target.id);
            require(target.menu ? call.run.receive.lineBuffer.startsAtSecond(target.id)
                                : call.run.receive.lineBuffer.contains(target.id),
                    "a wait returns with its target in the current line");
        }
    } catch (const CallEnded&) {
        call.fake.serial.onPoll = nullptr;
        return false;
    } catch (const std::runtime_error&) {
        require(clock.monotonicMs() > clock.limitMs, "only the fake clock's limit stops the waits");
    }
    call.fake.serial.onPoll = nullptr;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t switches = data[0];
    const int timerSeconds = data[1];
    const std::vector<Event> events =
        parse(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));

    fuzz::ConnectedCall call;
    Run& run = call.run;
    run.receive.noiseFilter = switches & 1;
    if (switches & 2) run.fullScreenMode = true;
    if (switches & 4) run.cmdEnd.clear();
    if (switches & 8) run.input.setBatching(wholeBatch);
    run.captureOn = !(switches & 16);
    const Target& target = targets[(switches >> 5) % std::size(targets)];
    if (timerSeconds > 0) call.fake.clock.startTimer(timerSeconds);

    const bool goingOn = takeEachEvent(call, events) && waitThroughEvents(call, events, target);
    checkCapture(call.fake.files.content(captureFileName));
    // Keys typed go to the board as they are; without them, the bytes sent
    // hold the login line at most twice, however often the board asks.
    const bool typed = std::any_of(events.begin(), events.end(),
                                   [](const Event& e) { return e.kind == Event::key; });
    const std::string sent = call.fake.serial.sentText();
    std::size_t logins = 0;
    for (std::size_t at = sent.find(run.loginLine); at != std::string::npos;
         at = sent.find(run.loginLine, at + 1))
        ++logins;
    require(typed || logins <= 2, "the login line goes out at most twice in a call");
    if (goingOn) return 0;

    // What the end means for the entry is the call's end's to say, not the receive step's.
    if (run.maxTimeExceeded)
        require(run.disconnectReason == reasonTimeLimit &&
                    run.currentEntry().done() == run.call.loggedIn(),
                "the time limit ends the call with its reason, the entry done only once the "
                "login has worked");
    call.fake.clock.limitMs = call.fake.clock.monotonicMs() + 60'000;
    hangUpPath(run);
    require(!call.fake.serial.isOpen(), "the hang-up path closes the port");
    require(call.fake.files.openFiles() == 0, "the hang-up path closes every file");
    require(run.receive.lineBuffer.empty() && run.receive.recentText.empty(),
            "the hang-up path empties the line");
    require((run.disconnectReason == reasonAborted) == call.fake.files.has(inProgressFileName),
            "the session in progress is saved exactly after Esc");
    return 0;
}
