/*
 * Answers each question afresh from the environment or the file system and keeps nothing between
 * calls. A path that cannot be looked up gives false, not an error. isProgram() walks PATH itself
 * instead of starting a shell.
 */
#include "check/check_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace nrover {

namespace {

// The regular file test matters because folders commonly carry execute permission too.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string> PosixCheckHost::variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool PosixCheckHost::isFolder(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixCheckHost::isWritableFolder(std::string_view path) {
    const std::string folder(path);
    // Making or removing an entry takes search permission on the folder as well as write
    // permission.
    return isFolder(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool PosixCheckHost::isProgram(std::string_view name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string_view::npos) return isExecutableFile(std::string(name));
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/bin:/bin";
    // "/bin::/usr/bin" is tried as "/bin", "." and "/usr/bin"; the entry with no colon after it is
    // the last.
    for (;;) {
        const std::size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        // An empty entry of PATH is the current directory.
        const std::string dir = folder.empty() ? "." : std::string(folder);
        if (isExecutableFile(dir + "/" + std::string(name))) return true;
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

bool PosixCheckHost::readableByOthers(std::string_view path) {
    struct stat st {};
    // Group access counts as others: mode 0640 gives true, 0600 false.
    return ::stat(std::string(path).c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

} // namespace nrover
