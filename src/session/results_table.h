#pragma once
// The end of the session report: a table with one line for each board of the
// session (how its call ended, the mail packet received, the replies sent,
// the files down and up), for the user who asks in the morning whether the
// mail came.
#include <string>
#include <vector>

namespace nrover {

struct Run;

// How entry i's call ended, in the words of the table: "reached", "cut
// short", "given up", "skipped", "not in the directory", and for an entry
// never done "unfinished" (the session was aborted) or "not called".
std::string endingText(const Run& run, int i, bool aborted);

// The table's lines: a rule, the column heads, then one line per board.
std::vector<std::string> resultsTable(const Run& run, bool aborted);

} // namespace nrover
