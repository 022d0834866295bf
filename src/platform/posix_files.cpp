#include "platform/posix_files.h"

#include "platform/directory_names.h"
#include "platform/name_match.h"
#include "platform/program_error.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nrover {

namespace {

constexpr const char* textNotFound = "file not found";
constexpr const char* textExists = "file exists";
constexpr const char* textDiskFull = "disk full";
constexpr const char* textPermission = "permission denied";
constexpr const char* textIsDirectory = "is a directory";
constexpr const char* textNotDirectory = "a part of the path is not a directory";
constexpr const char* textNotOpen = "file not open";
constexpr const char* textShortCopy = "copy incomplete";
constexpr const char* tempSuffix = ".XXXXXX";

// The one place where an errno becomes an error of the program.
[[noreturn]] void fail(int err, ErrorSite site, std::string_view name) {
    ErrorNumber number = errPathAccess;
    std::string text;
    switch (err) {
    case ENOENT:
        number = errFileNotFound;
        text = textNotFound;
        break;
    case EEXIST:
    case ENOTEMPTY:
        number = errFileExists;
        text = textExists;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        number = errDiskFull;
        text = textDiskFull;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        text = textPermission;
        break;
    case EISDIR:
        text = textIsDirectory;
        break;
    case ENOTDIR:
        text = textNotDirectory;
        break;
    default:
        text = std::strerror(err);
        break;
    }
    throw ProgramError(number, site, std::string(name) + ": " + text);
}

std::string joinPath(std::string_view dir, std::string_view last) {
    std::string path(dir);
    if (!path.empty() && path.back() != '/') path += '/';
    path += last;
    return path;
}

std::string directoryOf(std::string_view path) {
    std::string_view dir = directoryPart(path);
    return dir.empty() ? std::string(".") : std::string(dir);
}

bool isHidden(std::string_view last) {
    return !last.empty() && last.front() == '.';
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One for the process: what it knows of a directory holds for every user of
// the file service.
DirectoryNames& directoryNames() {
    static DirectoryNames names;
    return names;
}

std::string resolvePath(std::string_view name) {
    if (name.empty()) return {};
    std::string asGiven(name);
    struct stat st {};
    if (::lstat(asGiven.c_str(), &st) == 0) return asGiven;

    std::string_view dirPart = directoryPart(name);
    std::string_view last = lastPart(name);
    std::string dir;
    if (!dirPart.empty()) dir = dirPart == "/" ? std::string("/") : resolvePath(dirPart);
    if (last.empty() || last == "." || last == ".." || hasWildcards(last))
        return dirPart.empty() ? std::string(last) : joinPath(dir, last);

    // The name as given is not there (looked up first above, so that the
    // usual case costs one call); an entry that differs only in case is.
    std::string entry = directoryNames().find(dir.empty() ? "." : dir, last);
    if (entry.empty()) entry = last;
    return dirPart.empty() ? entry : joinPath(dir, entry);
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

constexpr mode_t ownerOnlyMode = 0600;

mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The name of a temporary file beside target. Hidden, so that one a crash
// leaves behind is never taken for a file of the user's.
std::string tempPattern(std::string_view target) {
    std::string_view dir = directoryPart(target);
    std::string pattern(dir);
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    return pattern + "." + std::string(lastPart(target)) + tempSuffix;
}

// A temporary file beside its target; removed again unless it was renamed
// into place.
class TempFile {
public:
    TempFile(const std::string& target, ErrorSite site) : target_(target), site_(site) {
        std::string pattern = tempPattern(target);
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
        if (fd_ < 0) fail(errno, site_, target_);
        path_ = buf.data();
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    void write(std::string_view bytes) {
        if (int err = writeAll(fd_, bytes)) fail(err, site_, target_);
    }
    // Makes the content durable with the given mode and puts it in place.
    void commit(mode_t mode, const struct stat* owner) {
        if (owner && ::fchown(fd_, owner->st_uid, owner->st_gid) != 0) {
            // Only root can give a file away; the mode still carries over.
        }
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) fail(errno, site_, target_);
        int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) fail(errno, site_, target_);
        if (::rename(path_.c_str(), target_.c_str()) != 0) fail(errno, site_, target_);
        path_.clear();
        syncDirectory();
    }
    // As commit, but only when nothing has the target's name: false, and
    // nothing left behind, when something has.
    bool commitNew(mode_t mode) {
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) fail(errno, site_, target_);
        int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) fail(errno, site_, target_);
        if (!placeWithoutReplacing()) return false;
        path_.clear();
        syncDirectory();
        return true;
    }

private:
    // Renames the temporary file to the target unless the target is there.
    bool placeWithoutReplacing() {
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) return false;
        if (errno != EINVAL && errno != ENOSYS) fail(errno, site_, target_);
        // A file system without the no-replace rename: a link fails as well
        // when the name is taken.
        if (::link(path_.c_str(), target_.c_str()) != 0) {
            if (errno == EEXIST) return false;
            fail(errno, site_, target_);
        }
        ::unlink(path_.c_str());
        return true;
    }

    // The rename is only durable once the directory is; the new file is in
    // place by now, so a failure here is not worth reporting.
    void syncDirectory() {
        int dirFd = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return;
        ::fsync(dirFd);
        ::close(dirFd);
    }

    std::string target_;
    std::string path_;
    ErrorSite site_;
    int fd_ = -1;
};

// Output through a buffer of its own, written out when it fills and at each
// flush: the capture log flushes on every pass of a flood, and a flush is then
// the one system call. As with stdio, what a failed write could not put on
// disk is dropped, and the failure is told at the call that wrote.
class PosixOutputFile : public OutputFile {
public:
    PosixOutputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ~PosixOutputFile() override {
        if (fd_ < 0) return;
        writeAll(fd_, buffer_);
        ::close(fd_);
    }

    void write(std::string_view bytes) override {
        if (fd_ < 0) throw ProgramError(errBadFileMode, siteFileWrite, name_ + ": " + textNotOpen);
        if (bytes.empty()) return;
        if (buffer_.empty() && bytes.size() >= bufferSize) {
            // A large piece goes out as it is, without a copy into the buffer.
            if (const int err = writeAll(fd_, bytes); err != 0) fail(err, siteFileWrite, name_);
            return;
        }
        buffer_.append(bytes);
        if (buffer_.size() >= bufferSize) flush();
    }
    void flush() override {
        if (fd_ < 0 || buffer_.empty()) return;
        const int err = writeAll(fd_, buffer_);
        buffer_.clear();
        if (err != 0) fail(err, siteFileWrite, name_);
    }
    void close() override {
        if (fd_ < 0) return;
        const int fd = fd_;
        fd_ = -1;
        int err = writeAll(fd, buffer_);
        buffer_.clear();
        if (::close(fd) != 0 && err == 0) err = errno ? errno : EIO;
        if (err != 0) fail(err, siteFileWrite, name_);
    }

private:
    static constexpr std::size_t bufferSize = 4096;

    int fd_;
    std::string name_;
    std::string buffer_;
};

// The file service's output over a descriptor just opened (or -1 and errno);
// one opened to append has O_APPEND.
std::unique_ptr<OutputFile> outputOn(int fd, const std::string& path, ErrorSite site) {
    if (fd < 0) fail(errno, site, path);
    return std::make_unique<PosixOutputFile>(fd, path);
}

std::unique_ptr<OutputFile> openFor(std::string_view name, bool append,
                                    NewFileAccess access = NewFileAccess::usual) {
    ErrorSite site = append ? siteFileOpenAppend : siteFileOpenOutput;
    std::string path = resolvePath(name);
    if (path.empty()) fail(ENOENT, site, name);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const mode_t mode = access == NewFileAccess::ownerOnly ? ownerOnlyMode : 0666;
    return outputOn(::open(path.c_str(), flags, mode), path, site);
}

} // namespace

std::string PosixFiles::resolve(std::string_view name) {
    return resolvePath(name);
}

std::string PosixFiles::fullPath(std::string_view name) {
    std::string resolved = resolvePath(name);
    if (!resolved.empty() && resolved[0] == '/') return resolved;
    std::vector<char> here(PATH_MAX);
    if (::getcwd(here.data(), here.size()) == nullptr) return resolved;
    return joinPath(here.data(), resolved);
}

bool PosixFiles::exists(std::string_view pattern) {
    std::string_view last = lastPart(pattern);
    if (last.empty()) return false;
    // A name asked for exactly is there whatever it starts with; only what a
    // wildcard turns up passes over hidden files.
    if (!hasWildcards(last)) return isRegularFile(resolvePath(pattern));
    std::string_view dirPart = directoryPart(pattern);
    std::string dir = dirPart.empty() ? std::string(".") : resolvePath(dirPart);
    for (const std::string& entry : directoryNames().all(dir)) {
        if (!isHidden(entry) && nameMatches(entry, last) && isRegularFile(joinPath(dir, entry)))
            return true;
    }
    return false;
}

std::optional<std::uint64_t> PosixFiles::size(std::string_view name) {
    struct stat st {};
    std::string path = resolvePath(name);
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<FileStamp> PosixFiles::stamp(std::string_view name) {
    struct stat st {};
    std::string path = resolvePath(name);
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                         st.st_mtim.tv_nsec};
}

std::optional<FolderEntry::Kind> PosixFiles::kindOf(std::string_view name) {
    struct stat st {};
    std::string path = resolvePath(name);
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISREG(st.st_mode)) return FolderEntry::Kind::regularFile;
    if (S_ISDIR(st.st_mode)) return FolderEntry::Kind::folder;
    return FolderEntry::Kind::other;
}

std::string PosixFiles::readAll(std::string_view name) {
    std::string path = resolvePath(name);
    if (path.empty()) fail(ENOENT, siteFileRead, name);
    // A device is not even opened: opening some has effects of its own (a
    // serial port's raises its lines). The open is non-blocking all the same,
    // so that a FIFO put in place meanwhile returns at once and fstat tells
    // what it is; a regular file reads the same either way.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw ProgramError(errPathAccess, siteFileRead, path + ": " + notRegularText);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail(errno, siteFileRead, path);
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        fail(err, siteFileRead, path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) fail(EISDIR, siteFileRead, path);
        throw ProgramError(errPathAccess, siteFileRead, path + ": " + notRegularText);
    }
    auto tooLarge = [&] {
        ::close(fd);
        throw ProgramError(errPathAccess, siteFileRead, path + ": " + tooLargeText);
    };
    if (static_cast<std::uint64_t>(st.st_size) > maxReadSize) tooLarge();
    std::string content;
    content.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0 && content.size() + static_cast<std::size_t>(n) > maxReadSize) tooLarge();
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            fail(err, siteFileRead, path);
        }
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

std::unique_ptr<OutputFile> PosixFiles::openOutput(std::string_view name, NewFileAccess access) {
    return openFor(name, false, access);
}

std::unique_ptr<OutputFile> PosixFiles::openAppend(std::string_view name) {
    return openFor(name, true);
}

std::unique_ptr<OutputFile> PosixFiles::openFresh(std::string_view name) {
    std::string path = resolvePath(name);
    if (path.empty()) fail(ENOENT, siteFileOpenOutput, name);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, siteFileOpenOutput, path);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    return outputOn(::open(path.c_str(), flags, ownerOnlyMode), path, siteFileOpenOutput);
}

void PosixFiles::replaceAtomically(std::string_view name, std::string_view content,
                                   NewFileAccess access) {
    std::string target = resolvePath(name);
    if (target.empty()) fail(ENOENT, siteFileReplace, name);
    struct stat st {};
    bool existed = ::lstat(target.c_str(), &st) == 0;
    if (existed && S_ISLNK(st.st_mode)) {
        // Replace what the link points at, so the user's link keeps working.
        char real[PATH_MAX];
        if (::realpath(target.c_str(), real)) target = real;
        existed = ::stat(target.c_str(), &st) == 0;
    }
    if (existed && S_ISDIR(st.st_mode)) fail(EISDIR, siteFileReplace, target);

    TempFile temp(target, siteFileReplace);
    temp.write(content);
    const mode_t mode = existed                              ? st.st_mode & 07777
                        : access == NewFileAccess::ownerOnly ? ownerOnlyMode
                                                             : newFileMode();
    temp.commit(mode, existed ? &st : nullptr);
}

void PosixFiles::remove(std::string_view name) {
    std::string path = resolvePath(name);
    if (path.empty()) fail(ENOENT, siteFileDelete, name);
    if (::unlink(path.c_str()) != 0) fail(errno, siteFileDelete, path);
}

void PosixFiles::rename(std::string_view from, std::string_view to) {
    std::string source = resolvePath(from);
    std::string target = resolvePath(to);
    struct stat st {};
    if (source.empty()) fail(ENOENT, siteFileRename, from);
    if (::lstat(source.c_str(), &st) != 0) fail(errno, siteFileRename, source);
    if (target.empty()) fail(ENOENT, siteFileRename, to);
    if (::lstat(target.c_str(), &st) == 0) fail(EEXIST, siteFileRename, target);
    if (::rename(source.c_str(), target.c_str()) != 0) fail(errno, siteFileRename, source);
}

namespace {

// The source of a copy, open and known to be no folder.
struct CopySource {
    std::string path;
    UniqueFd fd;
    struct stat st {};
};

CopySource openCopySource(std::string_view from) {
    CopySource source;
    source.path = resolvePath(from);
    if (source.path.empty()) fail(ENOENT, siteFileCopy, from);
    int in = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) fail(errno, siteFileCopy, source.path);
    source.fd = UniqueFd{in};
    if (::fstat(in, &source.st) != 0) fail(errno, siteFileCopy, source.path);
    if (S_ISDIR(source.st.st_mode)) fail(EISDIR, siteFileCopy, source.path);
    return source;
}

// Writes the whole source into temp.
void copyContent(const CopySource& source, TempFile& temp, const std::string& target) {
    char buf[65536];
    std::uint64_t copied = 0;
    for (;;) {
        ssize_t n = ::read(source.fd.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, siteFileCopy, source.path);
        }
        temp.write(std::string_view(buf, static_cast<std::size_t>(n)));
        copied += static_cast<std::uint64_t>(n);
    }
    // A source that shrank while it was read would leave a short copy.
    if (copied != static_cast<std::uint64_t>(source.st.st_size))
        throw ProgramError(errPathAccess, siteFileCopy, target + ": " + textShortCopy);
}

} // namespace

void PosixFiles::copy(std::string_view from, std::string_view to) {
    const CopySource source = openCopySource(from);
    std::string target = resolvePath(to);
    if (target.empty()) fail(ENOENT, siteFileCopy, to);
    struct stat targetStat {};
    if (::stat(target.c_str(), &targetStat) == 0 && S_ISDIR(targetStat.st_mode))
        target = resolvePath(joinPath(target, lastPart(source.path)));
    bool replacing = ::stat(target.c_str(), &targetStat) == 0;
    if (replacing && S_ISDIR(targetStat.st_mode)) fail(EISDIR, siteFileCopy, target);

    TempFile temp(target, siteFileCopy);
    copyContent(source, temp, target);
    temp.commit(replacing ? targetStat.st_mode & 07777 : newFileMode(), nullptr);
}

bool PosixFiles::copyToNew(std::string_view from, std::string_view to) {
    const CopySource source = openCopySource(from);
    const std::string target = resolvePath(to);
    if (target.empty()) fail(ENOENT, siteFileCopy, to);
    struct stat targetStat {};
    if (::lstat(target.c_str(), &targetStat) == 0) return false;
    TempFile temp(target, siteFileCopy);
    copyContent(source, temp, target);
    return temp.commitNew(newFileMode());
}

void PosixFiles::makeFolder(std::string_view name) {
    const std::string path = resolvePath(name);
    if (path.empty()) fail(ENOENT, siteFolderMake, name);
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) fail(errno, siteFolderMake, path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail(errno, siteFolderMake, path);
    if (!S_ISDIR(st.st_mode)) fail(ENOTDIR, siteFolderMake, path);
}

} // namespace nrover
