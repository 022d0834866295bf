/*
 * Turns typed bytes into echo, result text and modem actions. feed() scans for AT and gathers the
 * line up to its CR; executeLine() then runs it letter by letter, changing settings at once and
 * queueing actions in the caller's HayesOutput. result() reads those same settings, so V0 already
 * shapes the answer to its own line. A line that dials or goes online leaves its result to the
 * caller. EscapeGuard stands apart, with a count and a time of its own.
 */
#include "vmodem/hayes_interpreter.h"

#include "platform/text.h"
#include "vmodem/dial_address.h"

namespace nrover {

namespace {

const char* const wordOk = "OK";
const char* const wordConnect = "CONNECT";
const char* const wordRing = "RING";
const char* const wordNoCarrier = "NO CARRIER";
const char* const wordError = "ERROR";
const char* const wordNoDialtone = "NO DIALTONE";
const char* const wordBusy = "BUSY";

const char* const badAddressStart = "Bad address '";
const char* const badAddressEnd = "': ";

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char backspace = 8;
constexpr std::size_t maxLine = 255;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads an optional decimal number at line[i]; absent means 0, as Hayes has it.
// Returns false when it is too long to be any register's value.
bool readNumber(const std::string& line, std::size_t& i, int& value) {
    value = 0;
    std::size_t digits = 0;
    while (i < line.size() && isDigit(line[i])) {
        // The limit is on digits, not on size: 007 reads as 7 and 999 as 999, so callers with a
        // smaller range check it themselves. A fourth digit, as in 0007, is refused.
        if (++digits > 3) return false;
        value = value * 10 + (line[i] - '0');
        ++i;
    }
    return true;
}

} // namespace

int connectResultCode(long speed) {
    switch (speed) {
    case 1200:
        return 5;
    case 2400:
        return 10;
    case 4800:
        return 11;
    case 9600:
        return 12;
    default:
        return 1;
    }
}

namespace {

int numericCode(ModemResult r, long speed, int resultSet) {
    switch (r) {
    case ModemResult::ok:
        return 0;
    case ModemResult::connect:
        // Under X0 the code stays 1 at any speed; from X1 up, 2400 gives 10.
        return resultSet == 0 ? 1 : connectResultCode(speed);
    case ModemResult::ring:
        return 2;
    case ModemResult::noCarrier:
        return 3;
    case ModemResult::error:
        return 4;
    case ModemResult::noDialtone:
        return 6;
    case ModemResult::busy:
        return 7;
    }
    return 4;
}

const char* word(ModemResult r) {
    switch (r) {
    case ModemResult::ok:
        return wordOk;
    case ModemResult::connect:
        return wordConnect;
    case ModemResult::ring:
        return wordRing;
    case ModemResult::noCarrier:
        return wordNoCarrier;
    case ModemResult::error:
        return wordError;
    case ModemResult::noDialtone:
        return wordNoDialtone;
    case ModemResult::busy:
        return wordBusy;
    }
    return wordError;
}

} // namespace

// Leaves line_ and the scan state alone, so the commands after &F on the same line still run: E0&F
// ends with echo on, &FE0 with echo off.
void HayesInterpreter::restoreDefaults() {
    echo_ = true;
    verbose_ = true;
    quiet_ = false;
    resultSet_ = 4;
    speaker_ = 1;
    volume_ = 1;
    s_.fill(0);
    s_[2] = '+';
    s_[3] = cr;
    s_[4] = lf;
    s_[5] = backspace;
    s_[6] = 2;
    s_[7] = 50;
    s_[8] = 2;
    s_[10] = 14;
    s_[11] = 95;
    s_[12] = factoryGuardTime_;
}

std::size_t HayesInterpreter::feed(std::string_view bytes, HayesOutput& out) {
    std::size_t taken = 0;
    for (char c : bytes) {
        ++taken;
        if (echo_ && holdingEcho_ && c == cr) {
            out.text += shownAddress("x://" + heldEcho_).substr(4);
            heldEcho_.clear();
        }
        // Echo comes before the byte is acted on, so the CR that ends ATE0 is still echoed, and so
        // is the last slash of "://", which turns holding on further down.
        if (echo_) (holdingEcho_ && c != cr ? heldEcho_ : out.text) += c;
        switch (scan_) {
        case Scan::seekA:
            if (upperCase(c) == 'A') scan_ = Scan::seekT;
            break;
        case Scan::seekT:
            if (upperCase(c) == 'T') {
                scan_ = Scan::line;
                line_.clear();
                lineTooLong_ = false;
                holdingEcho_ = false;
            } else if (upperCase(c) != 'A') {
                // A repeated A does not get here, so "AAT" still opens a line.
                scan_ = Scan::seekA;
            }
            break;
        case Scan::line:
            if (c == cr) {
                scan_ = Scan::seekA;
                holdingEcho_ = false;
                // The caller's out may already hold actions from earlier lines; just those this
                // line adds decide whether to stop here and leave the bytes after the CR untaken.
                std::size_t actionsBefore = out.actions.size();
                executeLine(out);
                for (std::size_t i = actionsBefore; i < out.actions.size(); ++i) {
                    auto kind = out.actions[i].kind;
                    if (kind == ModemAction::Kind::dial || kind == ModemAction::Kind::online)
                        return taken;
                }
            } else if (c == backspace) {
                if (!line_.empty()) line_.pop_back();
            } else if (c == lf) {
                // a line feed after the CR of the last line is no command
            } else if (line_.size() < maxLine) {
                line_ += c;
                if (line_.ends_with("://")) holdingEcho_ = true;
            } else {
                // Remembered until the next AT, so the line is refused whole instead of being run
                // with its end cut off.
                lineTooLong_ = true;
            }
            break;
        }
    }
    return taken;
}

void HayesInterpreter::executeLine(HayesOutput& out) {
    auto fail = [&] { out.text += result(ModemResult::error); };
    if (lineTooLong_) return fail();

    const std::string& line = line_;
    std::size_t i = 0;
    while (i < line.size()) {
        char cmd = upperCase(line[i++]);
        if (cmd == ' ') continue;
        int n = 0;
        switch (cmd) {
        case 'E':
        case 'V':
        case 'Q':
            if (!readNumber(line, i, n) || n > 1) return fail();
            (cmd == 'E' ? echo_ : cmd == 'V' ? verbose_ : quiet_) = n == 1;
            break;
        case 'X':
            if (!readNumber(line, i, n) || n > 4) return fail();
            resultSet_ = n;
            break;
        case 'M':
        case 'L':
            if (!readNumber(line, i, n) || n > 3) return fail();
            (cmd == 'M' ? speaker_ : volume_) = n;
            break;
        case 'H':
            if (!readNumber(line, i, n) || n > 1) return fail();
            if (n == 0) out.actions.push_back({ModemAction::Kind::hangUp});
            break;
        case 'Z':
            if (!readNumber(line, i, n) || n > 1) return fail();
            // Comes before result(), so the OK is framed by the restored settings: after V0, ATZ
            // answers in words again.
            restoreDefaults();
            out.actions.push_back({ModemAction::Kind::reset});
            // a real modem forgets the rest of the line after a reset
            out.text += result(ModemResult::ok);
            return;
        case 'O':
            if (!readNumber(line, i, n) || n > 1) return fail();
            out.actions.push_back({ModemAction::Kind::online});
            return;
        case 'D': {
            ModemAction dial{ModemAction::Kind::dial};
            // The reason doubles as the verdict: empty means dial now holds the address. D takes
            // the whole rest of the line.
            out.reason = parseDial(std::string_view(line).substr(i), dial);
            if (!out.reason.empty()) return fail();
            out.actions.push_back(std::move(dial));
            return;
        }
        case 'S': {
            int reg = 0;
            // The tests run left to right: a digit must follow S, the number must index s_
            // (readNumber lets 999 through), and an operator must be left to read, so S7 alone is
            // an error.
            if (i >= line.size() || !isDigit(line[i]) || !readNumber(line, i, reg) ||
                reg >= int(s_.size()) || i >= line.size())
                return fail();
            char op = line[i++];
            if (op == '=') {
                if (!readNumber(line, i, n) || n > 255) return fail();
                s_[reg] = n;
            } else if (op == '?') {
                std::string value = std::to_string(s_[reg]);
                // Pads to three digits: 50 becomes "050". The subtraction needs a value of at most
                // three digits, which the 255 limit on S= keeps.
                value.insert(0, 3 - value.size(), '0');
                out.text += verbose_ ? "\r\n" + value + "\r\n" : value + "\r\n";
            } else {
                return fail();
            }
            break;
        }
        case '&': {
            if (i >= line.size()) return fail();
            char sub = upperCase(line[i++]);
            // The number is read before the letter is judged, so the 1 of &C1 is not taken for a
            // command.
            if (!readNumber(line, i, n)) return fail();
            if (sub == 'F' && n == 0) {
                restoreDefaults();
            } else if (sub != 'C' && sub != 'D' && sub != 'K' && sub != 'W') {
                return fail();
            }
            break;
        }
        default:
            return fail();
        }
    }
    out.text += result(ModemResult::ok);
}

// The dial string is an address after an optional T or P; blanks are
// dropped as a modem drops them from a number. A string that is no address
// is refused with ERROR at once, and the reason names it as it was read.
std::string HayesInterpreter::parseDial(std::string_view rest, ModemAction& action) const {
    const std::string s = dialStringAddress(rest);
    DialAddressReading reading = readDialAddress(s, portKind_);
    if (!reading.ok) return badAddressStart + shownAddress(s) + badAddressEnd + reading.problem;
    action.address = std::move(reading.address);
    return {};
}

std::string HayesInterpreter::result(ModemResult r, long speed) const {
    if (quiet_) return {};
    // The smaller result sets know only NO CARRIER for a line that did not answer.
    if (r == ModemResult::busy && resultSet_ < 3) r = ModemResult::noCarrier;
    if (r == ModemResult::noDialtone && resultSet_ != 2 && resultSet_ != 4)
        r = ModemResult::noCarrier;

    // Comes after the result has been narrowed, so the numeric code follows suit: BUSY under X1
    // and V0 gives 3, not 7.
    if (!verbose_) return std::to_string(numericCode(r, speed, resultSet_)) + cr;
    std::string text = word(r);
    if (r == ModemResult::connect && resultSet_ > 0 && speed > 0)
        text += " " + std::to_string(speed);
    return std::string{cr, lf} + text + cr + lf;
}

void EscapeGuard::sent(std::string_view bytes, char escapeChar, std::int64_t nowMs) {
    if (bytes.empty()) return;
    for (char c : bytes) {
        // The run carries over between calls, so three characters sent one at a time count like
        // "+++" sent at once. A fourth holds it at 4, which is not due, until another character
        // sets it back to 0.
        if (c == escapeChar)
            run_ = run_ < 4 ? run_ + 1 : 4;
        else
            run_ = 0;
    }
    lastMs_ = nowMs;
}

bool EscapeGuard::due(std::int64_t nowMs, int guardMs) const {
    // The wait counts from the last bytes sent: with lastMs_ 5000 and a guard of 1000 the escape
    // is due from 6000 on, the very time deadline() gives.
    return run_ == 3 && nowMs - lastMs_ >= guardMs;
}

std::int64_t EscapeGuard::deadline(int guardMs) const {
    return run_ == 3 ? lastMs_ + guardMs : -1;
}

} // namespace nrover
