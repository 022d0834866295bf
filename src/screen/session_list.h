#pragma once
// The session list panel of the status screen: board, status and attempts of
// each entry, the current one highlighted.
namespace nrover {

class SessionTable;
class TextScreen;

// Writes entries 1 to numbersToCall at row 6 + entry number, column 51: name, status and
// attempts filled or cut to 20, 5 and 3 characters, the current entry in
// black on light grey; an entry without a name leaves its row as it is.
// The panel holds 12 rows (7 to 18): a longer session shows a window of 12
// entries that keeps the current entry in view, and nothing is drawn over
// the frame below it.
// Leaves yellow on blue in effect.
void drawSessionList(TextScreen& screen, const SessionTable& table, int currentEntry);

} // namespace nrover
