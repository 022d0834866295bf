/*
 * Checks which display openDisplayOn() picks for an output stream and a terminal name, and what
 * the headless display prints. A terminal that can be drawn on gives a TerminalDisplay; otherwise
 * the result is a HeadlessDisplay, with a notice only when the output is a terminal but its type
 * is unusable. Headless output consists of notes alone, one per line, converted from code page 437
 * to UTF-8 and led by a prefix if one is set.
 */
#include "platform/screen_factory.h"

#include "platform/cp437.h"
#include "platform/headless_screen.h"
#include "platform/terminal_screen.h"
#include "platform/text_screen.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace nrover {
namespace {

TEST(HeadlessScreen, NotesAreFlushedLinesOfGlyphs) {
    char* buffer = nullptr;
    std::size_t length = 0;
    // A memory stream brings buffer and length up to date only on a flush or close, so reading
    // them while it is open proves that note() flushed.
    std::FILE* out = ::open_memstream(&buffer, &length);
    ASSERT_NE(out, nullptr);
    {
        HeadlessDisplay display(out);
        TextScreen screen(display);
        // Drawn and presented, yet absent from the expected text below: only notes reach the
        // stream.
        screen.writeAt(1, 1, "drawn, never printed");
        screen.present();
        screen.note("Dialing Alpha");
        screen.note(utf8ToCp437("╔══╗ Session file"));
        // A board's bytes in a note stay glyphs: no control code gets out.
        screen.note("\x1b[2J\x07\r");
        // Read before the stream is closed: each note is out at once.
        EXPECT_EQ(std::string(buffer, length), "Dialing Alpha\n╔══╗ Session file\n←[2J•♪\n");
    }
    // The inner scope has ended, so the display is gone before its stream closes. The buffer is
    // malloc'd by open_memstream and must be freed after the close.
    std::fclose(out);
    std::free(buffer);
}

// For a cron log of many boards: the time first, then during a call the board.
TEST(HeadlessScreen, LinesLeadWithTheTimeAndTheBoard) {
    struct Case {
        const char* board;
        std::string line;
        const char* printed;
    };
    const Case cases[] = {
        {"Alpha", "Connected", "03:12:07 Alpha: Connected\n"},
        {"", "Please wait...", "03:12:07 Please wait...\n"},
        // the board's name is code-page-437 text like the line
        {"Caf\x82", utf8ToCp437("╔ box"), "03:12:07 Café: ╔ box\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        char* buffer = nullptr;
        std::size_t length = 0;
        std::FILE* out = ::open_memstream(&buffer, &length);
        ASSERT_NE(out, nullptr);
        {
            HeadlessDisplay display(out);
            // An empty board name drops the colon too, leaving just the time and a space before
            // the line.
            display.setNotePrefix([&] { return headlessLinePrefix("03:12:07", c.board); });
            display.note(c.line);
            EXPECT_EQ(std::string(buffer, length), c.printed); // out before the stream closes
        }
        std::fclose(out);
        std::free(buffer);
    }
}

TEST(ScreenFactory, DrawsOnlyOnATerminalItKnows) {
    struct Case {
        const char* term;
        bool drawn;
        std::string notice;
    };
    const Case cases[] = {
        {"xterm", true, ""},
        {"nosuchterm", false, "nrover: terminal 'nosuchterm' unknown, running without a screen"},
        {"dumb", false,
         "nrover: terminal 'dumb' cannot place the cursor, running without a screen"},
        {nullptr, false, "nrover: TERM is not set, running without a screen"},
        {"", false, "nrover: TERM is not set, running without a screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term != nullptr ? c.term : "(unset)");
        test::PtyPair pty;
        // Starts non-empty so that the xterm row, which expects an empty notice, shows that the
        // call clears old text.
        std::string notice = "stale";
        auto display = openDisplayOn(pty.out(), pty.in(), c.term, &notice);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(dynamic_cast<TerminalDisplay*>(display.get()) != nullptr, c.drawn);
        EXPECT_EQ(dynamic_cast<HeadlessDisplay*>(display.get()) != nullptr, !c.drawn);
        EXPECT_EQ(display->terminal(), c.drawn);
        EXPECT_EQ(notice, c.notice);
    }
}

TEST(ScreenFactory, HeadlessWithoutATerminalAndSaysNothing) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The stream now owns fds[1], so the fclose below closes the write end as well.
    std::FILE* out = ::fdopen(fds[1], "w");
    std::string notice = "stale";
    auto display = openDisplayOn(out, stdin, "xterm", &notice);
    EXPECT_NE(dynamic_cast<HeadlessDisplay*>(display.get()), nullptr);
    EXPECT_EQ(notice, "");
    display->note("Connected");
    std::fclose(out);
    char line[32] = {};
    // Ten bytes are the nine letters of Connected and the line end. Reading at most 31 leaves the
    // last zero of the array as the terminator.
    EXPECT_EQ(::read(fds[0], line, sizeof line - 1), 10);
    EXPECT_STREQ(line, "Connected\n");
    ::close(fds[0]);
}

} // namespace
} // namespace nrover
