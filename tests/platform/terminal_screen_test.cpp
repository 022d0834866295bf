/*
 * Runs the real terminal display against a pseudo-terminal and inspects the bytes it sends. Text
 * goes into a TextScreen, present() passes it to the TerminalDisplay, and pty.output() collects
 * what has arrived since the last call, so tests drain it before checking a later step. Besides
 * drawing, colours, frame timing and resizing, the tests check that the terminal gets its modes
 * and normal screen back on destruction, through restoreTerminal() and on a fatal signal. The
 * locale is read from the environment, so LC_ALL has to be set before a display is opened.
 */
#include "platform/terminal_screen.h"

#include "platform/cp437.h"
#include "platform/terminal_restore.h"
#include "platform/text_screen.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace nrover {
namespace {

using test::PtyPair;

// What xterm is sent to leave the alternate screen.
constexpr std::string_view leaveAlternateScreen = "\x1b[?1049l";
constexpr std::string_view enterAlternateScreen = "\x1b[?1049h";

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Reads the modes from the terminal itself; echo off is the sign that the display has taken it
// over, and echo on that it was given back.
bool echoOn(int fd) {
    termios modes{};
    ::tcgetattr(fd, &modes);
    return (modes.c_lflag & ECHO) != 0;
}

// A write here faults in the hardware, unseen by the sanitizers.
volatile int* readOnlyPage() {
    // The page is mapped for reading only, so the first store to it raises SIGSEGV. It is never
    // unmapped, as only a child about to die uses it.
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int*>(page);
}

// The program's screen over a terminal display, as main sets it up.
class ShownScreen {
public:
    explicit ShownScreen(std::unique_ptr<TerminalDisplay> display)
        : display_(std::move(display)), screen_(std::make_unique<TextScreen>(*display_)) {}
    explicit operator bool() const { return display_ != nullptr; }
    TextScreen* operator->() const { return screen_.get(); }
    void reset() {
        // The screen goes first because it was built on a reference to the display.
        screen_.reset();
        display_.reset();
    }

private:
    // Declared before screen_, since members are built in this order and destroyed in reverse: the
    // display has to exist before the screen and outlive it.
    std::unique_ptr<TerminalDisplay> display_;
    std::unique_ptr<TextScreen> screen_;
};

class TerminalScreenTest : public ::testing::Test {
protected:
    // Gives each test a UTF-8 locale unless it sets another before calling open().
    void SetUp() override { ::setenv("LC_ALL", "C.UTF-8", 1); }
    void TearDown() override { ::unsetenv("LC_ALL"); }

    ShownScreen open(PtyPair& pty, const std::string& term = "xterm",
                     TerminalDisplay::MsClock clock = {}) {
        TerminalDisplay::OpenFailure failure{};
        auto display = TerminalDisplay::open(pty.out(), pty.in(), term, &failure, std::move(clock));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. Callers therefore test the returned screen themselves.
        EXPECT_NE(display, nullptr) << term;
        return ShownScreen(std::move(display));
    }
};

TEST_F(TerminalScreenTest, CellsReachTheTerminalOnlyAsGlyphs) {
    PtyPair pty;
    auto screen = open(pty);
    ASSERT_TRUE(screen);
    screen->writeAt(2, 1, utf8ToCp437("┌─┐ ╔═╗ ░▒▓█"));
    // A board trying to retitle the window and clear the user's screen.
    screen->writeAt(3, 1,
                    "\x1b]0;PWNED\x07\x1b[2J\x9b"
                    "31m");
    screen->present();
    std::string sent = pty.output();
    EXPECT_TRUE(contains(sent, enterAlternateScreen));
    EXPECT_TRUE(contains(sent, "┌─┐ ╔═╗ ░▒▓█"));
    // Each control byte is drawn as its code page 437 glyph: 1B as a left arrow, 07 as a bullet
    // and 9B as a cent sign. The brackets and letters after them are then ordinary text.
    EXPECT_TRUE(contains(sent, "←]0;PWNED•←[2J¢31m"));
    EXPECT_FALSE(contains(sent, "\x1b]0;PWNED"));
    EXPECT_FALSE(contains(sent, "\x07"));
}

TEST_F(TerminalScreenTest, ColoursAsTheTerminalHasThem) {
    struct Case {
        const char* term;
        std::string_view yellowOnBlue;
    };
    // PC 14 (yellow) on 1 (blue): bold brown on an 8-colour terminal, bright
    // yellow on one with 16.
    const Case cases[] = {
        {"xterm", "\x1b[33m\x1b[44m"},
        {"xterm-256color", "\x1b[93m\x1b[44m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        PtyPair pty;
        auto screen = open(pty, c.term);
        ASSERT_TRUE(screen);
        screen->setColors(14, 1);
        screen->writeAt(5, 5, "Nightrover");
        screen->present();
        std::string sent = pty.output();
        std::size_t at = sent.find("Nightrover");
        ASSERT_NE(at, std::string::npos);
        std::string before = sent.substr(0, at);
        // Searches backwards from the text, so that the colour found is the last such pair sent
        // before it and not one left from an earlier part of the output.
        std::size_t colour = before.rfind(c.yellowOnBlue);
        ASSERT_NE(colour, std::string::npos) << before;
        if (std::string_view{c.term} == "xterm") {
            EXPECT_TRUE(contains(before, "\x1b[1m") || contains(before, "\x1b[0;1m"))
                << "bright via bold";
        }
    }
}

TEST_F(TerminalScreenTest, SendsOnlyWhatChanged) {
    PtyPair pty;
    auto screen = open(pty);
    ASSERT_TRUE(screen);
    screen->writeAt(2, 1, utf8ToCp437("┌──────┐"));
    screen->present();
    // Discards the first full draw; what is read from here on comes from later calls to present().
    pty.output();

    screen->present();
    EXPECT_EQ(pty.output(), "") << "nothing changed";

    screen->writeAt(10, 10, "Z");
    screen->present();
    std::string sent = pty.output();
    EXPECT_TRUE(contains(sent, "Z"));
    EXPECT_FALSE(contains(sent, "┌"));
    // A full redraw of 25 rows by 80 columns would be far longer, so the limit shows that little
    // more than the cursor move and the letter was sent.
    EXPECT_LT(sent.size(), 80u);
}

TEST_F(TerminalScreenTest, PresentIfDueDrawsAtMostOncePerFrame) {
    PtyPair pty;
    // The clock the display reads through the lambda, held by reference. It is declared before the
    // screen so that it outlives it, and time moves only when the test adds to it.
    std::int64_t now = 1000;
    auto screen = open(pty, "xterm", [&] { return now; });
    ASSERT_TRUE(screen);
    screen->presentIfDue();
    EXPECT_TRUE(contains(pty.output(), enterAlternateScreen)) << "the first draw is due";

    screen->writeAt(1, 1, "A");
    // The first draw was at 1000, so this is one millisecond short of a frame and nothing may be
    // sent; the next millisecond makes the draw due.
    now += TerminalDisplay::frameMs - 1;
    screen->presentIfDue();
    EXPECT_EQ(pty.output(), "");
    now += 1;
    screen->presentIfDue();
    EXPECT_TRUE(contains(pty.output(), "A"));

    // present() draws at once, frame or not: the idle path relies on it.
    screen->writeAt(1, 1, "B");
    screen->present();
    EXPECT_TRUE(contains(pty.output(), "B"));
}

TEST_F(TerminalScreenTest, SmallTerminalShowsWhatFitsAndFollowsAResize) {
    // Ten rows by forty columns, against a program screen of 25 by 80: column 70 and row 25 both
    // fall outside it.
    PtyPair pty(10, 40);
    auto screen = open(pty);
    ASSERT_TRUE(screen);
    screen->writeAt(1, 1, "left");
    screen->writeAt(1, 70, "FARRIGHT");
    screen->writeAt(25, 1, "BOTTOM");
    screen->writeAt(25, 75, "12345");
    screen->present();
    std::string sent = pty.output();
    EXPECT_TRUE(contains(sent, "left"));
    EXPECT_FALSE(contains(sent, "FARRIGHT"));
    EXPECT_FALSE(contains(sent, "BOTTOM"));

    pty.resize(25, 80);
    // Nothing is written again after the resize, so the parts that did not fit must come from the
    // cells the program's screen still holds.
    screen->present();
    sent = pty.output();
    EXPECT_TRUE(contains(sent, "left"));
    EXPECT_TRUE(contains(sent, "FARRIGHT"));
    EXPECT_TRUE(contains(sent, "BOTTOM"));
    EXPECT_TRUE(contains(sent, "12345"));
}

TEST_F(TerminalScreenTest, WithoutAUtf8LocaleBoxesUseLineDrawing) {
    ::setenv("LC_ALL", "C", 1);
    // Opened after LC_ALL was changed in this test, which overrides the value from SetUp().
    PtyPair pty;
    auto screen = open(pty);
    ASSERT_TRUE(screen);
    screen->writeAt(1, 1, utf8ToCp437("┌─╗"));
    screen->writeAt(2, 1, "\x1b[2Jok");
    screen->present();
    std::string sent = pty.output();
    // xterm's line-drawing set: l, q and k in the alternate character set.
    EXPECT_TRUE(contains(sent, "lqk"));
    // Without UTF-8 there is no arrow glyph to send for the escape byte, so a question mark takes
    // its place.
    EXPECT_TRUE(contains(sent, "?[2Jok"));
    EXPECT_FALSE(contains(sent, "\x1b[2Jok"));
}

TEST_F(TerminalScreenTest, GivesTheTerminalBack) {
    PtyPair pty;
    ASSERT_TRUE(echoOn(pty.slaveFd()));
    {
        auto screen = open(pty);
        ASSERT_TRUE(screen);
        screen->present();
        EXPECT_TRUE(contains(pty.output(), enterAlternateScreen));
        EXPECT_FALSE(echoOn(pty.slaveFd()));
    }
    // The screen was destroyed at the end of the scope above, and that alone must send the leave
    // sequence and turn echo on again.
    EXPECT_TRUE(contains(pty.output(), leaveAlternateScreen));
    EXPECT_TRUE(echoOn(pty.slaveFd()));

    // From a signal handler or at exit, while the screen still exists.
    auto screen = open(pty);
    ASSERT_TRUE(screen);
    screen->present();
    pty.output();
    restoreTerminal();
    EXPECT_TRUE(contains(pty.output(), leaveAlternateScreen));
    EXPECT_TRUE(echoOn(pty.slaveFd()));
    // A second restore, a further draw and the destructor must all stay silent; the single check
    // of the output below covers the three together.
    restoreTerminal();
    screen->writeAt(1, 1, "after");
    screen->present();
    screen.reset();
    EXPECT_EQ(pty.output(), "") << "nothing more once given back";
    EXPECT_TRUE(echoOn(pty.slaveFd()));
}

TEST_F(TerminalScreenTest, FatalSignalGivesTheTerminalBackFirst) {
    struct Case {
        const char* name;
        void (*crash)();
        int signal;
    };
    const Case cases[] = {
        {"abort", [] { std::abort(); }, SIGABRT},
        {"SIGSEGV", [] { ::raise(SIGSEGV); }, SIGSEGV},
        {"a real fault", [] { *readOnlyPage() = 1; }, SIGSEGV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        // The crash happens in a child process, so the test survives it and can look at the
        // terminal afterwards through its own descriptors.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The default action to fall back to, not a sanitizer's report.
            ::signal(SIGSEGV, SIG_DFL);
            TerminalDisplay::OpenFailure failure{};
            auto display = TerminalDisplay::open(pty.out(), pty.in(), "xterm", &failure);
            // Drawing an empty model makes the child enter the alternate screen, which the parent
            // requires before it looks for the leave sequence.
            if (display) display->present(ScreenModel{});
            c.crash();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must still die of the original signal after the terminal is restored. A
        // handler that swallowed it would let the child reach _exit(0) and fail here.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);
        std::string sent = pty.output();
        std::size_t entered = sent.find(enterAlternateScreen);
        ASSERT_NE(entered, std::string::npos);
        // The search starts where the alternate screen was entered, so only a leave sequence sent
        // after that point counts.
        EXPECT_NE(sent.find(leaveAlternateScreen, entered), std::string::npos);
        EXPECT_TRUE(echoOn(pty.slaveFd()));
    }
}

} // namespace
} // namespace nrover
