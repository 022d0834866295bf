// The private folders of the file service on the real file system.
#include "platform/name_match.h"
#include "platform/posix_files.h"
#include "platform/program_error.h"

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

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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

FolderEntry::Kind kindAt(int dirFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderEntry::Kind::other;
    if (S_ISREG(st.st_mode)) return FolderEntry::Kind::regularFile;
    if (S_ISDIR(st.st_mode)) return FolderEntry::Kind::folder;
    return FolderEntry::Kind::other;
}

// Empties the folder open as dirFd, depth first.
void removeContents(int dirFd, const std::string& what) {
    for (const std::string& name : namesIn(dirFd, what)) {
        if (kindAt(dirFd, name) == FolderEntry::Kind::folder) {
            int sub = openFolderAt(dirFd, name);
            if (sub < 0 && errno == EACCES) {
                // A folder the transfer program made unreadable is still ours.
                ::fchmodat(dirFd, name.c_str(), privateMode, 0);
                sub = openFolderAt(dirFd, name);
            }
            if (sub < 0) fail(errno, what + "/" + name);
            Descriptor subFd(sub);
            removeContents(subFd.get(), what + "/" + name);
            if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) fail(errno, what + "/" + name);
        } else if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            fail(errno, what + "/" + name);
        }
    }
}

int openPrivateFolder(std::string_view folder) {
    std::string name(folder);
    int fd = ::open(name.c_str(), folderFlags);
    if (fd < 0) fail(errno, name);
    return fd;
}

// An entry of the current directory that has the name in any letter case.
bool nameTaken(const std::string& name) {
    Descriptor here(::open(".", folderFlags & ~O_NOFOLLOW));
    if (here.get() < 0) fail(errno, ".");
    for (const std::string& entry : namesIn(here.get(), "."))
        if (nameMatches(entry, name)) return true;
    return false;
}

} // namespace

std::string PosixFiles::makePrivateFolder() {
    std::vector<char> name(folderPattern, folderPattern + std::strlen(folderPattern) + 1);
    if (::mkdtemp(name.data()) == nullptr) fail(errno, folderPattern);
    return name.data();
}

std::vector<FolderEntry> PosixFiles::listPrivateFolder(std::string_view folder) {
    Descriptor dirFd(openPrivateFolder(folder));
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
    Descriptor dirFd(openPrivateFolder(folder));
    if (kindAt(dirFd.get(), from) != FolderEntry::Kind::regularFile) return false;
    if (nameTaken(to)) return false;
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
        Descriptor dirFd(openPrivateFolder(folder));
        removeContents(dirFd.get(), name);
    }
    if (::rmdir(name.c_str()) != 0) fail(errno, name);
}

} // namespace nrover
