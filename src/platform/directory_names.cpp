#include "platform/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

namespace nrover {

namespace {

// Directories watched at once; the file service looks into two or three.
constexpr std::size_t maxWatched = 8;
constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Notices after which the names are no longer known: the queue overflowed, or
// the directory itself went away.
constexpr std::uint32_t lostMask =
    IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// Only a-z fold, as everywhere else in the program.
std::string folded(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

bool sameInstant(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

struct DirectoryNames::Directory {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    int notices = -1; // the inotify descriptor, -1 when unwatched
    // Folded name -> the entries of that name, in byte order.
    std::map<std::string, std::set<std::string>> names;

    ~Directory() {
        if (notices >= 0) ::close(notices);
    }

    void add(std::string_view name) {
        if (name == "." || name == "..") return;
        names[folded(name)].emplace(name);
    }
    void drop(std::string_view name) {
        auto it = names.find(folded(name));
        if (it == names.end()) return;
        it->second.erase(std::string(name));
        if (it->second.empty()) names.erase(it);
    }

    // Lists the directory; false when it cannot be read.
    bool list(const std::string& path) {
        names.clear();
        DIR* d = ::opendir(path.c_str());
        if (!d) return false;
        while (const dirent* e = ::readdir(d))
            add(e->d_name);
        ::closedir(d);
        return true;
    }

    // Applies the notices that have come in. Returns how many there were, or
    // -1 when the names can no longer be trusted.
    int takeNotices() {
        alignas(inotify_event) char buf[16384];
        int count = 0;
        for (;;) {
            ssize_t n = ::read(notices, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 && errno != EAGAIN ? -1 : count;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                ++count;
                if (e->mask & lostMask) return -1;
                if (e->len == 0) continue;
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) add(e->name);
                if (e->mask & (IN_DELETE | IN_MOVED_FROM)) drop(e->name);
            }
        }
    }
};

DirectoryNames::DirectoryNames() = default;
DirectoryNames::~DirectoryNames() = default;

DirectoryNames::Directory* DirectoryNames::current(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        dirs_.erase(dir);
        return nullptr;
    }
    if (auto it = dirs_.find(dir); it != dirs_.end()) {
        Directory& known = *it->second;
        if (known.device == st.st_dev && known.inode == st.st_ino) {
            const int notices = known.takeNotices();
            // A change with no notice for it was made where inotify does not
            // see (another machine's, on a network file system).
            if (notices > 0 || (notices == 0 && sameInstant(known.modified, st.st_mtim))) {
                known.modified = st.st_mtim;
                return &known;
            }
        }
        dirs_.erase(it);
    }

    auto fresh = std::make_unique<Directory>();
    fresh->device = st.st_dev;
    fresh->inode = st.st_ino;
    fresh->modified = st.st_mtim;
    // Watched before it is listed, so that no change falls between the two.
    fresh->notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fresh->notices >= 0 && ::inotify_add_watch(fresh->notices, dir.c_str(), watchMask) < 0) {
        ::close(fresh->notices);
        fresh->notices = -1;
    }
    if (!fresh->list(dir)) return nullptr;
    if (fresh->notices < 0 || fresh->takeNotices() < 0) {
        unwatched_ = std::move(fresh);
        return unwatched_.get();
    }
    if (dirs_.size() >= maxWatched) dirs_.erase(dirs_.begin());
    return dirs_.emplace(dir, std::move(fresh)).first->second.get();
}

std::string DirectoryNames::find(const std::string& dir, std::string_view name) {
    Directory* d = current(dir);
    if (!d) return {};
    auto it = d->names.find(folded(name));
    return it == d->names.end() ? std::string() : *it->second.begin();
}

std::vector<std::string> DirectoryNames::all(const std::string& dir) {
    std::vector<std::string> entries;
    if (Directory* d = current(dir)) {
        for (const auto& [key, same] : d->names)
            entries.insert(entries.end(), same.begin(), same.end());
        std::sort(entries.begin(), entries.end());
    }
    return entries;
}

} // namespace nrover
