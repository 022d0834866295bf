// The private folders of the file service on the real file system.
#include "platform/posix_files.h"
#include "platform/program_error.h"
#include "platform/unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace nrover {

namespace {

constexpr const char* folderPattern = ".nrover-download.XXXXXX";
constexpr mode_t privateMode = 0700;

[[noreturn]] void fail(int err, std::string_view what) {
    ErrorNumber number = err == ENOSPC || err == EDQUOT ? errDiskFull : errPathAccess;
    throw ProgramError(number, sitePrivateFolder, std::string(what) + ": " + std::strerror(err));
}

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int openFolderAt(int dirFd, const std::string& name) {
    return ::openat(dirFd, name.c_str(), folderFlags);
}

// The names in a folder, read through its descriptor (which stays open).
std::vector<std::string> namesIn(int dirFd, std::string_view what) {
    int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) fail(errno, what);
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        int err = errno;
        ::close(copy);
        fail(err, what);
    }
    ::rewinddir(dir);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A file with a second name (a hard link) is no file of its own: what is
// written to it changes the other name's content too.
FolderEntry::Kind kindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return st.st_nlink > 1 ? FolderEntry::Kind::other : FolderEntry::Kind::regularFile;
    if (S_ISDIR(st.st_mode)) return FolderEntry::Kind::folder;
    return FolderEntry::Kind::other;
}

FolderEntry::Kind kindAt(int dirFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderEntry::Kind::other;
    return kindOf(st);
}

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

FolderId idOf(int fd, const std::string& what) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(errno, what);
    return {st.st_dev, st.st_ino};
}

// A folder of the tree being removed, open for reading, entering and
// changing whatever mode the transfer program left on it: it is ours.
int openOwnFolderAt(int dirFd, const std::string& name) {
    int fd = openFolderAt(dirFd, name);
    if (fd < 0 && errno == EACCES) {
        ::fchmodat(dirFd, name.c_str(), privateMode, AT_SYMLINK_NOFOLLOW);
        fd = openFolderAt(dirFd, name);
    }
    if (fd >= 0) ::fchmod(fd, privateMode);
    return fd;
}

// One level of the walk: the folder, its name in the one above, and the
// subfolders still to empty.
struct Level {
    std::string name;
    FolderId id;
    std::vector<std::string> folders;
};

// Removes the files of the folder open as dirFd and returns its subfolders.
std::vector<std::string> removeFilesIn(int dirFd, const std::string& what) {
    std::vector<std::string> folders;
    for (std::string& name : namesIn(dirFd, what)) {
        if (kindAt(dirFd, name) == FolderEntry::Kind::folder)
            folders.push_back(std::move(name));
        else if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT)
            fail(errno, what + "/" + name);
    }
    return folders;
}

// Empties the folder open as rootFd, however deep its tree. The walk holds
// one descriptor at a time and no recursion: it goes down a level at a time
// and back up through "..", checking that ".." is the folder it came from,
// so that a folder moved meanwhile can never lead it out of the tree.
void removeContents(int rootFd, const std::string& what) {
    ::fchmod(rootFd, privateMode);
    std::vector<Level> path;
    path.push_back({what, idOf(rootFd, what), removeFilesIn(rootFd, what)});
    int dup = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) fail(errno, what);
    UniqueFd current{dup};
    std::string where = what;
    while (!path.empty()) {
        Level& level = path.back();
        if (!level.folders.empty()) {
            std::string name = std::move(level.folders.back());
            level.folders.pop_back();
            const std::string below = where + "/" + name;
            int sub = openOwnFolderAt(current.get(), name);
            if (sub < 0) fail(errno, below);
            current = UniqueFd{sub};
            where = below;
            path.push_back(
                {std::move(name), idOf(current.get(), below), removeFilesIn(current.get(), below)});
            continue;
        }
        if (path.size() == 1) return;
        const std::string name = std::move(level.name);
        path.pop_back();
        int up = openFolderAt(current.get(), "..");
        if (up < 0) fail(errno, where + "/..");
        current = UniqueFd{up};
        where.resize(where.size() - name.size() - 1);
        if (!(idOf(current.get(), where) == path.back().id)) fail(ESTALE, where);
        if (::unlinkat(current.get(), name.c_str(), AT_REMOVEDIR) != 0)
            fail(errno, where + "/" + name);
    }
}

int openPrivateFolder(std::string_view folder) {
    std::string name(folder);
    int fd = openOwnFolderAt(AT_FDCWD, name);
    if (fd < 0) fail(errno, name);
    return fd;
}

} // namespace

std::string PosixFiles::makePrivateFolder() {
    std::vector<char> name(folderPattern, folderPattern + std::strlen(folderPattern) + 1);
    if (::mkdtemp(name.data()) == nullptr) fail(errno, folderPattern);
    return name.data();
}

std::vector<FolderEntry> PosixFiles::listPrivateFolder(std::string_view folder) {
    UniqueFd dirFd{openPrivateFolder(folder)};
    std::vector<FolderEntry> entries;
    for (std::string& name : namesIn(dirFd.get(), folder)) {
        FolderEntry::Kind kind = kindAt(dirFd.get(), name);
        entries.push_back({std::move(name), kind});
    }
    return entries;
}

bool PosixFiles::moveOutOfFolder(std::string_view folder, std::string_view entry,
                                 std::string_view name) {
    const std::string from(entry);
    const std::string to(name);
    if (to.empty() || to.find('/') != std::string::npos) return false;
    UniqueFd dirFd{openPrivateFolder(folder)};
    if (kindAt(dirFd.get(), from) != FolderEntry::Kind::regularFile) return false;
    // An entry of the current directory that has the name in any letter
    // case; the file service knows its names without listing them again.
    struct stat st {};
    if (::lstat(resolve(to).c_str(), &st) == 0) return false;
    // Never over an entry that appeared in the meantime.
    if (::renameat2(dirFd.get(), from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) fail(errno, std::string(folder) + "/" + from);
    // A file system without the no-replace rename: a link fails as well when
    // the name is taken, and follows no link.
    if (::linkat(dirFd.get(), from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        if (errno == EEXIST) return false;
        fail(errno, to);
    }
    ::unlinkat(dirFd.get(), from.c_str(), 0);
    return true;
}

void PosixFiles::removePrivateFolder(std::string_view folder) {
    const std::string name(folder);
    {
        UniqueFd dirFd{openPrivateFolder(folder)};
        removeContents(dirFd.get(), name);
    }
    if (::rmdir(name.c_str()) != 0) fail(errno, name);
}

} // namespace nrover
