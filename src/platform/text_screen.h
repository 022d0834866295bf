#pragma once
// The screen the program writes: the model, written through its own calls
// (ScreenModel's), and the display that presents it. Everything that draws
// goes through here; what the user sees is only ever a frame of the model.
#include "platform/display.h"
#include "platform/screen_model.h"

#include <string_view>

namespace nrover {

class TextScreen : public ScreenModel {
public:
    // A screen whose model nobody sees.
    TextScreen();
    explicit TextScreen(Display& display) : display_(&display) {}
    TextScreen(const TextScreen&) = delete;
    TextScreen& operator=(const TextScreen&) = delete;

    // The frame as it stands, for comparing and dumping.
    const ScreenModel& model() const { return *this; }
    Display& display() const { return *display_; }

    void present() { display_->present(*this); }
    void presentIfDue() { display_->presentIfDue(*this); }
    bool drawn() const { return display_->drawn(); }
    bool frameDue() { return display_->frameDue(); }
    void note(std::string_view line) { display_->note(line); }

private:
    Display* display_;
};

} // namespace nrover
