#pragma once
// The screen model as the tests read it, recording the plain lines the program
// would print without a terminal, how often it was presented and what it showed.
#include "platform/text_screen.h"

#include <functional>
#include <string>
#include <vector>

namespace nrover::test {

class FakeScreen : public TextScreen {
public:
    void present() override {
        ++presents;
        shown = dump();
    }
    bool drawn() const override { return onTerminal; }
    bool frameDue() override { return framesDue; }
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
    std::string shown;      // the model as the last present() showed it, as dump() gives it
};

} // namespace nrover::test
