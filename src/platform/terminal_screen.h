#pragma once
// The display that shows frames of the screen model on the user's terminal
// through curses. present() brings the terminal up to date with a frame at
// once, sending only the cells that differ from the frame shown last; presentIfDue() does the same
// at most about 60 times a second. Each cell is shown as the glyph of its
// code-page-437 byte and nothing else, so no byte of the model reaches the
// terminal as a control code. Colours 0-15 on 0-7 use the terminal's 16
// colours, or its 8 with bold for the bright ones. A terminal smaller than
// 25x80 shows the top-left part that fits, and a resize is followed.
// The terminal is given back by the destructor, or by restoreTerminal() on any
// other way out; after that nothing more is drawn.
#include "platform/display.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace nrover {

class TerminalDisplay : public Display {
public:
    using MsClock = std::function<std::int64_t()>;
    enum class OpenFailure { none, unknownTerminal, noCursorAddressing };

    // Takes over the terminal of type termName (a terminfo name) that out
    // writes to; in is its input side, which curses never reads. The time for
    // presentIfDue() comes from nowMs (a steady clock when empty). Null, with
    // *failure set, when the type is unknown or cannot place the cursor.
    static std::unique_ptr<TerminalDisplay> open(std::FILE* out, std::FILE* in,
                                                 const std::string& termName, OpenFailure* failure,
                                                 MsClock nowMs = {});
    ~TerminalDisplay() override;
    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    void present(const ScreenModel& frame) override;
    void presentIfDue(const ScreenModel& frame) override;
    bool drawn() const override;
    bool frameDue() override;
    bool terminal() const override { return true; }
    void note(std::string_view /*line*/) override {}

    // Shortest time between two draws of presentIfDue().
    static constexpr std::int64_t frameMs = 16;

private:
    struct Curses;
    TerminalDisplay(std::unique_ptr<Curses> curses, MsClock nowMs);

    std::unique_ptr<Curses> curses_;
    MsClock nowMs_;
    std::int64_t lastDrawMs_ = 0;
};

} // namespace nrover
