#pragma once
// Keys for a test: each is handed out by a poll once its time has come (on the
// fake clock) or at once.
#include "platform/keyboard.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace nrover::test {

class FakeKeyboard : public Keyboard {
public:
    // now() gives the current fake time; null means every key is due at once.
    explicit FakeKeyboard(std::function<std::int64_t()> now = nullptr) : now_(std::move(now)) {}

    void press(std::string key, std::int64_t atMs = 0) { keys_.push_back({std::move(key), atMs}); }
    std::string poll() override;
    int polls() const { return polls_; }
    bool empty() const { return keys_.empty(); }
    void clear() { keys_.clear(); }

private:
    struct Timed {
        std::string key;
        std::int64_t atMs;
    };
    std::function<std::int64_t()> now_;
    std::deque<Timed> keys_;
    int polls_ = 0;
};

} // namespace nrover::test
