#pragma once
// The two readings of a text setting: "Y" in either case switches something on,
// and a count is the leading number of the text (none counts as 0).
#include <string_view>

namespace nrover {

bool isYes(std::string_view value);
long leadingNumber(std::string_view value);

} // namespace nrover
