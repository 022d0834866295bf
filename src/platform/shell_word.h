#pragma once
// A path as one word of a shell command line: a plain path stays exactly as it
// is; one holding anything the shell would interpret is single-quoted.
#include <string>
#include <string_view>

namespace nrover {

std::string shellWord(std::string_view path);
// A path as the word that names a file to a command: as shellWord, and one
// that begins with "-" gets "./" in front, so that no command takes it for an
// option.
std::string fileArgument(std::string_view path);

} // namespace nrover
