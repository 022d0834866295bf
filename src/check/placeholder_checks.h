#pragma once
// The values the shipped starting directory (examples/start) holds for the
// user to replace: a copy checked before they are all changed gets a warning
// for each, since a run with them calls no board of the user's.
namespace nrover {

class BoardRecord;
class Findings;
struct Settings;

// The user's name, telephone number and birth date.
void checkSettingPlaceholders(Findings& findings, const Settings& settings);
// The board's name, address and password; number is its record's.
void checkRecordPlaceholders(Findings& findings, const BoardRecord& board, int number);

} // namespace nrover
