#include "cli/version_text.h"

#include <curses.h>
#include <dlfcn.h>
#include <libtelnet.h>

// Both come from CMakeLists.txt; builds of their own (fuzz/, bench/) go without.
#ifndef NROVER_VERSION
#define NROVER_VERSION "(version unknown)"
#endif
#ifndef NROVER_LIBTELNET_VERSION
#define NROVER_LIBTELNET_VERSION "(version unknown)"
#endif

namespace nrover {

namespace {

// libtelnet cannot tell its version at run time: the version it was built
// against, and the file the library was loaded from.
std::string libtelnetLine() {
    std::string line = std::string("libtelnet ") + NROVER_LIBTELNET_VERSION;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&telnet_init), &info) != 0 && info.dli_fname)
        line += std::string(" (") + info.dli_fname + ")";
    return line;
}

} // namespace

std::string versionText() {
    // curses_version() is the library's own word, "ncurses 6.4.20221231".
    return std::string("nrover ") + NROVER_VERSION + "\n" + curses_version() + "\n" +
           libtelnetLine() + "\n";
}

} // namespace nrover
