/*
 * Acts as a dial-up modem between a terminal program and simulated boards, on a clock the caller
 * supplies. Program bytes enter through fromProgram(), which edits and executes AT command lines
 * or passes data to the connected board. Everything going back, whether echo, result codes or
 * board output, joins one queue of timed chunks that toProgram() releases strictly from the front.
 * advance() settles what has fallen due, such as a dial's outcome, the escape pause or a board's
 * hang-up, so the input and output entry points run it before their own work. Each call into a
 * board is followed by collectBoardOutput(), which keeps the board's output in sequence with the
 * modem's own.
 */
#include "sim/sim_modem.h"

#include "platform/text.h"
#include "vmodem/hayes_interpreter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace nrover::sim {

namespace {

// Delay between a result word and its closing line end. The board is also greeted this long after
// CONNECT, so its first output cannot overtake that line end.
constexpr std::int64_t resultTailMs = 1000;
constexpr std::int64_t guardMs = 1000;
constexpr int carrierWaitRegister = 7;
// In seconds, and only the value after a reset; ATS7=n replaces it.
constexpr int defaultCarrierWait = 45;
constexpr std::size_t commandLimit = 255;
constexpr std::string_view crLf = "\r\n";

// Reduces a number to a comparable form: "(555) 123-4567" becomes "5551234567". Dialing, board
// lookup and dial counts must all go through this, or the same number written two ways would not
// match.
std::string normalizeNumber(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '-' || c == '(' || c == ')' || c == ',') continue;
        out += upperCase(c);
    }
    return out;
}

} // namespace

SimModem::Chunk SimModem::text(std::int64_t atMs, std::string bytes) {
    Chunk chunk;
    chunk.atMs = atMs;
    chunk.bytes = std::move(bytes);
    return chunk;
}

SimModem::SimModem(std::vector<BoardConfig> boards) {
    // dialedBoard_ and connectedBoard_ point into boards_, so it must not grow once dialing can
    // start.
    boards_.reserve(boards.size());
    for (auto& config : boards)
        boards_.emplace_back(std::move(config));
    reset();
}

// Restores settings only: the connection, the mode and the counters stay as they are. Hence ATZ
// hangs up separately, while AT&F keeps a call up.
void SimModem::reset() {
    echo_ = true;
    verbose_ = true;
    quiet_ = false;
    resultSet_ = 4;
    sRegisters_.clear();
    sRegisters_[carrierWaitRegister] = defaultCarrierWait;
}

int SimModem::sRegister(int n) const {
    auto it = sRegisters_.find(n);
    return it == sRegisters_.end() ? 0 : it->second;
}

// Throws on an unknown name instead of returning an empty result, so a misspelt name in a caller
// shows up at once.
const SimBoard& SimModem::board(std::string_view name) const {
    for (const auto& b : boards_)
        if (b.config().name == name) return b;
    throw std::invalid_argument("no simulated board named " + std::string(name));
}

const std::vector<std::string>& SimModem::transcript(std::string_view boardName) const {
    return board(boardName).transcript();
}

const std::vector<PostedMessage>& SimModem::posted(std::string_view boardName) const {
    return board(boardName).posted();
}

const std::vector<TransferRequest>& SimModem::transfers(std::string_view boardName) const {
    return board(boardName).transfers();
}

int SimModem::connects(std::string_view boardName) const {
    return board(boardName).connects();
}

// Counts dials by number, including numbers no board has; a number never dialed gives 0.
int SimModem::dials(std::string_view number) const {
    auto it = dials_.find(normalizeNumber(number));
    return it == dials_.end() ? 0 : it->second;
}

// ---- output queue ---------------------------------------------------------

void SimModem::emit(Chunk chunk) {
    // A result's closing line end goes out no later than whatever follows it.
    if (!out_.empty() && out_.back().tail && out_.back().atMs > chunk.atMs)
        out_.back().atMs = chunk.atMs;
    // The queue is never sorted: chunks leave in the order they were emitted, and a late one holds
    // back those behind it.
    out_.push_back(std::move(chunk));
}

std::vector<SimModem::Chunk> SimModem::resultChunks(Result r, std::int64_t atMs) const {
    // With Q1 the result vanishes, but the state change that caused it still happens.
    if (quiet_) return {};
    // The smaller result sets cannot tell these apart from a missing carrier.
    if (r == Result::busy && resultSet_ < 3) r = Result::noCarrier;
    // BUSY therefore needs X3 or X4, and NO DIALTONE X2 or X4; under X3 a missing dialtone reads
    // NO CARRIER.
    if (r == Result::noDialtone && resultSet_ != 2 && resultSet_ != 4) r = Result::noCarrier;
    std::string word;
    int code = 0;
    switch (r) {
    case Result::ok:
        word = "OK";
        code = 0;
        break;
    case Result::connect:
        word = resultSet_ == 0 ? "CONNECT" : "CONNECT " + std::to_string(connectSpeed_);
        code = resultSet_ == 0 ? 1 : connectResultCode(connectSpeed_);
        break;
    case Result::noCarrier:
        word = "NO CARRIER";
        code = 3;
        break;
    case Result::error:
        word = "ERROR";
        code = 4;
        break;
    case Result::noDialtone:
        word = "NO DIALTONE";
        code = 6;
        break;
    case Result::busy:
        word = "BUSY";
        code = 7;
        break;
    }
    std::vector<Chunk> chunks;
    // Numeric results are the code and a CR in a single chunk, with no delayed line end.
    if (!verbose_) {
        chunks.push_back(text(atMs, std::to_string(code) + "\r"));
        return chunks;
    }
    chunks.push_back(text(atMs, std::string(crLf) + word));
    Chunk tail = text(atMs + resultTailMs, std::string(crLf));
    // Marks the chunk emit() may pull forward. If the word goes out at 5000, its line end is due
    // at 6000, but an echo emitted at 5200 moves it to 5200.
    tail.tail = true;
    chunks.push_back(std::move(tail));
    return chunks;
}

void SimModem::result(Result r, std::int64_t atMs) {
    for (auto& chunk : resultChunks(r, atMs))
        emit(std::move(chunk));
}

void SimModem::collectBoardOutput() {
    if (!connectedBoard_) return;
    for (auto& event : connectedBoard_->takeOutput()) {
        Chunk chunk = text(event.atMs, std::move(event.bytes));
        // Lets hangUp() tell unsent board output from the modem's own results and echoes.
        chunk.fromBoard = true;
        chunk.carrierDrop = event.kind == LineEvent::Kind::carrierDrop;
        if (event.kind == LineEvent::Kind::transfer) chunk.transfer = std::move(event.transfer);
        emit(std::move(chunk));
    }
}

// The board's hang-up, at its place in the output.
void SimModem::dropCarrier(std::size_t index) {
    // Swaps the drop marker for NO CARRIER in the same position, so text queued ahead of it is
    // still delivered first. The mode changes at once, even if that text has not been collected
    // yet. The time is read before the erase, which destroys the chunk.
    std::int64_t at = out_[index].atMs;
    out_.erase(out_.begin() + static_cast<std::ptrdiff_t>(index));
    auto chunks = resultChunks(Result::noCarrier, at);
    out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(index), chunks.begin(), chunks.end());
    connectedBoard_ = nullptr;
    mode_ = Mode::command;
    pluses_ = 0;
    ++carrierDrops_;
}

// ---- time -----------------------------------------------------------------

void SimModem::advance(std::int64_t nowMs) {
    // Outcomes are stamped with the time they fell due, not with nowMs, so a caller that polls
    // late still gets the right times.
    if (mode_ == Mode::dialing && dialDueMs_ <= nowMs) {
        mode_ = Mode::command;
        switch (dialAnswer_) {
        case SimBoard::DialAnswer::busy:
            result(Result::busy, dialDueMs_);
            break;
        case SimBoard::DialAnswer::noAnswer:
            result(Result::noCarrier, dialDueMs_);
            break;
        case SimBoard::DialAnswer::connect:
            // The result must be queued before the board is connected, or the greeting would
            // precede CONNECT.
            result(Result::connect, dialDueMs_);
            mode_ = Mode::online;
            connectedBoard_ = dialedBoard_;
            connectedBoard_->connect(dialDueMs_ + resultTailMs);
            collectBoardOutput();
            break;
        }
        dialedBoard_ = nullptr;
    }
    // One to three pluses are held back until a second passes without more input. Exactly three
    // switch to command mode and never reach the board; with the last plus at 5000, OK is stamped
    // 6000. One or two were ordinary data and are delivered late.
    if (mode_ == Mode::online && pluses_ > 0 && lastPlusMs_ + guardMs <= nowMs) {
        std::int64_t at = lastPlusMs_ + guardMs;
        if (pluses_ == 3) {
            mode_ = Mode::onlineCommand;
            result(Result::ok, at);
        } else {
            connectedBoard_->receive(std::string(static_cast<std::size_t>(pluses_), '+'), at);
            collectBoardOutput();
        }
        pluses_ = 0;
    }
    // Looks past undelivered text, so a due hang-up takes effect even if the program has not read
    // what precedes it.
    for (std::size_t i = 0; i < out_.size() && out_[i].atMs <= nowMs; ++i) {
        if (out_[i].transfer) break; // nothing behind a transfer happens before it
        if (out_[i].carrierDrop) {
            dropCarrier(i);
            break; // there is only the one connection to lose
        }
    }
}

std::optional<std::int64_t> SimModem::nextEventMs() const {
    std::optional<std::int64_t> next;
    auto consider = [&](std::int64_t t) {
        if (!next || t < *next) next = t;
    };
    if (mode_ == Mode::dialing) consider(dialDueMs_);
    if (mode_ == Mode::online && pluses_ > 0) consider(lastPlusMs_ + guardMs);
    // The front alone is enough, because nothing behind it can leave earlier.
    if (!out_.empty()) consider(out_.front().atMs);
    return next;
}

std::string SimModem::toProgram(std::int64_t nowMs) {
    advance(nowMs);
    std::string out;
    while (!out_.empty() && out_.front().atMs <= nowMs) {
        Chunk& front = out_.front();
        if (front.carrierDrop) {
            dropCarrier(0);
            continue;
        }
        if (front.transfer) {
            // The transfer stays queued, so the next call starts it, once the program has received
            // the text leading up to it.
            if (!out.empty()) break; // hand out what came before it first
            TransferRequest request = std::move(*front.transfer);
            // The request is moved out and its chunk removed before the callback runs, so the
            // queue no longer holds this transfer while it is in progress.
            out_.pop_front();
            if (onTransfer) onTransfer(request);
            // The board reads nothing until it is told the transfer has ended; what it says next
            // is queued here.
            if (connectedBoard_) {
                connectedBoard_->transferDone(nowMs);
                collectBoardOutput();
            }
            // The earlier advance() stopped at the transfer, so hang-ups queued behind it are
            // looked at only now.
            advance(nowMs);
            continue;
        }
        out += front.bytes;
        out_.pop_front();
    }
    return out;
}

// Drops due text only. Transfers and hang-ups stay, since they change state and must still be
// acted on.
void SimModem::discardOutput(std::int64_t nowMs) {
    advance(nowMs);
    while (!out_.empty() && out_.front().atMs <= nowMs && !out_.front().transfer &&
           !out_.front().carrierDrop)
        out_.pop_front();
}

// ---- input ----------------------------------------------------------------

void SimModem::fromProgram(std::string_view bytes, std::int64_t nowMs) {
    // Must come first, so each byte meets the mode in force at nowMs: a dial already due becomes a
    // connection and is not abandoned.
    advance(nowMs);
    std::string forBoard;
    std::string echoed;
    auto flushEcho = [&] {
        if (!echoed.empty()) emit(text(nowMs, std::exchange(echoed, {})));
    };
    // The mode is checked afresh for each byte, because a command can change it midway: bytes
    // after "ATO\r" in the same call go to the board.
    for (char c : bytes) {
        switch (mode_) {
        // The key itself is used up, neither echoed nor added to a command line.
        case Mode::dialing: // any key abandons the dial
            mode_ = Mode::command;
            dialedBoard_ = nullptr;
            result(Result::noCarrier, nowMs);
            break;
        case Mode::online:
            if (c == '+' && pluses_ < 3) {
                ++pluses_;
                lastPlusMs_ = nowMs;
            } else {
                // Held pluses go ahead of the byte that broke the run, so "a++b" arrives intact. A
                // fourth plus also lands here, passing "++++" through as data.
                forBoard.append(static_cast<std::size_t>(pluses_), '+');
                pluses_ = 0;
                forBoard += c;
            }
            break;
        case Mode::command:
        case Mode::onlineCommand:
            if (echo_) echoed += c;
            if (c == '\r') {
                // The echoed line has to be queued before the command's results.
                flushEcho();
                execute(std::exchange(commandLine_, {}), nowMs);
            } else if (c == '\b') {
                if (!commandLine_.empty()) commandLine_.pop_back();
            } else if (c != '\n' && commandLine_.size() < commandLimit) {
                // Characters past the limit are dropped from the command though still echoed.
                commandLine_ += c;
            }
            break;
        }
    }
    flushEcho();
    if (!forBoard.empty() && connectedBoard_) {
        connectedBoard_->receive(forBoard, nowMs);
        collectBoardOutput();
    }
}

void SimModem::execute(const std::string& line, std::int64_t nowMs) {
    std::string cmd = upperCase(line);
    std::size_t at = cmd.find("AT");
    // A line without AT gets no answer at all, not even ERROR; anything in front of AT is ignored.
    if (at == std::string::npos) return;
    cmd.erase(0, at + 2);
    std::size_t i = 0;
    // Reads digits at i; none means 0, so "ATE" equals "ATE0". Digits past the sixth are consumed
    // but ignored, which prevents overflow: 1234567 gives 123456.
    auto number = [&] {
        int n = 0;
        while (i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i]))) {
            if (n < 100000) n = n * 10 + (cmd[i] - '0');
            ++i;
        }
        return n;
    };
    // Commands take effect one by one, so those before a failing one stand: "ATE0X9" turns echo
    // off, then reports ERROR.
    while (i < cmd.size()) {
        char c = cmd[i++];
        switch (c) {
        case ' ':
            break;
        case 'E':
            echo_ = number() != 0;
            break;
        case 'V':
            verbose_ = number() != 0;
            break;
        case 'Q':
            quiet_ = number() != 0;
            break;
        case 'X': {
            int set = number();
            if (set > 4) return result(Result::error, nowMs);
            resultSet_ = set;
            break;
        }
        case 'M':
        case 'L':
        case 'B':
        case 'C':
        case 'N':
        case 'W':
        case 'Y':
        case 'P':
        case 'T':
            // Accepted without effect; the argument still has to be consumed or its digits would
            // be taken for commands.
            number();
            break;
        case '&':
            if (i < cmd.size() && cmd[i] == 'F') reset();
            if (i < cmd.size()) ++i;
            number();
            break;
        case 'S': {
            int reg = number();
            if (i < cmd.size() && cmd[i] == '=') {
                ++i;
                sRegisters_[reg] = number();
            } else if (i < cmd.size() && cmd[i] == '?') {
                ++i;
                // Holds the largest value number() can yield, six digits and the terminator.
                char value[8];
                std::snprintf(value, sizeof value, "%03d", sRegister(reg));
                emit(text(nowMs, std::string(crLf) + value + std::string(crLf)));
            } else {
                return result(Result::error, nowMs);
            }
            break;
        }
        case 'H':
            if (number() == 0) hangUp(nowMs);
            break;
        case 'Z':
            number();
            hangUp(nowMs);
            reset();
            break;
        case 'O':
            number();
            if (mode_ != Mode::onlineCommand) return result(Result::error, nowMs);
            mode_ = Mode::online;
            // Returns at once, ignoring the rest of the line, as the modem is back online and an
            // OK would follow CONNECT.
            return result(Result::connect, nowMs);
        case 'D':
            // Takes the whole rest of the line as the number. A dial that starts gives no result
            // here; advance() reports it when due.
            return dial(std::string_view(cmd).substr(i), nowMs);
        default:
            return result(Result::error, nowMs);
        }
    }
    result(Result::ok, nowMs);
}

void SimModem::dial(std::string_view rest, std::int64_t nowMs) {
    if (mode_ == Mode::onlineCommand) return result(Result::error, nowMs);
    if (!rest.empty() && (rest[0] == 'T' || rest[0] == 'P')) rest.remove_prefix(1);
    // "ATDT 555-1234" arrives as "T 555-1234" and ends up as "5551234".
    std::string number = normalizeNumber(rest);
    if (!number.empty() && number.back() == ';') number.pop_back();
    if (number.empty()) return result(Result::noDialtone, nowMs);
    ++dials_[number];
    dialedBoard_ = nullptr;
    for (auto& b : boards_)
        if (normalizeNumber(b.config().phone) == number) dialedBoard_ = &b;
    // No matching board counts as no answer, so the branch that reads dialedBoard_ runs only when
    // it is set.
    dialAnswer_ = dialedBoard_ ? dialedBoard_->answerDial() : SimBoard::DialAnswer::noAnswer;
    if (dialAnswer_ == SimBoard::DialAnswer::noAnswer) {
        // S7 is in seconds: the default 45 brings NO CARRIER 45000 ms after the dial.
        dialDueMs_ = nowMs + 1000LL * sRegister(carrierWaitRegister);
    } else {
        dialDueMs_ = nowMs + dialedBoard_->config().answerDelayMs;
        connectSpeed_ = dialedBoard_->config().connectSpeed;
    }
    mode_ = Mode::dialing;
}

void SimModem::hangUp(std::int64_t nowMs) {
    // Only cutting a live connection counts as a hang-up; a board's own drop is counted in
    // dropCarrier().
    if (connectedBoard_) {
        connectedBoard_->lineCut();
        connectedBoard_ = nullptr;
        ++hangUps_;
        // What the board had not yet sent goes with the line.
        std::erase_if(out_, [&](const Chunk& c) {
            // Board text already due stays readable, while pending transfers and drops go whatever
            // their time: a leftover drop would later report a lost carrier for a call that is
            // over.
            return c.fromBoard && (c.atMs > nowMs || c.transfer || c.carrierDrop);
        });
    }
    mode_ = Mode::command;
    pluses_ = 0;
}

} // namespace nrover::sim
