#pragma once
// Picks the display of a run: drawn on the terminal when standard output is
// one that can be drawn on, headless otherwise. When standard output is a
// terminal that cannot be used, *notice (if given) gets one line telling the
// user so; else it is left empty.
#include "platform/display.h"

#include <cstdio>
#include <memory>
#include <string>

namespace nrover {

std::unique_ptr<Display> openDisplay(std::string* notice);

// The same for a given output and input and terminal type (null: none set).
std::unique_ptr<Display> openDisplayOn(std::FILE* out, std::FILE* in, const char* termName,
                                       std::string* notice);

} // namespace nrover
