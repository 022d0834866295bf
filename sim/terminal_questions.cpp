/*
 * Runs a small state machine that ready() drives: the telnet stage, then the cursor stage if it is
 * asked for, then done. The constructor puts out the telnet questions and sets the first deadline;
 * after that the stage moves on only when ready() is called with the current time. Typing comes in
 * through heard(), and a cursor report is cut out of it before takeTyped() should hand it on. The
 * answers collect in optionals that record() turns into text, so both results are final only once
 * ready() has returned true.
 */
#include "sim/terminal_questions.h"

#include "sim/call_record.h"
#include "sim/caller_line.h"
#include "vmodem/telnet_link.h"

#include <cctype>
#include <utility>

namespace nrover::sim {

namespace {

// A caller that never answers our BINARY offers is greeted all the same.
constexpr std::int64_t negotiationWaitMs = 1000;
constexpr unsigned char optNewEnviron = 39;
constexpr char ttypeIs = 0;
constexpr std::string_view ttypeSend = "\x01";
// As far down and right as the cursor goes, then where is it?
constexpr std::string_view cursorQuestion = "\x1b[255;255H\x1b[6n";
constexpr std::string_view backToRowStart = "\r";
constexpr std::string_view recordMark = "terminal: ";
constexpr std::string_view refusedText = "refused";
constexpr std::string_view noAnswerText = "no answer";

// Needs four bytes, width before height and high byte first: 0 80 0 25 gives "80x25", and a width
// of 1 44 is 1 * 256 + 44 = 300. Without the unsigned cast a byte above 127 could count as
// negative.
std::string windowText(std::string_view naws) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(naws[i]); };
    return std::to_string(byte(0) * 256 + byte(1)) + "x" + std::to_string(byte(2) * 256 + byte(3));
}

// Digits from at, up to the first byte that is none; empty when there are none.
std::string_view digitsAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    return text.substr(at, end - at);
}

std::string answerText(const std::optional<std::string>& answer, bool refused) {
    if (answer) return *answer;
    return std::string(refused ? refusedText : noAnswerText);
}

} // namespace

TerminalQuestions::TerminalQuestions(const BoardConfig& config, CallerLine& line,
                                     std::int64_t nowMs)
    : line_(line), askTerminal_(config.askTerminal), askCursor_(config.askCursor),
      waitMs_(config.askWaitMs),
      dueMs_(nowMs + (config.askTerminal ? config.askWaitMs : negotiationWaitMs)) {
    // Comes before the first question, so that the earliest answers are among the bytes record()
    // shows.
    if (askTerminal_ || askCursor_) line_.keepReceived(heardLimit);
    TelnetLink* telnet = line_.telnet();
    if (!askTerminal_ || !telnet) return;
    telnet->offer(TelnetLink::optEcho);
    for (unsigned char option : {TelnetLink::optTtype, TelnetLink::optNaws, optNewEnviron})
        telnet->request(option);
}

bool TerminalQuestions::ready(std::int64_t nowMs) {
    // One call can pass through both stages: askCursor() changes stage_, and the cursor block
    // below then searches what was already typed.
    if (stage_ == Stage::telnet && (telnetAnswered() || nowMs >= dueMs_)) {
        if (!askCursor_) {
            stage_ = Stage::done;
        } else {
            askCursor(nowMs);
        }
    }
    if (stage_ == Stage::cursor) {
        takeCursorReport();
        if (cursor_ || nowMs >= dueMs_) {
            line_.send(backToRowStart);
            stage_ = Stage::done;
        }
    }
    if (stage_ != Stage::done) return false;
    // ready() may be called again after it has returned true; bytes already taken are kept, not
    // replaced by later ones.
    if (heardBytes_.empty()) heardBytes_ = line_.takeReceived();
    return true;
}

// Takes the caller's answers in; true once nothing more is waited for.
bool TerminalQuestions::telnetAnswered() {
    TelnetLink* telnet = line_.telnet();
    if (!askTerminal_ || !telnet) return line_.binary();
    for (const std::string& sub : telnet->takeSubnegotiations()) {
        const auto option = static_cast<unsigned char>(sub[0]);
        // A type with no name (size 2) is no answer, and once type_ is set a later one is ignored.
        if (option == TelnetLink::optTtype && sub.size() > 2 && sub[1] == ttypeIs && !type_)
            type_ = CallRecord::showUnit(std::string_view(sub).substr(2));
        else if (option == TelnetLink::optNaws && sub.size() == 5 && !window_)
            window_ = windowText(std::string_view(sub).substr(1));
    }
    if (!typeAsked_ && telnet->peerDoes(TelnetLink::optTtype)) {
        telnet->subnegotiate(TelnetLink::optTtype, ttypeSend);
        typeAsked_ = true;
    }
    // Refused means neither agreed nor still pending. A caller that has agreed but sent nothing
    // yet is not refused, so the wait goes on until its answer or the deadline.
    const auto refused = [&](unsigned char option) {
        return !telnet->peerDoes(option) && !telnet->requestPending(option);
    };
    typeRefused_ = !type_ && refused(TelnetLink::optTtype);
    windowRefused_ = !window_ && refused(TelnetLink::optNaws);
    return (type_ || typeRefused_) && (window_ || windowRefused_);
}

void TerminalQuestions::askCursor(std::int64_t nowMs) {
    line_.send(cursorQuestion);
    stage_ = Stage::cursor;
    // The cursor question gets a full wait of its own: asked at 1200 with waitMs_ 3000, it ends at
    // 4200. Whoever sleeps until dueMs() must read it again after ready().
    dueMs_ = nowMs + waitMs_;
}

// ESC [ row ; column R, the first one in what the caller typed.
void TerminalQuestions::takeCursorReport() {
    // With "ab", ESC, "[25;80Rcd" typed, at is 2, semicolon 6 and end 9; cursor_ becomes "25;80"
    // and erasing 8 bytes leaves "abcd". Other escape sequences, such as arrow keys, fail a test
    // and stay in the typing. A report that is only partly here fails too, and is found by a later
    // call, since each search starts from the front.
    for (std::size_t at = typed_.find("\x1b["); at != std::string::npos;
         at = typed_.find("\x1b[", at + 1)) {
        const std::string_view text = typed_;
        const std::string_view row = digitsAt(text, at + 2);
        const std::size_t semicolon = at + 2 + row.size();
        if (row.empty() || semicolon >= text.size() || text[semicolon] != ';') continue;
        const std::string_view column = digitsAt(text, semicolon + 1);
        const std::size_t end = semicolon + 1 + column.size();
        if (column.empty() || end >= text.size() || text[end] != 'R') continue;
        cursor_ = std::string(row) + ";" + std::string(column);
        typed_.erase(at, end + 1 - at);
        return;
    }
}

std::string TerminalQuestions::takeTyped() {
    return std::exchange(typed_, {});
}

std::vector<std::string> TerminalQuestions::record() const {
    std::vector<std::string> lines;
    const std::string mark(recordMark);
    if (askTerminal_) {
        lines.push_back(mark + "type " + answerText(type_, typeRefused_));
        lines.push_back(mark + "window " + answerText(window_, windowRefused_));
    }
    // A terminal has no way to refuse this question, so silence reads as "no answer".
    if (askCursor_) lines.push_back(mark + "cursor " + answerText(cursor_, false));
    if (askTerminal_ || askCursor_)
        lines.push_back(mark + "heard " + CallRecord::showUnit(heardBytes_));
    return lines;
}

} // namespace nrover::sim
