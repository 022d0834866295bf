#pragma once
// The keyboard, with keys as a PC reports them: an ordinary key is one
// character (Enter 13, Esc 27, Backspace 8), an extended key two: code 0 and
// its scan code. Without a terminal there are no keys.
#include <string>

namespace nrover {

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Never blocks: an empty text when no key is waiting, else one key.
    virtual std::string poll() = 0;
    // A descriptor that becomes readable when a key may be waiting, or -1.
    virtual int readinessFd() const { return -1; }
};

} // namespace nrover
