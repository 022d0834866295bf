/*
 * Takes the running executable's path from /proc and replaces its last two components with
 * share/nrover.
 */
#include "platform/install_place.h"

#include <climits>
#include <unistd.h>

namespace nrover {

std::string installedShareFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length it returned bounds the text.
    std::string program(path, static_cast<std::size_t>(n));
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string bin = program.substr(0, slash);
    const std::size_t up = bin.rfind('/');
    return (up == std::string::npos ? std::string(".") : bin.substr(0, up)) + "/share/nrover";
}

} // namespace nrover
