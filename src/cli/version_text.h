#pragma once
// What `nrover --version` prints: the program's version, then one line for
// each library it runs with.
#include <string>

namespace nrover {

std::string versionText();

} // namespace nrover
