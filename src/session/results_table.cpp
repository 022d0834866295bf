/*
 * Builds the session's closing table from the run's entries and results. resultsTable collects the
 * cells as text, the heads first, measures each column over all rows, and only then lays out the
 * lines, since a width is known only once the last row is in. endingText turns an entry's recorded
 * ending, or the lack of one, into words.
 */
#include "session/results_table.h"

#include "session/run.h"

#include <algorithm>
#include <array>

namespace nrover {

namespace {
constexpr const char* nothingMoved = "-";
constexpr const char* columnGap = "  ";

struct Column {
    const char* head;
    bool alignRight;
};
// The cells of a board's row are filled in this order, so a column moved here must move in
// resultsTable too.
constexpr std::array<Column, 6> columns{{{"Board", false},
                                         {"Call", false},
                                         {"Mail packet", false},
                                         {"Replies sent", false},
                                         {"Files down", true},
                                         {"Files up", true}}};
using Row = std::array<std::string, columns.size()>;

std::string movedText(const MovedFile& file) {
    return file.name.empty() ? nothingMoved : file.name + ", " + sizeText(file.bytes);
}

std::string layOut(const Row& row, const std::array<std::size_t, columns.size()>& widths) {
    std::string line;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Each width must be at least the cell's size, or the unsigned subtraction wraps; "-" in a
        // column 11 wide gets 10 blanks.
        const std::string pad(widths[c] - row[c].size(), ' ');
        if (c > 0) line += columnGap;
        line += columns[c].alignRight ? pad + row[c] : row[c] + pad;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}
} // namespace

std::string endingText(const Run& run, int i, bool aborted) {
    const BoardResult& result = run.results.entry(i);
    switch (result.ending) {
    case CallEnding::reached:
        // An abort that cut its call leaves it to be called again.
        return run.cutEntries.contains(i) ? "cut short" : "reached";
    case CallEnding::cutShort:
        return "cut short";
    case CallEnding::givenUp:
        return "given up";
    case CallEnding::notInDirectory:
        return "not in the directory";
    case CallEnding::none:
        break;
    }
    // No ending was recorded: with numbersToCall at 3 in an aborted session, an undone entry 2 is
    // "unfinished" and entry 5 "not called".
    if (run.table.entry(i).done()) return "skipped";
    return aborted && i <= run.table.numbersToCall() ? "unfinished" : "not called";
}

std::vector<std::string> resultsTable(const Run& run, bool aborted) {
    std::vector<Row> rows;
    Row head;
    for (std::size_t c = 0; c < columns.size(); ++c)
        head[c] = columns[c].head;
    rows.push_back(head);
    for (int i = 1; i <= maxEntries; ++i) {
        const SessionEntry& entry = run.table.entry(i);
        // Entries count from 1, and one without a board name gets no line.
        if (entry.boardName.empty()) continue;
        const BoardResult& result = run.results.entry(i);
        rows.push_back({entry.boardName, endingText(run, i, aborted), movedText(result.packet),
                        movedText(result.replies), std::to_string(result.filesDown),
                        std::to_string(result.filesUp)});
    }
    std::array<std::size_t, columns.size()> widths{};
    for (const Row& row : rows)
        for (std::size_t c = 0; c < columns.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    std::vector<std::string> lines{reportRule};
    for (const Row& row : rows)
        lines.push_back(layOut(row, widths));
    return lines;
}

} // namespace nrover
