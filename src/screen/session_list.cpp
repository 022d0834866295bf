#include "screen/session_list.h"

#include "platform/text_screen.h"
#include "screen/field_format.h"
#include "screen/screen_colors.h"
#include "session/session_table.h"

#include <algorithm>
#include <string>

namespace nrover {

namespace {
constexpr int firstPanelRow = 7;
constexpr int panelRows = 12;
constexpr int panelCol = 51;
constexpr std::size_t nameWidth = 20;
constexpr std::size_t statusWidth = 5;
constexpr std::size_t attemptsWidth = 3;

// The entry shown on the panel's first row: entry 1 while everything fits or
// the current entry is among the first 12, else the one that puts the current
// entry on the last row. A pass stops at the first empty name, so every entry
// of a window that has moved has a name.
int firstShown(int entryIndex, int count) {
    if (count <= panelRows) return 1;
    return std::clamp(entryIndex - (panelRows - 1), 1, count - (panelRows - 1));
}
} // namespace

void drawSessionList(TextScreen& screen, const SessionTable& table, int currentEntry) {
    const int count = std::min(table.numbersToCall(), maxEntries);
    const int first = firstShown(currentEntry, count);
    const int last = std::min(count, first + panelRows - 1);
    for (int i = first; i <= last; ++i) {
        const SessionEntry& entry = table.entry(i);
        const int row = firstPanelRow + (i - first);
        if (i == currentEntry) screen.setColors(colorBlack, colorLightGrey);
        if (!entry.boardName.empty())
            screen.writeAt(row, panelCol,
                           fitField(entry.boardName, nameWidth) +
                               fitField(entry.status, statusWidth) +
                               fitField(entry.attempts, attemptsWidth));
        screen.setColors(colorYellow, colorBlue);
    }
}

} // namespace nrover
