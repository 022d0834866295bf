/*
 * Keeps the screen's cells and applies output to them in two ways. write() puts bytes into one row
 * and stops at its end, while teletype() obeys control bytes, wraps and scrolls. Both paint with
 * the current colours and move the shared cursor, whose column may rest at 81, one past the last
 * cell. Rows are reached through rowCells(), because scrolling turns firstRow_ instead of moving
 * cells, so a row pointer stands for its row only until the next scroll.
 */
#include "platform/screen_model.h"

#include <algorithm>

namespace nrover {

namespace {
constexpr int scrollBottom = 24;
} // namespace

void ScreenModel::setColors(int fg, int bg) {
    // The masks wrap out-of-range colours instead of clamping them: foreground 16 becomes 0,
    // background 9 becomes 1.
    fg_ = fg & 15;
    bg_ = bg & 7;
}

void ScreenModel::moveTo(int row, int col) {
    cursor_.row = std::clamp(row, 1, screenRows);
    cursor_.col = std::clamp(col, 1, screenCols + 1);
}

void ScreenModel::clear() {
    cells_.fill(Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
    firstRow_ = 0;
    cursor_ = {};
}

void ScreenModel::write(std::string_view bytes) {
    // At column 81 the room is 0 and nothing is written; from column 78 three bytes fit and the
    // cursor ends at 81.
    const int room = screenCols + 1 - cursor_.col;
    const int count = std::min(static_cast<int>(bytes.size()), std::max(room, 0));
    Cell* out = rowCells(cursor_.row) + (cursor_.col - 1);
    const auto fg = static_cast<std::uint8_t>(fg_);
    const auto bg = static_cast<std::uint8_t>(bg_);
    for (int i = 0; i < count; ++i)
        out[i] = Cell{static_cast<std::uint8_t>(bytes[i]), fg, bg};
    cursor_.col += count;
}

void ScreenModel::writeAt(int row, int col, std::string_view bytes) {
    moveTo(row, col);
    write(bytes);
}

void ScreenModel::scrollUp() {
    // The stored row that was row 1 becomes row 24 and must be blanked, as it still holds the old
    // top line. With firstRow_ going from 0 to 1, row 24 maps to (23 + 1) % 24 = 0.
    firstRow_ = (firstRow_ + 1) % scrollRows;
    Cell* bottom = rowCells(scrollBottom);
    std::fill(bottom, bottom + screenCols,
              Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
}

void ScreenModel::lineFeed() {
    // Row 25 lies outside the scrolling area, so a line feed there also scrolls and brings the
    // cursor back to row 24.
    if (cursor_.row >= scrollBottom) {
        scrollUp();
        cursor_.row = scrollBottom;
    } else {
        ++cursor_.row;
    }
}

void ScreenModel::teletype(std::uint8_t byte) {
    switch (byte) {
    case 13:
        cursor_.col = 1;
        lineFeed();
        return;
    case 9: {
        // Counted first: in the last eight columns the spaces wrap the cursor
        // to the next row, where it never reaches the stop it was heading for.
        const int next = ((cursor_.col - 1) / 8 + 1) * 8 + 1;
        // From column 75 the stop is 81, so six spaces go out; the last fills column 80 and wraps
        // the cursor to column 1.
        for (int spaces = next - cursor_.col; spaces > 0; --spaces)
            teletype(' ');
        return;
    }
    case 11:
        cursor_ = {};
        return;
    case 28:
        if (cursor_.col < screenCols) ++cursor_.col;
        return;
    case 29:
        if (cursor_.col > 1) --cursor_.col;
        return;
    case 30:
        if (cursor_.row > 1) --cursor_.row;
        return;
    case 31:
        if (cursor_.row < scrollBottom) ++cursor_.row;
        return;
    default:
        break;
    }
    // write() or moveTo() can leave the cursor at column 81, so the pending wrap happens before
    // the glyph is stored.
    if (cursor_.col > screenCols) {
        cursor_.col = 1;
        lineFeed();
    }
    rowCells(cursor_.row)[cursor_.col - 1] =
        Cell{byte, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    ++cursor_.col;
    if (cursor_.col > screenCols) {
        cursor_.col = 1;
        lineFeed();
    }
}

void ScreenModel::teletype(std::string_view bytes) {
    auto glyph = [](char c) {
        auto b = static_cast<std::uint8_t>(c);
        return b != 13 && b != 9 && b != 11 && (b < 28 || b > 31);
    };
    const auto fg = static_cast<std::uint8_t>(fg_);
    const auto bg = static_cast<std::uint8_t>(bg_);
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (!glyph(bytes[i])) {
            teletype(static_cast<std::uint8_t>(bytes[i++]));
            continue;
        }
        // A run of glyphs goes into the row at once, up to its end.
        if (cursor_.col > screenCols) {
            cursor_.col = 1;
            lineFeed();
        }
        // Fetched after the wrap above, since a scroll changes which stored row this is.
        Cell* out = rowCells(cursor_.row) + (cursor_.col - 1);
        const std::size_t room = static_cast<std::size_t>(screenCols + 1 - cursor_.col);
        std::size_t n = 0;
        for (; n < room && i < bytes.size() && glyph(bytes[i]); ++n, ++i)
            out[n] = Cell{static_cast<std::uint8_t>(bytes[i]), fg, bg};
        cursor_.col += static_cast<int>(n);
        if (cursor_.col > screenCols) {
            cursor_.col = 1;
            lineFeed();
        }
    }
}

const Cell& ScreenModel::cell(int row, int col) const {
    return rowCells(std::clamp(row, 1, screenRows))[std::clamp(col, 1, screenCols) - 1];
}

bool ScreenModel::sameCells(const ScreenModel& other) const {
    // Compared row by row through rowCells(): two equal screens may have scrolled differently and
    // so keep their rows in different places.
    for (int row = 1; row <= screenRows; ++row)
        if (!std::equal(rowCells(row), rowCells(row) + screenCols, other.rowCells(row)))
            return false;
    return true;
}

bool ScreenModel::operator==(const ScreenModel& other) const {
    return sameCells(other) && cursor_ == other.cursor_ && cursorVisible_ == other.cursorVisible_ &&
           fg_ == other.fg_ && bg_ == other.bg_;
}

std::string ScreenModel::rowText(int row) const {
    std::string text;
    for (int col = 1; col <= screenCols; ++col)
        text += static_cast<char>(cell(row, col).ch);
    return text;
}

std::string ScreenModel::dump() const {
    std::string out;
    for (int row = 1; row <= screenRows; ++row) {
        out += (row < 10 ? " " : "") + std::to_string(row) + "|";
        for (int col = 1; col <= screenCols; ++col) {
            std::uint8_t ch = cell(row, col).ch;
            out += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '.';
        }
        out += "|\n";
    }
    out += "cursor " + std::to_string(cursor_.row) + "," + std::to_string(cursor_.col) +
           (cursorVisible_ ? "" : " hidden") + ", colours " + std::to_string(fg_) + " on " +
           std::to_string(bg_) + "\n";
    return out;
}

} // namespace nrover
