#pragma once
// The keyboard of the terminal on standard input (or another descriptor).
// While it exists the terminal delivers every byte at once and unechoed; the
// interrupt keys keep their signals. Keys are decoded as KeyDecoder does.
// poll() never waits: an escape sequence not yet complete is held, and
// settlesInMs() tells when a poll will make it a key (a lone Esc) or drop it
// without the rest. Polls that come back to back look at the terminal once a
// millisecond; the first poll after waitingFor() looks at once. Without a
// terminal on the descriptor, or once the terminal has hung up, there are no
// keys and readinessFd() is -1.
#include "platform/key_decoder.h"
#include "platform/keyboard.h"

#include <unistd.h>

#include <cstdint>

namespace nrover {

class TerminalKeyboard : public Keyboard {
public:
    explicit TerminalKeyboard(int fd = STDIN_FILENO);
    ~TerminalKeyboard() override;
    TerminalKeyboard(const TerminalKeyboard&) = delete;
    TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

    std::string poll() override;
    std::int64_t settlesInMs() const override;
    int readinessFd() const override { return fd_; }
    void waitingFor() override { lookNow_ = true; }

private:
    // Feeds what can be read now; false when nothing came.
    bool readInput();
    void hangUp();

    int fd_ = -1;
    KeyDecoder decoder_;
    bool lookNow_ = true;
    std::int64_t lastLookMs_ = 0;
};

} // namespace nrover
