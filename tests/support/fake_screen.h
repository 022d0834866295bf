#pragma once
// The screen as the tests have it: the program's own model and writer, over a
// display that records the plain lines the program would print without a
// terminal, how often it was presented and what it showed.
#include "platform/display.h"
#include "platform/screen_model.h"
#include "platform/text_screen.h"

#include <functional>
#include <string>
#include <vector>

namespace nrover::test {

class FakeDisplay : public Display {
public:
    void present(const ScreenModel& frame) override {
        ++presents;
        lastFrame = frame; // a copy: dumping it at every present slows long fake runs
    }
    bool drawn() const override { return onTerminal; }
    bool frameDue() override { return framesDue; }
    bool terminal() const override { return onTerminal; }
    void note(std::string_view line) override {
        notes.emplace_back(line);
        if (onNote) onNote(line);
    }

    std::vector<std::string> notes;
    // Called with every note, while the screen shows what it showed then.
    std::function<void(std::string_view)> onNote;
    int presents = 0;
    bool onTerminal = true; // false: as a run without a terminal, nothing is drawn
    bool framesDue = true;  // false: as between two frames of a terminal
    ScreenModel lastFrame;  // the model as the last present() showed it
    // The last frame shown, as dump() gives it.
    std::string shown() const { return lastFrame.dump(); }
};

// The display comes first, so that it exists before the screen that writes to it.
class FakeScreen : public FakeDisplay, public TextScreen {
public:
    FakeScreen() : TextScreen(static_cast<FakeDisplay&>(*this)) {}
    using TextScreen::drawn;
    using TextScreen::frameDue;
    using TextScreen::note;
    using TextScreen::present;
    using TextScreen::presentIfDue;
};

} // namespace nrover::test
