#pragma once
// How a message names a value of nrover.cfg or a field of a board record:
// by its number and its name, as the manual lists them.
#include <string>
#include <string_view>

namespace nrover {

class BoardRecord;

// "value 13 (comPort)", for values 1 to 16.
std::string settingLabel(int number);
// "field 3 (baud)", "field 10 (download 1)", "field 21 (upload 1 description)".
std::string fieldLabel(int number);
// "bbsinfo.nr: record 2 (Beta)".
std::string recordLabel(int number, const BoardRecord& record);
// "is 3", or "is empty" for an empty value.
std::string isValue(std::string_view value);

} // namespace nrover
