#pragma once
// The names in the directories the file service looks into, for matching
// without regard to case. A directory is listed once; from then on the
// kernel's change notices (inotify) keep its names current, so a name asked
// for costs no listing however many files the directory holds. Where notices
// cannot be had (no inotify, no watch left), each question lists anew.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class DirectoryNames {
public:
    DirectoryNames();
    ~DirectoryNames();
    DirectoryNames(const DirectoryNames&) = delete;
    DirectoryNames& operator=(const DirectoryNames&) = delete;

    // The entry of dir whose name equals name without regard to case, the
    // first in byte order when several do; "" when none does.
    std::string find(const std::string& dir, std::string_view name);
    // Every entry of dir but "." and "..", in byte order.
    std::vector<std::string> all(const std::string& dir);

private:
    struct Directory;
    // dir's names, up to date; null when dir cannot be read.
    Directory* current(const std::string& dir);

    std::map<std::string, std::unique_ptr<Directory>> dirs_;
    std::unique_ptr<Directory> unwatched_; // the last listing that no notices keep
};

} // namespace nrover
