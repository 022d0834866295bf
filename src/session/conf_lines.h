#pragma once
// The lines of the program's own files of settings (nrover.conf, the dialect
// files): LF or CR LF line ends, and after a line's comment is taken off,
// each line empty, a "[section]" header or a "key = value" setting.
#include <functional>
#include <string>
#include <string_view>

namespace nrover {

// Calls take with each line of text, numbered from 1, without its line end.
void forEachLine(std::string_view text, const std::function<void(int, std::string_view)>& take);

struct ConfLine {
    enum class Kind { empty, header, setting, fault };
    Kind kind = Kind::empty;
    std::string_view text;  // the line, trimmed (a header with its brackets)
    std::string_view key;   // of a setting, trimmed
    std::string_view value; // of a setting, trimmed
    std::string fault;      // what is wrong with it
};

// A line whose comment is already taken off.
ConfLine confLine(std::string_view line);

} // namespace nrover
