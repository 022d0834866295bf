#pragma once
// A transfer command line as it must read to run in a folder below the
// working directory: a program named by a relative path ("./down.sh",
// "bin/rz") is found as from the working directory, as the user wrote it.
#include <string>
#include <string_view>

namespace nrover {

// The command line with its program (the first word, after any NAME=value
// assignments) reached from folder, a relative path below the working
// directory: "./down.sh -b" run in ".nrover-download.X" becomes
// "../down.sh -b". A program found through PATH, an absolute path, and a
// first word the shell would expand are left as they are.
std::string commandFromFolder(std::string_view commandLine, std::string_view folder);

} // namespace nrover
