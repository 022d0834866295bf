/*
 * Resolves the session's board names to directory record numbers, as a sorted list without
 * repeats, empty when no name matches.
 */
#include "session/session_boards.h"

#include "session/bbs_directory.h"
#include "session/session_table.h"

#include <algorithm>

namespace nrover {

std::vector<int> recordsCalled(const SessionTable& table, const BbsDirectory& directory) {
    std::vector<int> numbers;
    const auto& records = directory.records();
    for (int i = 1; i <= maxEntries; ++i) {
        const SessionEntry& entry = table.entry(i);
        if (entry.boardName.empty()) break; // the passes stop there
        const BoardRecord* record = directory.find(entry.boardName);
        if (!record) continue;
        // find() has to return a pointer into this same vector for the subtraction to hold: the
        // third record gives 2 + 1 = 3.
        const int number = static_cast<int>(record - records.data()) + 1;
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace nrover
