#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

#include <cctype>

namespace nrover {

namespace {

constexpr char esc = '\x1b';

struct KeySequence {
    std::string_view bytes;
    std::uint8_t scanCode;
};

// Sequences as they look once their modifier parameter is gone (see
// normalised()): CSI and SS3 forms of xterm, vt220, rxvt, the Linux console,
// screen and tmux.
constexpr KeySequence keySequences[] = {
    {"\x1b[A", scanUp},    {"\x1b[B", scanDown},  {"\x1b[C", scanRight}, {"\x1b[D", scanLeft},
    {"\x1bOA", scanUp},    {"\x1bOB", scanDown},  {"\x1bOC", scanRight}, {"\x1bOD", scanLeft},
    {"\x1b[a", scanUp},    {"\x1b[b", scanDown},  {"\x1b[c", scanRight}, {"\x1b[d", scanLeft},
    {"\x1bOa", scanUp},    {"\x1bOb", scanDown},  {"\x1bOc", scanRight}, {"\x1bOd", scanLeft},
    {"\x1b[H", scanHome},  {"\x1b[F", scanEnd},   {"\x1bOH", scanHome},  {"\x1bOF", scanEnd},
    {"\x1b[1~", scanHome}, {"\x1b[2~", scanIns},  {"\x1b[3~", scanDel},  {"\x1b[4~", scanEnd},
    {"\x1b[5~", scanPgUp}, {"\x1b[6~", scanPgDn}, {"\x1b[7~", scanHome}, {"\x1b[8~", scanEnd},
    {"\x1bOP", scanF1},    {"\x1bOQ", scanF2},    {"\x1bOR", scanF3},    {"\x1bOS", scanF4},
    {"\x1b[P", scanF1},    {"\x1b[Q", scanF2},    {"\x1b[R", scanF3},    {"\x1b[S", scanF4},
    {"\x1b[11~", scanF1},  {"\x1b[12~", scanF2},  {"\x1b[13~", scanF3},  {"\x1b[14~", scanF4},
    {"\x1b[[A", scanF1},   {"\x1b[[B", scanF2},   {"\x1b[[C", scanF3},   {"\x1b[[D", scanF4},
    {"\x1b[[E", scanF5},   {"\x1b[15~", scanF5},  {"\x1b[17~", scanF6},  {"\x1b[18~", scanF7},
    {"\x1b[19~", scanF8},  {"\x1b[20~", scanF9},  {"\x1b[21~", scanF10}, {"\x1b[Z", scanShiftTab},
};

// Anything longer is not a key but noise; it is dropped.
constexpr std::size_t longestSequence = 32;

enum class Outcome { key, drop, wait };
struct Match {
    Outcome outcome;
    std::size_t length = 0;
    std::string key;
};

Match wait() {
    return {Outcome::wait, 0, {}};
}
Match drop(std::size_t length) {
    return {Outcome::drop, length, {}};
}
Match key(std::size_t length, std::string text) {
    return {Outcome::key, length, std::move(text)};
}

bool isParameter(unsigned char c) {
    return c >= 0x30 && c <= 0x3f;
}
bool isIntermediate(unsigned char c) {
    return c >= 0x20 && c <= 0x2f;
}
bool isFinal(unsigned char c) {
    return c >= 0x40 && c <= 0x7e;
}

// Length of the CSI or SS3 sequence at the start of bytes; 0 while it is
// incomplete; -n when byte n cannot belong to it.
long frameLength(std::string_view bytes) {
    bool csi = bytes[1] == '[';
    // The Linux console's F1-F5: ESC [ [ and one letter.
    if (csi && bytes.size() > 2 && bytes[2] == '[') {
        if (bytes.size() < 4) return 0;
        return isFinal(bytes[3]) ? 4 : -3;
    }
    bool intermediates = false;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (isFinal(c)) return static_cast<long>(i + 1);
        // rxvt ends its shifted editing keys in $, which the standard counts as
        // an intermediate; nothing else we are ever sent uses one there.
        if (c == '$' && csi && i > 2 && std::isdigit(static_cast<unsigned char>(bytes[i - 1]))) {
            return static_cast<long>(i + 1);
        }
        if (isParameter(c) && !intermediates) continue;
        if (isIntermediate(c) && csi) {
            intermediates = true;
            continue;
        }
        return -static_cast<long>(i);
    }
    return 0;
}

// The sequence without its modifier: CSI 1;5A becomes CSI A, CSI 5;2~ becomes
// CSI 5~, SS3 5P becomes SS3 P; rxvt's ^ $ @ endings of modified keys become ~.
std::string normalised(std::string_view sequence) {
    char final = sequence.back();
    if (sequence[1] == 'O') return std::string{esc, 'O', final};
    if (sequence.size() == 4 && sequence[2] == '[') return std::string{sequence};
    std::string_view params = sequence.substr(2, sequence.size() - 3);
    std::size_t end = 0;
    while (end < params.size() && isParameter(params[end]) && params[end] != ';')
        ++end;
    params = params.substr(0, end);
    if (final == '^' || final == '$' || final == '@') final = '~';
    if (final != '~' && params == "1") params = {};
    return std::string{esc, '['} + std::string{params} + final;
}

Match lookUp(std::string_view sequence) {
    std::string form = normalised(sequence);
    for (const KeySequence& entry : keySequences) {
        if (entry.bytes == form) return key(sequence.size(), extendedKey(entry.scanCode));
    }
    return drop(sequence.size());
}

std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

Match plainKey(std::string_view bytes, bool timedOut) {
    auto first = static_cast<unsigned char>(bytes[0]);
    switch (first) {
    case '\r':
    case '\n':
        return key(1, "\r");
    case 0x7f:
    case 0x08:
        return key(1, "\x08");
    case 0:
        // Ctrl-@ is an extended key on a PC; a lone code 0 would read as half of one.
        return key(1, extendedKey(scanCtrlAt));
    default:
        break;
    }
    std::size_t length = utf8Length(first);
    if (length == 0) return key(1, std::string(1, static_cast<char>(first)));
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) {
            if (timedOut) break;
            return wait();
        }
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80 || c > 0xbf) break;
        if (i == length - 1) return key(length, utf8ToCp437(bytes.substr(0, length)));
    }
    // Not UTF-8 after all: an 8-bit terminal's own byte.
    return key(1, std::string(1, static_cast<char>(first)));
}

Match match(std::string_view bytes, bool timedOut) {
    if (bytes[0] != esc) return plainKey(bytes, timedOut);
    if (bytes.size() == 1) return timedOut ? key(1, std::string(1, esc)) : wait();
    char second = bytes[1];
    if (second != '[' && second != 'O') {
        // Esc in front of a key is Alt or Meta, which has no PC code here.
        return drop(1);
    }
    long length = frameLength(bytes);
    if (length > 0) return lookUp(bytes.substr(0, static_cast<std::size_t>(length)));
    if (length < 0) return drop(static_cast<std::size_t>(-length));
    if (bytes.size() >= longestSequence) return drop(bytes.size());
    if (!timedOut) return wait();
    // Alt-[ or Alt-O on its own; anything longer is a sequence cut short.
    if (bytes.size() == 2) return key(2, std::string(1, second));
    return drop(bytes.size());
}

} // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
    if (bytes.empty()) return;
    pending_ += bytes;
    lastByteMs_ = nowMs;
}

std::string KeyDecoder::next(std::int64_t nowMs) {
    while (!pending_.empty()) {
        Match found = match(pending_, nowMs - lastByteMs_ >= escapeTimeoutMs);
        if (found.outcome == Outcome::wait) return {};
        pending_.erase(0, found.length);
        if (found.outcome == Outcome::key) return found.key;
    }
    return {};
}

std::int64_t KeyDecoder::deadline() const {
    return pending_.empty() ? -1 : lastByteMs_ + escapeTimeoutMs;
}

} // namespace nrover
