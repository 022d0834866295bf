/*
 * Hands out keys strictly in queue order: one not yet due holds back those behind it.
 */
#include "support/fake_keyboard.h"

namespace nrover::test {

std::string FakeKeyboard::poll() {
    ++polls_;
    if (keys_.empty()) return {};
    if (now_ && now_() < keys_.front().atMs) return {};
    std::string key = std::move(keys_.front().key);
    keys_.pop_front();
    return key;
}

} // namespace nrover::test
