/*
 * Runs printable() over a table of inputs and compares each result in full. Control characters and
 * bidirectional controls each become one question mark, however many bytes encode them, while
 * letters and lines in UTF-8 or code page 437 pass unchanged.
 */
#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace nrover {
namespace {

using namespace std::string_literals;

TEST(Printable, ControlCharactersOfEveryKindBecomeQuestionMarks) {
    const struct {
        const char* what;
        // A std::string because one row has a NUL inside: its s suffix keeps all five bytes.
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text", "Alpha BBS: 3 new files", "Alpha BBS: 3 new files"},
        {"an OSC title and a clear screen", "\x1b]0;PWN\a\x1b[2J", "?]0;PWN??[2J"},
        {"a NUL does not end the text", "ab\0cd"s, "ab?cd"},
        {"line ends, tab, DEL", "a\r\nb\tc\x7f", "a??b?c?"},
        {"C1 CSI as a byte of its own",
         "x\x9b"
         "31mred",
         "x?31mred"},
        {"C1 in UTF-8",
         "x\xc2\x9b"
         "31m",
         "x?31m"},
        {"right-to-left override",
         "photo\xe2\x80\xae"
         "gpj.exe",
         "photo?gpj.exe"},
        {"the other bidirectional controls",
         "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "??????"},
        {"UTF-8 letters stay", "Jos\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x93\xa8",
         "Jos\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x93\xa8"},
        {"code page 437 letters and lines stay", "\x80\xa0\xb3\xcd\xff", "?\xa0\xb3\xcd\xff"},
        {"a cut sequence is bytes of their own", "a\xe2\x80", "a\xe2?"},
        {"an over-long NUL is no way around", "a\xc0\x80z", "a\xc0?z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Bytes that form no valid sequence are judged singly: in C0 80, C0 stays and 80, a C1
        // code, becomes a question mark.
        EXPECT_EQ(printable(c.text), c.shown);
    }
}

} // namespace
} // namespace nrover
