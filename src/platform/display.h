#pragma once
// What presents the screen model to the user: a terminal that draws it, or a
// run without one that prints the program's notes as plain lines instead.
#include "platform/screen_model.h"

#include <functional>
#include <string>
#include <string_view>

namespace nrover {

class Display {
public:
    virtual ~Display() = default;

    // Brings what the user sees up to date with frame at once, sending only
    // what differs from the frame shown last. Called whenever the program goes
    // idle or is about to block.
    virtual void present(const ScreenModel& frame) = 0;
    // Like present(), but at most about 60 times a second: for loops kept too
    // busy to go idle. A change it leaves out is shown by the next present().
    virtual void presentIfDue(const ScreenModel& frame) { present(frame); }
    // Whether frames are shown on a terminal at all (not after the terminal
    // has been given back). One that is not needs no clock kept ticking.
    virtual bool drawn() const = 0;
    // Whether presentIfDue() would draw now. Fields that change on every pass
    // of a wait are written only when it is, or before the wait blocks.
    virtual bool frameDue() = 0;
    // Whether this display is the user's terminal, so that keys can be asked for.
    virtual bool terminal() const = 0;
    // A line of what the program says (activity, pop-up, report) for a run
    // without a screen; a display that draws ignores it.
    virtual void note(std::string_view line) = 0;
    // What leads every noted line from now on (code-page-437 text like the line).
    virtual void setNotePrefix(std::function<std::string()> /*prefix*/) {}
};

// The display of a model nobody sees (tools, benches): nothing is drawn or
// printed, and every pass is a frame.
class ModelOnlyDisplay : public Display {
public:
    void present(const ScreenModel& /*frame*/) override {}
    bool drawn() const override { return false; }
    bool frameDue() override { return true; }
    bool terminal() const override { return false; }
    void note(std::string_view /*line*/) override {}
};

} // namespace nrover
