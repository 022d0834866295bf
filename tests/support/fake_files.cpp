#include "support/fake_files.h"

#include "platform/name_match.h"
#include "platform/program_error.h"

#include <algorithm>

namespace nrover::test {

namespace {
std::string str(std::string_view s) {
    return std::string(s);
}
} // namespace

class FakeOutputFile : public OutputFile {
public:
    FakeOutputFile(FakeFiles& files, std::string name) : files_(files), name_(std::move(name)) {
        ++files_.openFiles_;
    }
    ~FakeOutputFile() override { close(); }
    void write(std::string_view bytes) override {
        if (!open_) throw ProgramError(errBadFileMode, siteFileWrite, name_ + ": file not open");
        if (files_.diskRoom_ >= 0) {
            if (static_cast<std::int64_t>(bytes.size()) > files_.diskRoom_)
                throw ProgramError(errDiskFull, siteFileWrite, name_ + ": disk full");
            files_.diskRoom_ -= static_cast<std::int64_t>(bytes.size());
        }
        pending_ += bytes;
        if (!files_.bufferWrites_) flush();
    }
    void flush() override {
        if (pending_.empty()) return;
        files_.touch(name_);
        files_.files_[name_] += pending_;
        pending_.clear();
    }
    void close() override {
        if (!open_) return;
        flush();
        --files_.openFiles_;
        open_ = false;
    }

private:
    FakeFiles& files_;
    std::string name_;
    std::string pending_;
    bool open_ = true;
};

std::map<std::string, std::string>::iterator FakeFiles::findFile(std::string_view name) {
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        if (directoryPart(it->first) == directoryPart(name) &&
            nameMatches(lastPart(it->first), lastPart(name)) && !hasWildcards(lastPart(name)))
            return it;
    }
    return files_.end();
}

bool FakeFiles::exists(std::string_view pattern) {
    if (lastPart(pattern).empty()) return false;
    const bool wildcards = hasWildcards(lastPart(pattern));
    for (const auto& [name, _] : files_) {
        std::string_view last = lastPart(name);
        if (last.empty() || (wildcards && last[0] == '.')) continue;
        if (directoryPart(name) == directoryPart(pattern) && nameMatches(last, lastPart(pattern)))
            return true;
    }
    return false;
}

std::string FakeFiles::resolve(std::string_view name) {
    auto it = findFile(name);
    return it == files_.end() ? str(name) : it->first;
}

std::string FakeFiles::newName(std::string_view name) {
    return resolve(name);
}

std::optional<std::uint64_t> FakeFiles::size(std::string_view name) {
    auto it = findFile(name);
    if (it == files_.end()) return std::nullopt;
    return it->second.size();
}

std::optional<FileStamp> FakeFiles::stamp(std::string_view name) {
    auto it = findFile(name);
    if (it == files_.end()) return std::nullopt;
    return FileStamp{it->second.size(), modified_[it->first]};
}

std::string FakeFiles::content(std::string_view name) const {
    return const_cast<FakeFiles*>(this)->size(name)
               ? const_cast<FakeFiles*>(this)->findFile(name)->second
               : std::string();
}

std::string FakeFiles::readAll(std::string_view name) {
    if (dirs_.count(str(name)))
        throw ProgramError(errPathAccess, siteFileRead, str(name) + ": is a directory");
    auto it = findFile(name);
    if (it == files_.end())
        throw ProgramError(errFileNotFound, siteFileRead, str(name) + ": file not found");
    if (unreadable_.count(it->first))
        throw ProgramError(errPathAccess, siteFileRead, str(name) + ": permission denied");
    if (it->second.size() > maxReadSize)
        throw ProgramError(errPathAccess, siteFileRead, it->first + ": " + tooLargeText);
    return it->second;
}

std::unique_ptr<OutputFile> FakeFiles::openFor(std::string_view name, bool append) {
    std::string target = newName(name);
    if (unwritable_.count(target) || dirs_.count(target))
        throw ProgramError(errPathAccess, append ? siteFileOpenAppend : siteFileOpenOutput,
                           target + ": cannot be written");
    std::string dir = str(directoryPart(target));
    if (!dir.empty() && !dirs_.count(dir))
        throw ProgramError(errPathAccess, append ? siteFileOpenAppend : siteFileOpenOutput,
                           target + ": no such directory");
    if (!append || !files_.count(target)) {
        files_[target].clear();
        touch(target);
    }
    return std::make_unique<FakeOutputFile>(*this, target);
}

std::unique_ptr<OutputFile> FakeFiles::openOutput(std::string_view name) {
    return openFor(name, false);
}
std::unique_ptr<OutputFile> FakeFiles::openAppend(std::string_view name) {
    return openFor(name, true);
}
std::unique_ptr<OutputFile> FakeFiles::openFresh(std::string_view name) {
    // No links here: a fresh file is an empty one.
    return openFor(name, false);
}

void FakeFiles::replaceAtomically(std::string_view name, std::string_view content) {
    std::string target = newName(name);
    if (unwritable_.count(target))
        throw ProgramError(errPathAccess, siteFileReplace, target + ": cannot be written");
    if (diskRoom_ >= 0 && static_cast<std::int64_t>(content.size()) > diskRoom_)
        throw ProgramError(errDiskFull, siteFileReplace, target + ": disk full");
    files_[target] = str(content);
    touch(target);
}

void FakeFiles::remove(std::string_view name) {
    auto it = findFile(name);
    if (it == files_.end())
        throw ProgramError(errFileNotFound, siteFileDelete, str(name) + ": file not found");
    files_.erase(it);
}

void FakeFiles::rename(std::string_view from, std::string_view to) {
    auto it = findFile(from);
    if (it == files_.end())
        throw ProgramError(errFileNotFound, siteFileRename, str(from) + ": file not found");
    if (findFile(to) != files_.end())
        throw ProgramError(errFileExists, siteFileRename, str(to) + ": file exists");
    std::string content = std::move(it->second);
    files_.erase(it);
    files_[str(to)] = std::move(content);
    touch(str(to));
}

void FakeFiles::copy(std::string_view from, std::string_view to) {
    auto it = findFile(from);
    if (it == files_.end())
        throw ProgramError(errFileNotFound, siteFileCopy, str(from) + ": file not found");
    if (failCopies_) throw ProgramError(errPathAccess, siteFileCopy, str(to) + ": copy failed");
    std::string target = dirs_.count(str(to)) ? str(to) + "/" + str(lastPart(it->first)) : str(to);
    std::string dir = str(directoryPart(target));
    if (!dir.empty() && !dirs_.count(dir))
        throw ProgramError(errPathAccess, siteFileCopy, target + ": no such directory");
    const std::string copied = resolve(target);
    files_[copied] = it->second;
    touch(copied);
}

// Private folders.

std::string FakeFiles::makePrivateFolder() {
    std::string name = ".nrover-download." + std::to_string(++foldersMade_);
    dirs_.insert(name);
    return name;
}

std::vector<FolderEntry> FakeFiles::listPrivateFolder(std::string_view folder) {
    if (!dirs_.count(str(folder)))
        throw ProgramError(errPathAccess, sitePrivateFolder, str(folder) + ": no such folder");
    std::map<std::string, FolderEntry::Kind> entries;
    for (const auto& [name, _] : files_)
        if (directoryPart(name) == folder)
            entries[str(lastPart(name))] = FolderEntry::Kind::regularFile;
    for (const std::string& name : dirs_)
        if (directoryPart(name) == folder) entries[str(lastPart(name))] = FolderEntry::Kind::folder;
    for (const std::string& name : links_)
        if (directoryPart(name) == folder) entries[str(lastPart(name))] = FolderEntry::Kind::other;
    std::vector<FolderEntry> list;
    for (auto& [name, kind] : entries)
        list.push_back({name, kind});
    return list;
}

bool FakeFiles::moveOutOfFolder(std::string_view folder, std::string_view entry,
                                std::string_view name) {
    const std::string from = str(folder) + "/" + str(entry);
    if (name.empty() || !directoryPart(name).empty() || links_.count(from) || !files_.count(from))
        return false;
    auto taken = [&](const std::string& existing) {
        return directoryPart(existing).empty() && nameMatches(existing, name);
    };
    if (std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return taken(f.first); }) ||
        std::any_of(dirs_.begin(), dirs_.end(), taken) ||
        std::any_of(links_.begin(), links_.end(), taken))
        return false;
    files_[str(name)] = std::move(files_[from]);
    files_.erase(from);
    return true;
}

void FakeFiles::removePrivateFolder(std::string_view folder) {
    const std::string prefix = str(folder) + "/";
    auto inside = [&](const std::string& name) { return name.rfind(prefix, 0) == 0; };
    std::erase_if(files_, [&](const auto& f) { return inside(f.first); });
    std::erase_if(dirs_, inside);
    std::erase_if(links_, inside);
    dirs_.erase(str(folder));
}

} // namespace nrover::test
