#include "platform/key_decoder.h"

#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover {
namespace {

using Keys = std::vector<std::string>;

// Every key the bytes make, read long after they arrived.
Keys keysOf(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes, 0);
    Keys keys;
    for (std::string key = decoder.next(1000); !key.empty(); key = decoder.next(1000)) {
        keys.push_back(key);
    }
    return keys;
}

// Bytes as a readable trace: printable ASCII as itself, the rest as <code>.
std::string readable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto code = static_cast<unsigned char>(c);
        out += (code > 32 && code < 127) ? std::string(1, c) : "<" + std::to_string(code) + ">";
    }
    return out;
}

const std::string up = extendedKey(scanUp);

// Sequences of whole keys, each with what it must decode to at once.
struct Case {
    std::string bytes;
    std::string key;
};
const Case sequenceCases[] = {
    // xterm, normal and application cursor mode
    {"\x1b[A", extendedKey(scanUp)},
    {"\x1b[B", extendedKey(scanDown)},
    {"\x1b[C", extendedKey(scanRight)},
    {"\x1b[D", extendedKey(scanLeft)},
    {"\x1bOA", extendedKey(scanUp)},
    {"\x1bOD", extendedKey(scanLeft)},
    {"\x1b[H", extendedKey(scanHome)},
    {"\x1b[F", extendedKey(scanEnd)},
    {"\x1bOH", extendedKey(scanHome)},
    {"\x1bOF", extendedKey(scanEnd)},
    {"\x1b[2~", extendedKey(scanIns)},
    {"\x1b[3~", extendedKey(scanDel)},
    {"\x1b[5~", extendedKey(scanPgUp)},
    {"\x1b[6~", extendedKey(scanPgDn)},
    {"\x1bOP", extendedKey(scanF1)},
    {"\x1bOQ", extendedKey(scanF2)},
    {"\x1bOR", extendedKey(scanF3)},
    {"\x1bOS", extendedKey(scanF4)},
    {"\x1b[15~", extendedKey(scanF5)},
    {"\x1b[17~", extendedKey(scanF6)},
    {"\x1b[18~", extendedKey(scanF7)},
    {"\x1b[19~", extendedKey(scanF8)},
    {"\x1b[20~", extendedKey(scanF9)},
    {"\x1b[21~", extendedKey(scanF10)},
    {"\x1b[Z", extendedKey(scanShiftTab)},
    // modifiers are ignored
    {"\x1b[1;5A", extendedKey(scanUp)},
    {"\x1b[1;2D", extendedKey(scanLeft)},
    {"\x1b[1;3H", extendedKey(scanHome)},
    {"\x1b[3;5~", extendedKey(scanDel)},
    {"\x1b[1;2P", extendedKey(scanF1)},
    {"\x1b[1;5S", extendedKey(scanF4)},
    {"\x1b[21;2~", extendedKey(scanF10)},
    {"\x1bO2Q", extendedKey(scanF2)},
    // vt220, screen, tmux, rxvt
    {"\x1b[1~", extendedKey(scanHome)},
    {"\x1b[4~", extendedKey(scanEnd)},
    {"\x1b[7~", extendedKey(scanHome)},
    {"\x1b[8~", extendedKey(scanEnd)},
    {"\x1b[11~", extendedKey(scanF1)},
    {"\x1b[14~", extendedKey(scanF4)},
    {"\x1bOa", extendedKey(scanUp)},
    {"\x1b[c", extendedKey(scanRight)},
    {"\x1b[5^", extendedKey(scanPgUp)},
    {"\x1b[2$", extendedKey(scanIns)},
    // Linux console
    {"\x1b[[A", extendedKey(scanF1)},
    {"\x1b[[E", extendedKey(scanF5)},
    // UTF-8 characters become their code-page-437 byte
    {"\xc3\xa9", "\x82"},
    {"\xe2\x94\x80", "\xc4"},
};

TEST(KeyDecoder, SequencesDecodeAtOnce) {
    for (const auto& c : sequenceCases) {
        SCOPED_TRACE(readable(c.bytes));
        KeyDecoder decoder;
        decoder.feed(c.bytes, 0);
        // Complete: no escape time to wait out.
        EXPECT_EQ(readable(decoder.next(0)), readable(c.key));
        EXPECT_FALSE(decoder.holding());
    }
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
    for (const auto& c : sequenceCases) {
        SCOPED_TRACE(readable(c.bytes));
        KeyDecoder decoder;
        std::int64_t now = 0;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            now += KeyDecoder::escapeTimeoutMs - 10;
            decoder.feed(c.bytes.substr(i, 1), now);
            std::string key = decoder.next(now);
            if (i + 1 < c.bytes.size()) {
                EXPECT_EQ(key, "") << "after byte " << i;
            } else {
                EXPECT_EQ(readable(key), readable(c.key));
            }
        }
    }
}

TEST(KeyDecoder, SingleBytes) {
    struct Bytes {
        std::string bytes;
        Keys keys;
    };
    const Bytes cases[] = {
        {"\r", {"\r"}},
        {"\n", {"\r"}},
        {"\x7f", {"\x08"}},
        {"\x08", {"\x08"}},
        {"\t", {"\t"}},
        {"x+-", {"x", "+", "-"}},
        {"\x03", {"\x03"}},
        {std::string(1, '\0'), {extendedKey(scanCtrlAt)}},
        // an 8-bit terminal's byte, not UTF-8: passed on as it is
        {"\xe9"
         "a",
         {"\xe9", "a"}},
        {"\xc3", {"\xc3"}},
        {"ab\x1b[Ac\r", {"a", "b", up, "c", "\r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(readable(c.bytes));
        Keys keys = keysOf(c.bytes);
        ASSERT_EQ(keys.size(), c.keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(readable(keys[i]), readable(c.keys[i]));
    }
}

TEST(KeyDecoder, LoneEscIsAKeyOnlyAfterTheEscapeTime) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 100);
    EXPECT_EQ(decoder.next(100), "");
    EXPECT_EQ(decoder.deadline(), 100 + KeyDecoder::escapeTimeoutMs);
    EXPECT_EQ(decoder.next(99 + KeyDecoder::escapeTimeoutMs), "");
    EXPECT_EQ(decoder.next(100 + KeyDecoder::escapeTimeoutMs), "\x1b");
    EXPECT_FALSE(decoder.holding());
    EXPECT_EQ(decoder.deadline(), -1);

    // Held down, it repeats faster than the escape time: still one Esc.
    decoder.feed("\x1b", 200);
    decoder.feed("\x1b", 230);
    decoder.feed("\x1b", 260);
    EXPECT_EQ(decoder.next(300), "");
    EXPECT_EQ(decoder.next(260 + KeyDecoder::escapeTimeoutMs), "\x1b");
    EXPECT_EQ(decoder.next(1000), "");
}

TEST(KeyDecoder, EscFollowedByAKey) {
    // Within the escape time the Esc is Alt (Meta) on the key, and is dropped.
    KeyDecoder quick;
    quick.feed("\x1b", 0);
    quick.feed("x", 10);
    EXPECT_EQ(quick.next(10), "x");
    EXPECT_EQ(quick.next(1000), "");

    // Polled in between, Esc and the key are two keys.
    KeyDecoder slow;
    slow.feed("\x1b", 0);
    EXPECT_EQ(slow.next(KeyDecoder::escapeTimeoutMs), "\x1b");
    slow.feed("x", 60);
    EXPECT_EQ(slow.next(60), "x");

    // Alt-[ and Alt-O look like the start of a sequence until the time is up.
    EXPECT_EQ(keysOf("\x1b["), Keys{"["});
    EXPECT_EQ(keysOf("\x1bO"), Keys{"O"});
    // Alt on an arrow key.
    EXPECT_EQ(keysOf("\x1b\x1b[A"), Keys{up});
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    const std::string unknown[] = {
        "\x1b[99~",
        "\x1b[?1;2c",
        "\x1b[200~",
        "\x1b[1;5E",
        "\x1bOw",
        "\x1b[[Z",
        "\x1b[ q",
        // cut short and never finished
        "\x1b[12;",
        // runs on without an end
        "\x1b[" + std::string(40, '1'),
    };
    for (const auto& bytes : unknown) {
        SCOPED_TRACE(readable(bytes));
        KeyDecoder decoder;
        decoder.feed(bytes, 0);
        EXPECT_EQ(decoder.next(1000), "");
        decoder.feed("a", 1000);
        EXPECT_EQ(decoder.next(1000), "a");
        EXPECT_FALSE(decoder.holding());
    }
    // A sequence broken off by the start of another: only the second counts.
    EXPECT_EQ(keysOf("\x1b[1\x1b[B"), Keys{extendedKey(scanDown)});
}

} // namespace
} // namespace nrover
