#pragma once
// Turns what a terminal sends for its keys into keys as the keyboard hands
// them out (keyboard.h). Enter (CR or LF) is 13, Backspace (DEL or BS) is 8, a
// UTF-8 character becomes its code-page-437 byte; the cursor, editing and
// function keys of the common terminals become code 0 and the PC scan code,
// whatever modifier was held. Any other escape sequence is dropped whole, and
// Esc in front of a key (Alt, Meta) is dropped. An Esc is a key of its own
// only once nothing has followed it for escapeTimeoutMs, so an arrow key is
// never read as Esc.
#include <cstdint>
#include <string>
#include <string_view>

namespace nrover {

class KeyDecoder {
public:
    static constexpr std::int64_t escapeTimeoutMs = 50;

    // Bytes that arrived at nowMs (on any clock that never goes back).
    void feed(std::string_view bytes, std::int64_t nowMs);
    // The next whole key at nowMs, or an empty text when none is complete yet.
    std::string next(std::int64_t nowMs);
    // True while bytes are held that do not make a key yet.
    bool holding() const { return !pending_.empty(); }
    // When held bytes will be settled without more input, or -1 if none are held.
    std::int64_t deadline() const;

private:
    std::string pending_;
    std::int64_t lastByteMs_ = 0;
};

} // namespace nrover
