#pragma once
// What one line of a session on several has of its own besides its screen
// and clock: its keys, handed to it by the session, and a display that shows
// nobody its screen (the session draws the line's panel from it instead).
#include "platform/display.h"
#include "platform/keyboard.h"

#include <deque>
#include <functional>
#include <string>

namespace nrover {

// Keys the session passes on to a line; poll() hands them out in order.
class QueuedKeyboard : public Keyboard {
public:
    void push(std::string key) { keys_.push_back(std::move(key)); }
    void clear() { keys_.clear(); }
    std::string poll() override {
        if (keys_.empty()) return {};
        std::string key = std::move(keys_.front());
        keys_.pop_front();
        return key;
    }

private:
    std::deque<std::string> keys_;
};

// The display of a line's screen: frames are the session's to show, notes go
// on to the session's display through noteTo (which says whose they are). A
// loop kept too busy to go idle (a flooding board) asks for a frame now and
// then: busy is called then, so that the line lets the others run.
class LineDisplay : public Display {
public:
    LineDisplay(Display& shown, std::function<void(std::string_view)> noteTo,
                std::function<void()> busy)
        : shown_(shown), noteTo_(std::move(noteTo)), busy_(std::move(busy)) {}
    void present(const ScreenModel& /*frame*/) override {}
    void presentIfDue(const ScreenModel& /*frame*/) override { busy_(); }
    bool drawn() const override { return shown_.drawn(); }
    bool frameDue() override { return true; }
    bool terminal() const override { return shown_.terminal(); }
    void note(std::string_view line) override { noteTo_(line); }

private:
    Display& shown_;
    std::function<void(std::string_view)> noteTo_;
    std::function<void()> busy_;
};

} // namespace nrover
