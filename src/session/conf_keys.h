#pragma once
// The keys "nrover.conf" knows, each with the reader of its value. A key of
// the whole run stands before the first section; a board key inside a
// "[board NAME]" section. To add a setting, add a field to ProgramConf or
// BoardSection and one row to the table of its place in conf_keys.cpp.
#include <span>
#include <string>
#include <string_view>

namespace nrover {

struct BoardSection;
struct ProgramConf;

// A reader takes the value, trimmed, into its setting; it returns what is
// wrong with the value ("must be ..."), or an empty text when it was taken.
struct RunKey {
    std::string_view name;
    std::string (*take)(ProgramConf& conf, std::string_view value);
};

struct BoardKey {
    std::string_view name;
    std::string (*take)(BoardSection& section, std::string_view value);
};

std::span<const RunKey> runKeys();
std::span<const BoardKey> boardKeys();

// The value as a whole number of seconds from 0 to max, or what is wrong with it.
std::string takeSeconds(long& into, std::string_view value, long max);

} // namespace nrover
