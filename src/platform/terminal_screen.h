#pragma once
// The screen model shown on the user's terminal through curses.
// present() brings the terminal up to date with the model at once, sending
// only the cells that changed since the last time; presentIfDue() does the same
// at most about 60 times a second. Each cell is shown as the glyph of its
// code-page-437 byte and nothing else, so no byte of the model reaches the
// terminal as a control code. Colours 0-15 on 0-7 use the terminal's 16
// colours, or its 8 with bold for the bright ones. A terminal smaller than
// 25x80 shows the top-left part that fits, and a resize is followed.
// The terminal is given back by the destructor, or by restoreTerminal() on any
// other way out; after that nothing more is drawn.
#include "platform/text_screen.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace nrover {

class TerminalScreen : public TextScreen {
public:
    using MsClock = std::function<std::int64_t()>;
    enum class OpenFailure { none, unknownTerminal, noCursorAddressing };

    // Takes over the terminal of type termName (a terminfo name) that out
    // writes to; in is its input side, which curses never reads. The time for
    // presentIfDue() comes from nowMs (a steady clock when empty). Null, with
    // *failure set, when the type is unknown or cannot place the cursor.
    static std::unique_ptr<TerminalScreen> open(std::FILE* out, std::FILE* in,
                                                const std::string& termName, OpenFailure* failure,
                                                MsClock nowMs = {});
    ~TerminalScreen() override;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void present() override;
    void presentIfDue() override;
    bool drawn() const override;
    bool frameDue() override;

    // Shortest time between two draws of presentIfDue().
    static constexpr std::int64_t frameMs = 16;

private:
    struct Curses;
    TerminalScreen(std::unique_ptr<Curses> curses, MsClock nowMs);

    std::unique_ptr<Curses> curses_;
    MsClock nowMs_;
    std::int64_t lastDrawMs_ = 0;
};

} // namespace nrover
