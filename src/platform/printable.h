#pragma once
// Text that came from a file or a board, made safe to print or to write where
// a terminal may show it: no control sequence of it can act. Every control
// character becomes "?": C0 (bytes 0-31), DEL, C1 (bytes 128-159 standing on
// their own, or U+0080-U+009F in UTF-8) and the Unicode bidirectional
// controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), which
// would turn what follows them around. Everything else stays byte for byte:
// UTF-8 text, and the other bytes of code page 437 or Latin-1.
#include <string>
#include <string_view>

namespace nrover {

std::string printable(std::string_view text);

} // namespace nrover
