#pragma once
// File-name matching as the program's users expect it: letters compared
// without regard to case, "*" and "?" as wildcards.
#include <string_view>

namespace nrover {

bool hasWildcards(std::string_view name);
// True when name matches pattern; "*" matches any run of characters, "?" one.
bool nameMatches(std::string_view name, std::string_view pattern);
// Splits "dir/sub/NAME" into its directory ("dir/sub", or "" for none) and last part.
std::string_view directoryPart(std::string_view path);
std::string_view lastPart(std::string_view path);

} // namespace nrover
