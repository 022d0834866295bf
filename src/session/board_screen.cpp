/*
 * Runs the board's bytes through libvterm and reads the cells back as code-page-437 bytes with PC
 * colours. feed() recodes the bytes from 128 up, writes everything to the emulator, then sorts
 * what the emulator wrote back. While it writes, libvterm's callbacks note changed rows, erased
 * cells and visited rows in Terminal. The take functions hand these notes over and clear them, so
 * a second reader would find them gone. Rows and columns count from 1 in the public methods and
 * from 0 inside libvterm.
 */
#include "session/board_screen.h"

#include "platform/cp437.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <utility>

namespace nrover {

namespace {
// Bytes from 128 up travel through the emulator as characters of a private
// plane, one per byte, and come back as the byte.
constexpr std::uint32_t highBytePlane = 0xE000;
// What the emulator may write back before it is taken; its answers are short.
constexpr std::size_t maxPendingOutput = 1024;

// ANSI colour numbers (red 1, blue 4) to the PC's (blue 1, red 4).
constexpr std::array<int, 8> pcColorOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
    int r, g, b;
};
// The PC's sixteen colours, in its order.
constexpr std::array<Rgb, 16> pcPalette = {{{0, 0, 0},
                                            {0, 0, 170},
                                            {0, 170, 0},
                                            {0, 170, 170},
                                            {170, 0, 0},
                                            {170, 0, 170},
                                            {170, 85, 0},
                                            {170, 170, 170},
                                            {85, 85, 85},
                                            {85, 85, 255},
                                            {85, 255, 85},
                                            {85, 255, 255},
                                            {255, 85, 85},
                                            {255, 85, 255},
                                            {255, 255, 85},
                                            {255, 255, 255}}};

// The smallest squared distance over the three channels wins, and on a tie the lower number stays.
// For (200, 0, 0), colour 4 is 30 * 30 = 900 away and colour 12 is 17475 away, so the result is 4.
int nearestPcColor(int r, int g, int b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const Rgb& p = pcPalette[static_cast<std::size_t>(i)];
        const long d =
            long(r - p.r) * (r - p.r) + long(g - p.g) * (g - p.g) + long(b - p.b) * (b - p.b);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Encodes one character as UTF-8, the form the emulator reads. Byte 0xB0, moved to 0xE0B0 in the
// private plane, goes out as the three bytes EE 82 B0.
std::string utf8Of(std::uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Undoes the recoding of feed(): 0xE0B0 comes back as 0xB0.
std::uint8_t byteOf(std::uint32_t c) {
    // An empty cell holds no character and reads as a blank.
    if (c == 0) return ' ';
    if (c < 0x80) return static_cast<std::uint8_t>(c);
    if (c >= highBytePlane + 0x80 && c <= highBytePlane + 0xFF)
        return static_cast<std::uint8_t>(c - highBytePlane);
    // A character of the emulator's own sets (line drawing, say).
    const std::string byte = utf8ToCp437(utf8Of(c));
    // A character without a one-byte form in code page 437 becomes a question mark, so a cell is
    // one byte whatever it holds.
    return byte.size() == 1 ? static_cast<std::uint8_t>(byte[0]) : '?';
}

// One answer of the emulator's output, from its ESC on: its length, or 0 when
// it is not whole yet.
std::size_t sequenceLength(std::string_view out) {
    if (out.size() < 2) return 0;
    // Anything but ESC [ counts as two bytes; sortOutput() then skips whatever follows it up to
    // the next ESC.
    if (out[1] != '[') return 2;
    for (std::size_t i = 2; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        // The first byte from 0x40 to 0x7E ends the sequence. In ESC [ 5 ; 1 2 R that is the R at
        // index 6, so the length is 7.
        if (c >= 0x40 && c <= 0x7E) return i + 1;
    }
    return 0;
}

bool isCursorReport(std::string_view seq) {
    // ESC [ row ; col R
    if (seq.size() < 6 || seq.back() != 'R') return false;
    // Leaves out ESC, [ and the final R, three bytes in all: "5;12" remains of a report for row 5,
    // column 12.
    const std::string_view body = seq.substr(2, seq.size() - 3);
    const std::size_t semi = body.find(';');
    if (semi == std::string_view::npos || semi == 0 || semi + 1 == body.size()) return false;
    return std::all_of(body.begin(), body.end(),
                       [](char c) { return c == ';' || (c >= '0' && c <= '9'); }) &&
           body.find(';', semi + 1) == std::string_view::npos;
}

// Four bytes or more also means that the sequence began with ESC [, as sequenceLength() gives 2
// for the other kinds.
bool isPrimaryAttributes(std::string_view seq) {
    return seq.size() >= 4 && seq[2] == '?' && seq.back() == 'c';
}
} // namespace

// Owns the emulator and the notes its callbacks leave. libvterm keeps the addresses of this object
// and of its callbacks member, so a Terminal must stay where it was built; BoardScreen holds it by
// pointer.
struct BoardScreen::Terminal {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermScreenCallbacks callbacks{};
    RowMask changed = 0;
    CellMask erased{};
    RowMask visited = 0;
    std::string output; // what the emulator wrote back, not yet sorted
    std::string answers;
    int answerCount = 0;

    Terminal() {
        vt = vterm_new(rows, cols);
        // UTF-8 input must be on, because feed() sends the bytes from 128 up as multi-byte
        // characters.
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(
            vt,
            [](const char* s, std::size_t len, void* user) {
                auto* self = static_cast<Terminal*>(user);
                // A write that would pass the limit is dropped whole, so output stays bounded
                // between two sortings.
                if (self->output.size() + len <= maxPendingOutput) self->output.append(s, len);
            },
            this);
        screen = vterm_obtain_screen(vt);
        callbacks.damage = [](VTermRect rect, void* user) {
            auto* self = static_cast<Terminal*>(user);
            const int from = std::max(rect.start_col, 0), to = std::min(rect.end_col, cols);
            // A printed character damages its own cell or two (one call for
            // each character: the common case, kept cheap); an erase, a
            // scroll or an insertion damages more at once.
            if (to - from <= 2 && rect.end_row - rect.start_row == 1) {
                if (rect.start_row >= 0 && rect.start_row < rows)
                    self->changed |= RowMask{1} << rect.start_row;
                return 1;
            }
            // Builds the mask of columns from up to, but not including, to. With from 10 and to
            // 15, all ones shifted right by 75 leave five bits, and the shift left puts them at
            // bits 10 to 14.
            const std::bitset<cols> cells = from < to ? ~std::bitset<cols>() >> (cols - (to - from))
                                                                                    << from
                                                      : std::bitset<cols>();
            for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, rows); ++r) {
                self->changed |= RowMask{1} << r;
                self->erased[static_cast<std::size_t>(r)] |= cells;
            }
            return 1;
        };
        // Catches rows the cursor only moves to, where nothing is printed and no damage is
        // reported.
        callbacks.movecursor = [](VTermPos pos, VTermPos, int, void* user) {
            auto* self = static_cast<Terminal*>(user);
            if (pos.row >= 0 && pos.row < rows) self->visited |= RowMask{1} << pos.row;
            return 1;
        };
        vterm_screen_set_callbacks(screen, &callbacks, this);
        // Damage must arrive cell by cell: merged into larger rectangles, printed text would look
        // like an erase to the width test above.
        vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_CELL);
        vterm_state_set_bold_highbright(vterm_obtain_state(vt), 1);
        // libvterm's repeat (CSI n b) loops for ever when nothing has been
        // printed yet: the preceding character's width is still 0. One space
        // printed and reset away leaves a space to repeat, and no reset
        // clears it again.
        vterm_screen_reset(screen, 1);
        vterm_input_write(vt, " ", 1);
        vterm_screen_reset(screen, 1);
        // The first takes report the whole screen as changed and erased, and the cursor moves made
        // by the space and the resets are forgotten.
        changed = allRows;
        erased.fill(~std::bitset<cols>());
        visited = 0;
    }
    // Frees the screen too, which belongs to the emulator.
    ~Terminal() { vterm_free(vt); }

    // Sorts what the emulator wrote back into the answers kept.
    void sortOutput() {
        std::size_t at = 0;
        while (at < output.size()) {
            const std::size_t esc = output.find('\x1b', at);
            if (esc == std::string::npos) {
                at = output.size();
                break;
            }
            const std::size_t len = sequenceLength(std::string_view(output).substr(esc));
            // An answer still unfinished stays at the front of output and is tried again after the
            // next feed().
            if (len == 0) {
                at = esc;
                break;
            }
            const std::string_view seq = std::string_view(output).substr(esc, len);
            // Once maxAnswers are kept, further ones are still consumed but not stored, so output
            // empties all the same.
            if (answerCount < maxAnswers) {
                if (isCursorReport(seq)) {
                    answers.append(seq);
                    ++answerCount;
                } else if (isPrimaryAttributes(seq)) {
                    // The emulator's own description of itself is replaced by the fixed answer of
                    // a plain ANSI terminal.
                    answers.append(attributesAnswer);
                    ++answerCount;
                }
            }
            at = esc + len;
        }
        output.erase(0, at);
    }
};

BoardScreen::BoardScreen() : terminal_(std::make_unique<Terminal>()) {}
// Defined here because the unique_ptr needs the complete Terminal to delete it.
BoardScreen::~BoardScreen() = default;

// The notes are set after the emulator's reset, so that nothing the reset itself causes can
// disturb them. Answers not yet taken are lost.
void BoardScreen::reset() {
    vterm_screen_reset(terminal_->screen, 1);
    terminal_->output.clear();
    terminal_->answers.clear();
    terminal_->answerCount = 0;
    terminal_->changed = allRows;
    terminal_->erased.fill(~std::bitset<cols>());
}

void BoardScreen::feed(std::string_view bytes) {
    // Runs of 7-bit bytes go in as they are; each byte from 128 up as its
    // character of the private plane.
    std::size_t from = 0;
    // Goes one step past the end so that the last run is sent as well. For "ab", 0xB0, "c", step 2
    // sends "ab" and then the recoded byte, and step 4 sends "c".
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) continue;
        if (i > from) vterm_input_write(terminal_->vt, bytes.data() + from, i - from);
        if (i < bytes.size()) {
            const std::string c = utf8Of(highBytePlane + static_cast<unsigned char>(bytes[i]));
            vterm_input_write(terminal_->vt, c.data(), c.size());
        }
        from = i + 1;
    }
    // Has libvterm report any damage it still holds, so that the take functions cover all of these
    // bytes.
    vterm_screen_flush_damage(terminal_->screen);
    terminal_->sortOutput();
}

BoardScreen::Cell BoardScreen::cell(int row, int col) const {
    VTermScreenCell vc{};
    // A position outside the grid gives a blank in default colours.
    if (!vterm_screen_get_cell(terminal_->screen, VTermPos{row - 1, col - 1}, &vc)) return {};
    auto color = [&](VTermColor c, bool isDefault) {
        if (isDefault) return -1;
        // The low three bits are reordered and the brightness bit is kept: ANSI 9, bright red,
        // becomes 4 + 8 = 12. Other colours go through RGB to the nearest of the sixteen.
        if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16)
            return pcColorOfAnsi[c.indexed.idx & 7] + (c.indexed.idx & 8);
        vterm_screen_convert_color_to_rgb(terminal_->screen, &c);
        return nearestPcColor(c.rgb.red, c.rgb.green, c.rgb.blue);
    };
    Cell out;
    out.byte = byteOf(vc.chars[0]);
    out.fg = color(vc.fg, VTERM_COLOR_IS_DEFAULT_FG(&vc.fg));
    out.bg = color(vc.bg, VTERM_COLOR_IS_DEFAULT_BG(&vc.bg));
    // Brightens only colours 0 to 7; a default colour stays -1, and one already bright is not
    // raised twice.
    if (vc.attrs.bold && out.fg >= 0 && out.fg < 8) out.fg += 8;
    // Swapped after the brightening, so bold red on black, reversed, gives foreground 0 and
    // background 12.
    if (vc.attrs.reverse) std::swap(out.fg, out.bg);
    return out;
}

BoardScreen::Position BoardScreen::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_->vt), &pos);
    return {std::clamp(pos.row + 1, 1, rows), std::clamp(pos.col + 1, 1, cols)};
}

std::string BoardScreen::rowText(int row) const {
    std::string text(cols, ' ');
    for (int col = 1; col <= cols; ++col)
        text[static_cast<std::size_t>(col - 1)] = static_cast<char>(cell(row, col).byte);
    return text;
}

BoardScreen::RowMask BoardScreen::takeChanged() {
    return std::exchange(terminal_->changed, 0);
}

BoardScreen::CellMask BoardScreen::takeErased() {
    return std::exchange(terminal_->erased, {});
}

// The cursor's present row is added because a cursor that has not moved since the last take has
// left no note.
BoardScreen::RowMask BoardScreen::takeVisited() {
    return std::exchange(terminal_->visited, 0) | RowMask{1} << (cursor().row - 1);
}

// Setting the count back to 0 makes room for another maxAnswers answers.
std::string BoardScreen::takeAnswers() {
    terminal_->answerCount = 0;
    return std::exchange(terminal_->answers, {});
}

} // namespace nrover
