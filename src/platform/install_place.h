#pragma once
// Where the program's shared files are installed: the "share/nrover" folder
// beside the folder of the running program ("/usr/bin/nrover" finds
// "/usr/share/nrover", "/usr/local/bin/nrover" "/usr/local/share/nrover").
#include <string>

namespace nrover {

// The folder's path, or empty when the program's own path is not known.
std::string installedShareFolder();

} // namespace nrover
