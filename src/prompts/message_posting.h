#pragma once
// Typing a board's message file into its message editor, message by message,
// from the message menu and back to it. The file is deleted afterwards when the
// settings say so. Nothing the board sends while typing is captured.
#include <cstddef>

namespace nrover {

struct Run;

inline constexpr std::size_t maxMessageLines = 1000;

void postMessages(Run& run);

} // namespace nrover
