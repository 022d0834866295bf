#include "cli/version_text.h"

#include <curses.h>
#include <libssh/libssh.h>

// From CMakeLists.txt; builds of their own (fuzz/, bench/) go without.
#ifndef NROVER_VERSION
#define NROVER_VERSION "(version unknown)"
#endif

namespace nrover {

std::string versionText() {
    // Both libraries tell the version actually loaded: curses_version() is
    // "ncurses 6.4.20221231", ssh_version(0) "0.10.6/openssl/zlib".
    return std::string("nrover ") + NROVER_VERSION + "\n" + curses_version() + "\n" + "libssh " +
           ssh_version(0) + "\n";
}

} // namespace nrover
