#include "platform/terminal_screen.h"

#include "platform/cp437.h"
#include "platform/terminal_restore.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <langinfo.h>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <utility>

// After every standard header: curses defines many short names.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace nrover {

namespace {

// The PC's colour numbers in terms of the terminal's (PC 1 is blue, curses 1 red).
constexpr std::array<short, 8> terminalColour{COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// Ends an escape sequence the terminal may be halfway through when we leave in a hurry.
constexpr char cancelByte = '\x18';

// Where the locale cannot show the glyphs, box and block characters become the
// terminal's own line drawing (double lines as single ones).
struct LineGlyph {
    std::uint8_t byte;
    char acs;
};
constexpr LineGlyph lineGlyphs[] = {
    {0xb3, 'x'}, {0xba, 'x'}, {0xc4, 'q'}, {0xcd, 'q'}, {0xda, 'l'}, {0xc9, 'l'}, {0xd5, 'l'},
    {0xd6, 'l'}, {0xbf, 'k'}, {0xbb, 'k'}, {0xb7, 'k'}, {0xb8, 'k'}, {0xc0, 'm'}, {0xc8, 'm'},
    {0xd3, 'm'}, {0xd4, 'm'}, {0xd9, 'j'}, {0xbc, 'j'}, {0xbd, 'j'}, {0xbe, 'j'}, {0xc3, 't'},
    {0xcc, 't'}, {0xc6, 't'}, {0xc7, 't'}, {0xb4, 'u'}, {0xb9, 'u'}, {0xb5, 'u'}, {0xb6, 'u'},
    {0xc2, 'w'}, {0xcb, 'w'}, {0xd1, 'w'}, {0xd2, 'w'}, {0xc1, 'v'}, {0xca, 'v'}, {0xcf, 'v'},
    {0xd0, 'v'}, {0xc5, 'n'}, {0xce, 'n'}, {0xd7, 'n'}, {0xd8, 'n'}, {0xb0, 'a'}, {0xb1, 'a'},
    {0xb2, 'a'}, {0xdb, '0'},
};

// presentIfDue() asks for the time on every pass of a flooded wait; the
// coarse clock costs a fraction of the precise one and its few milliseconds
// of resolution are nothing against a frame.
std::int64_t frameClockMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One UTF-8 character (the glyph table holds nothing else) as a code point.
wchar_t codePoint(std::string_view utf8) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (utf8.size() == 1) return byte(0);
    if (utf8.size() == 2) return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    if (utf8.size() == 3)
        return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    return L'?';
}

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

} // namespace

struct TerminalDisplay::Curses {
    SCREEN* screen = nullptr;
    int outFd = -1;
    std::string savedLocale;
    bool utf8 = false;
    bool colours = false;
    bool sixteenColours = false;
    std::array<wchar_t, 256> wide{};
    std::array<chtype, 256> narrow{};
    // Colour pair per terminal foreground (0-15) and background (0-7); 0 = not
    // made yet, -1 = the terminal has no pair left for it.
    std::array<short, 16 * 8> pairs{};
    short nextPair = 1;
    // The frame the terminal shows; none before the first draw.
    std::optional<ScreenModel> last;
    int rows = 0;
    int cols = 0;
    int cursorState = -1;
    CursorPos cursorShown{0, 0};

    void makeGlyphs() {
        for (int byte = 0; byte < 256; ++byte) {
            wchar_t wc = codePoint(cp437ToUtf8(static_cast<std::uint8_t>(byte)));
            wide[byte] = ::wcwidth(wc) == 1 ? wc : L'?';
            narrow[byte] = (byte >= 32 && byte < 127)   ? static_cast<chtype>(byte)
                           : (byte == 0 || byte == 255) ? ' '
                                                        : '?';
        }
        for (const LineGlyph& glyph : lineGlyphs)
            narrow[glyph.byte] = NCURSES_ACS(glyph.acs);
    }

    short pairFor(short fg, short bg) {
        short& pair = pairs[fg * 8 + bg];
        if (pair == 0) {
            if (nextPair < COLOR_PAIRS && init_pair(nextPair, fg, bg) == OK) {
                pair = nextPair++;
            } else {
                pair = -1;
            }
        }
        return pair < 0 ? 0 : pair;
    }

    void drawCell(int row, int col, const Cell& cell) {
        if (row > rows || col > cols) return;
        attr_t attrs = A_NORMAL;
        short pair = 0;
        if (colours) {
            short fg = terminalColour[cell.fg & 7];
            if (cell.fg >= 8) {
                if (sixteenColours) {
                    fg = static_cast<short>(fg + 8);
                } else {
                    attrs |= A_BOLD;
                }
            }
            pair = pairFor(fg, terminalColour[cell.bg & 7]);
        } else {
            if (cell.fg >= 8) attrs |= A_BOLD;
            if (cell.bg == 7) attrs |= A_REVERSE;
        }
        if (utf8) {
            wchar_t text[2] = {wide[cell.ch], L'\0'};
            cchar_t glyph{};
            setcchar(&glyph, text, attrs, pair, nullptr);
            mvwadd_wch(stdscr, row - 1, col - 1, &glyph);
        } else {
            mvwaddch(stdscr, row - 1, col - 1, narrow[cell.ch] | attrs | COLOR_PAIR(pair));
        }
    }

    // What restoreTerminal() sends: what endwin() would.
    void updateLeave() {
        std::string leave(1, cancelByte);
        std::string cup = capability("cup");
        if (!cup.empty()) leave += tiparm(cup.c_str(), rows - 1, 0);
        leave += capability("sgr0");
        leave += capability("cnorm");
        leave += capability("rmcup");
        setScreenLeave(outFd, leave);
    }

    // True when the terminal's size changed and everything must be drawn again.
    bool followResize() {
        winsize size{};
        if (::ioctl(outFd, TIOCGWINSZ, &size) < 0 || size.ws_row == 0 || size.ws_col == 0) {
            return false;
        }
        if (size.ws_row == rows && size.ws_col == cols) return false;
        resizeterm(size.ws_row, size.ws_col);
        rows = LINES;
        cols = COLS;
        werase(stdscr);
        clearok(curscr, TRUE);
        cursorState = -1;
        updateLeave();
        return true;
    }
};

std::unique_ptr<TerminalDisplay> TerminalDisplay::open(std::FILE* out, std::FILE* in,
                                                       const std::string& termName,
                                                       OpenFailure* failure, MsClock nowMs) {
    auto fail = [&](OpenFailure why) {
        if (failure != nullptr) *failure = why;
        return nullptr;
    };
    if (failure != nullptr) *failure = OpenFailure::none;
    int outFd = ::fileno(out);
    // Asked first on its own: curses would leak for a type it does not know.
    int status = 0;
    if (termName.empty() || setupterm(termName.c_str(), outFd, &status) != OK) {
        return fail(OpenFailure::unknownTerminal);
    }
    bool canPlaceCursor = !capability("cup").empty();
    del_curterm(cur_term);
    if (!canPlaceCursor) return fail(OpenFailure::noCursorAddressing);

    auto curses = std::make_unique<Curses>();
    curses->outFd = outFd;
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    curses->savedLocale = locale != nullptr ? locale : "C";
    // Only the character type: numbers must keep reading the same everywhere.
    std::setlocale(LC_CTYPE, "");
    curses->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    holdTerminalModes(outFd);
    curses->screen = newterm(termName.c_str(), out, in);
    if (curses->screen == nullptr) {
        releaseTerminalModes(outFd);
        std::setlocale(LC_CTYPE, curses->savedLocale.c_str());
        return fail(OpenFailure::unknownTerminal);
    }
    set_term(curses->screen);
    // Curses would cut a refresh short whenever a key is waiting; keys are ours.
    typeahead(-1);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    curses->colours = has_colors() && start_color() == OK;
    curses->sixteenColours = curses->colours && COLORS >= 16;
    curses->makeGlyphs();
    curses->rows = LINES;
    curses->cols = COLS;
    curses->updateLeave();
    return std::unique_ptr<TerminalDisplay>(
        new TerminalDisplay(std::move(curses), std::move(nowMs)));
}

TerminalDisplay::TerminalDisplay(std::unique_ptr<Curses> curses, MsClock nowMs)
    : curses_(std::move(curses)), nowMs_(nowMs ? std::move(nowMs) : MsClock{frameClockMs}),
      lastDrawMs_(std::numeric_limits<std::int64_t>::min() / 2) {}

TerminalDisplay::~TerminalDisplay() {
    set_term(curses_->screen);
    if (screenShown()) {
        endwin();
        clearScreenLeave();
    }
    delscreen(curses_->screen);
    releaseTerminalModes(curses_->outFd);
    std::setlocale(LC_CTYPE, curses_->savedLocale.c_str());
}

void TerminalDisplay::present(const ScreenModel& frame) {
    Curses& term = *curses_;
    lastDrawMs_ = nowMs_();
    if (!screenShown()) return;
    set_term(term.screen);
    const bool all = term.followResize() || !term.last;
    bool changed = all;
    for (int row = 1; row <= screenRows; ++row) {
        const Cell* now = frame.rowCells(row);
        const Cell* before = all ? nullptr : std::as_const(*term.last).rowCells(row);
        if (before != nullptr && std::equal(now, now + screenCols, before)) continue;
        for (int col = 1; col <= screenCols; ++col) {
            if (before != nullptr && now[col - 1] == before[col - 1]) continue;
            term.drawCell(row, col, now[col - 1]);
            changed = true;
        }
    }
    if (changed) term.last = frame; // else the cells shown are the frame's already

    // After column 80 the cursor waits on it; off a small terminal it is hidden.
    CursorPos at{frame.cursor().row, std::min(frame.cursor().col, screenCols)};
    bool visible = frame.cursorVisible() && at.row <= term.rows && at.col <= term.cols;
    int state = visible ? 1 : 0;
    if (state != term.cursorState) {
        curs_set(state);
        term.cursorState = state;
        changed = true;
    }
    if (visible) {
        wmove(stdscr, at.row - 1, at.col - 1);
        if (at != term.cursorShown) changed = true;
        term.cursorShown = at;
    }
    if (changed) wrefresh(stdscr);
}

bool TerminalDisplay::drawn() const {
    return screenShown();
}

bool TerminalDisplay::frameDue() {
    return nowMs_() - lastDrawMs_ >= frameMs;
}

void TerminalDisplay::presentIfDue(const ScreenModel& frame) {
    if (frameDue()) present(frame);
}

} // namespace nrover
