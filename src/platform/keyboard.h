#pragma once
// The keyboard, with keys as a PC reports them: an ordinary key is one
// character (Enter 13, Esc 27, Backspace 8), an extended key two: code 0 and
// its scan code. Without a terminal there are no keys.
#include <cstdint>
#include <string>

namespace nrover {

// PC scan codes of the extended keys.
enum ScanCode : std::uint8_t {
    scanCtrlAt = 3,
    scanShiftTab = 15,
    scanF1 = 59,
    scanF2 = 60,
    scanF3 = 61,
    scanF4 = 62,
    scanF5 = 63,
    scanF6 = 64,
    scanF7 = 65,
    scanF8 = 66,
    scanF9 = 67,
    scanF10 = 68,
    scanHome = 71,
    scanUp = 72,
    scanPgUp = 73,
    scanLeft = 75,
    scanRight = 77,
    scanEnd = 79,
    scanDown = 80,
    scanPgDn = 81,
    scanIns = 82,
    scanDel = 83,
};

// An extended key as poll() hands it out: code 0, then the scan code.
inline std::string extendedKey(std::uint8_t scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Never blocks: an empty text when no key is waiting, else one key. A key
    // typed a moment ago may show only at a later poll, a millisecond at most
    // after it came, unless waitingFor() was called since the last poll.
    virtual std::string poll() = 0;
    // While bytes are held that make no key yet (the start of an escape
    // sequence), the milliseconds until a poll settles them without more
    // input, 0 once it would; -1 when nothing is held. Whoever waits for keys
    // wakes then, so that Esc on its own still reads as Esc.
    virtual std::int64_t settlesInMs() const { return -1; }
    // A descriptor that becomes readable when a key may be waiting, or -1.
    virtual int readinessFd() const { return -1; }
    // Said by whoever is about to block until readinessFd() is readable: the
    // next poll() takes what has come by then, however soon it follows.
    virtual void waitingFor() {}
};

} // namespace nrover
