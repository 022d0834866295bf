/*
 * Keeps file contents in a map keyed by path, with a set of made directories and a set of links
 * beside it; a directory also exists while some stored name lies under it. The file operations
 * turn the name they are given into a stored path through resolve(), check what stands there, and
 * only then change the maps, so a refused call leaves the contents as they were. The private
 * folder functions take the folder's name exactly as given instead. Writers add to the same map
 * through a reference, so the fake must outlive them.
 */
#include "support/fake_files.h"

#include "platform/name_match.h"
#include "platform/program_error.h"

#include <algorithm>

namespace nrover::test {

namespace {
constexpr const char* textNotFound = "file not found";
constexpr const char* textIsDirectory = "is a directory";
constexpr const char* textNotDirectory = "a part of the path is not a directory";

std::string str(std::string_view s) {
    return std::string(s);
}
} // namespace

// Stands outside the unnamed namespace because FakeFiles befriends the class of this name in
// nrover::test. It holds the path, not an iterator, so a flush after the file was removed makes
// the file anew.
class FakeOutputFile : public OutputFile {
public:
    FakeOutputFile(FakeFiles& files, std::string name) : files_(files), name_(std::move(name)) {
        ++files_.openFiles_;
    }
    // Closing here flushes what is still pending and keeps the count of open files right when a
    // caller just drops the writer.
    ~FakeOutputFile() override { close(); }
    void write(std::string_view bytes) override {
        if (!open_) throw ProgramError(errBadFileMode, siteFileWrite, name_ + ": file not open");
        pending_ += bytes;
        // Without buffering, each write reaches the map at once; with it, size() and readAll()
        // miss the bytes until flush() or close().
        if (!files_.bufferWrites_) flush();
    }
    void flush() override {
        if (pending_.empty()) return;
        files_.touch(name_);
        files_.files_[name_] += pending_;
        pending_.clear();
    }
    void close() override {
        // A second close, such as the destructor's after an explicit one, must not lower the count
        // again.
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

std::string FakeFiles::join(std::string_view dir, std::string_view last) {
    if (dir.empty()) return str(last);
    if (dir.back() == '/') return str(dir) + str(last);
    return str(dir) + "/" + str(last);
}

std::set<std::string> FakeFiles::entries() const {
    std::set<std::string> all(dirs_.begin(), dirs_.end());
    all.insert(links_.begin(), links_.end());
    for (const auto& [name, _] : files_)
        all.insert(name);
    // The directories a name passes through are there too.
    for (std::string name : std::set<std::string>(all)) {
        for (std::string_view dir = directoryPart(name); !dir.empty() && dir != "/";
             dir = directoryPart(dir))
            all.insert(str(dir));
    }
    return all;
}

bool FakeFiles::isDirectory(const std::string& path) const {
    if (path.empty()) return false;
    if (dirs_.count(path)) return true;
    // The slash keeps "a" from counting as a directory merely because "ab/c" exists.
    const std::string prefix = path + "/";
    auto under = [&](const std::string& name) { return name.rfind(prefix, 0) == 0; };
    return std::any_of(files_.begin(), files_.end(),
                       [&](const auto& f) { return under(f.first); }) ||
           std::any_of(dirs_.begin(), dirs_.end(), under) ||
           std::any_of(links_.begin(), links_.end(), under);
}

// As the real service does: the name as given when it is there, else each
// part of the path matched without regard to case in the directory it is in,
// else the name as given.
std::string FakeFiles::resolvePath(std::string_view name, const std::set<std::string>& known) {
    if (name.empty() || name == "/") return str(name);
    if (known.count(str(name))) return str(name);
    std::string_view dirPart = directoryPart(name);
    std::string_view last = lastPart(name);
    std::string dir = dirPart.empty() ? std::string() : resolvePath(dirPart, known);
    // A pattern must stay a pattern here; matching it would turn it into the name of some entry.
    if (last.empty() || last == "." || last == ".." || hasWildcards(last)) return join(dir, last);
    // The set is sorted, so the first match is the lowest in byte order: "Readme" gives "README"
    // when both "README" and "readme" exist.
    for (const std::string& entry : known) {
        if (directoryPart(entry) == dir && nameMatches(lastPart(entry), last)) return entry;
    }
    return join(dir, last);
}

std::map<std::string, std::string>::iterator FakeFiles::findFile(std::string_view name) {
    // A pattern names no single file, so callers get end() and treat it as not found.
    if (hasWildcards(lastPart(name))) return files_.end();
    return files_.find(resolve(name));
}

// Only files count: directories and links give false. A pattern may stand in the last part alone,
// and it passes over names that begin with a dot.
bool FakeFiles::exists(std::string_view pattern) {
    std::string_view last = lastPart(pattern);
    if (last.empty()) return false;
    if (!hasWildcards(last)) return findFile(pattern) != files_.end();
    const std::string dir = resolve(directoryPart(pattern));
    for (const auto& [name, _] : files_) {
        std::string_view entry = lastPart(name);
        if (entry.empty() || entry[0] == '.') continue;
        if (directoryPart(name) == dir && nameMatches(entry, last)) return true;
    }
    return false;
}

std::string FakeFiles::resolve(std::string_view name) {
    // The set of names is built afresh on each call, so the answer fits the files as they are now.
    return resolvePath(name, entries());
}

std::optional<std::uint64_t> FakeFiles::size(std::string_view name) {
    auto it = findFile(name);
    if (it == files_.end()) return std::nullopt;
    return it->second.size();
}

std::optional<FileStamp> FakeFiles::stamp(std::string_view name) {
    auto it = findFile(name);
    if (it == files_.end()) return std::nullopt;
    // Each change takes a new count, so rewriting a file with content of the same length still
    // alters its stamp.
    return FileStamp{it->second.size(), modified_[it->first]};
}

std::optional<FolderEntry::Kind> FakeFiles::kindOf(std::string_view name) {
    if (name.empty() || hasWildcards(lastPart(name))) return std::nullopt;
    const std::string path = resolve(name);
    // Links are asked first, since a link with names under it would also pass as a directory.
    if (links_.count(path)) return FolderEntry::Kind::other;
    if (isDirectory(path)) return FolderEntry::Kind::folder;
    if (files_.count(path)) return FolderEntry::Kind::regularFile;
    return std::nullopt;
}

std::string FakeFiles::content(std::string_view name) const {
    // The casts are needed because size() and findFile() are not const; neither changes the fake.
    return const_cast<FakeFiles*>(this)->size(name)
               ? const_cast<FakeFiles*>(this)->findFile(name)->second
               : std::string();
}

std::string FakeFiles::readAll(std::string_view name) {
    const std::string path = resolve(name);
    // Comes before the search, which would report a directory as a missing file.
    if (isDirectory(path))
        throw ProgramError(errPathAccess, siteFileRead, path + ": " + textIsDirectory);
    auto it = files_.find(path);
    if (it == files_.end() || hasWildcards(lastPart(name)))
        throw ProgramError(errFileNotFound, siteFileRead, path + ": " + textNotFound);
    // A file of exactly maxReadSize bytes is still read.
    if (it->second.size() > maxReadSize)
        throw ProgramError(errPathAccess, siteFileRead, path + ": " + tooLargeText);
    return it->second;
}

// Where a new file of the name would go must be a directory.
void FakeFiles::checkPlace(const std::string& target, ErrorSite site) const {
    const std::string dir = str(directoryPart(target));
    if (dir.empty() || isDirectory(dir)) return;
    if (files_.count(dir))
        throw ProgramError(errPathAccess, site, target + ": " + textNotDirectory);
    throw ProgramError(errFileNotFound, site, target + ": " + textNotFound);
}

std::unique_ptr<OutputFile> FakeFiles::openFor(std::string_view name, bool append) {
    const ErrorSite site = append ? siteFileOpenAppend : siteFileOpenOutput;
    std::string target = resolve(name);
    if (isDirectory(target))
        throw ProgramError(errPathAccess, site, target + ": cannot be written");
    checkPlace(target, site);
    // An output file is emptied on opening, before any write, and appending to a missing file
    // creates it empty. Appending to an existing one changes neither content nor stamp until bytes
    // are flushed.
    if (!append || !files_.count(target)) {
        files_[target].clear();
        touch(target);
    }
    return std::make_unique<FakeOutputFile>(*this, target);
}

std::unique_ptr<OutputFile> FakeFiles::openOutput(std::string_view name, NewFileAccess) {
    return openFor(name, false);
}
std::unique_ptr<OutputFile> FakeFiles::openAppend(std::string_view name) {
    return openFor(name, true);
}
std::unique_ptr<OutputFile> FakeFiles::openFresh(std::string_view name) {
    // No links here: a fresh file is an empty one.
    return openFor(name, false);
}

void FakeFiles::replaceAtomically(std::string_view name, std::string_view content, NewFileAccess) {
    std::string target = resolve(name);
    if (isDirectory(target))
        throw ProgramError(errPathAccess, siteFileReplace, target + ": " + textIsDirectory);
    checkPlace(target, siteFileReplace);
    files_[target] = str(content);
    touch(target);
}

void FakeFiles::remove(std::string_view name) {
    const std::string path = resolve(name);
    if (isDirectory(path))
        throw ProgramError(errPathAccess, siteFileDelete, path + ": " + textIsDirectory);
    auto it = findFile(name);
    if (it == files_.end())
        throw ProgramError(errFileNotFound, siteFileDelete, path + ": " + textNotFound);
    files_.erase(it);
}

void FakeFiles::rename(std::string_view from, std::string_view to) {
    auto it = findFile(from);
    if (it == files_.end())
        throw ProgramError(errFileNotFound, siteFileRename, resolve(from) + ": " + textNotFound);
    const std::string target = resolve(to);
    // The target is resolved too, so a new name differing only in case, "a.txt" to "A.TXT", finds
    // the old file and is refused.
    if (entries().count(target))
        throw ProgramError(errFileExists, siteFileRename, target + ": file exists");
    checkPlace(target, siteFileRename);
    // Taken out before the erase, which ends the life of the string the iterator points to.
    std::string content = std::move(it->second);
    files_.erase(it);
    files_[target] = std::move(content);
    touch(target);
}

void FakeFiles::copy(std::string_view from, std::string_view to) {
    const std::string source = resolve(from);
    if (isDirectory(source))
        throw ProgramError(errPathAccess, siteFileCopy, source + ": " + textIsDirectory);
    auto it = findFile(from);
    if (it == files_.end())
        throw ProgramError(errFileNotFound, siteFileCopy, source + ": " + textNotFound);
    std::string target = resolve(to);
    // With a directory "Down", copying "x/a.txt" to "down/" resolves to "Down/", loses the slash
    // here, and becomes "Down/a.txt" in the next step. An existing file there is overwritten.
    if (!target.empty() && target.back() == '/') target.pop_back();
    if (isDirectory(target)) target = resolve(join(target, lastPart(source)));
    checkPlace(target, siteFileCopy);
    files_[target] = it->second;
    touch(target);
}

bool FakeFiles::copyToNew(std::string_view from, std::string_view to) {
    const std::string target = resolve(to);
    // A directory of that name also gives false, so copy() never gets to place the file inside it.
    // A missing source still throws.
    if (entries().count(target)) return false;
    copy(from, target);
    return true;
}

void FakeFiles::makeFolder(std::string_view name) {
    const std::string path = resolve(name);
    // Making a folder that exists is no error, but missing parents are not made: checkPlace()
    // throws for them.
    if (isDirectory(path)) return;
    checkPlace(path, siteFolderMake);
    if (files_.count(path) || links_.count(path))
        throw ProgramError(errPathAccess, siteFolderMake, path + ": " + textNotDirectory);
    dirs_.insert(path);
}

// Private folders.

std::string FakeFiles::makePrivateFolder() {
    // Numbers count up and are not reused after a removal: ".nrover-download.1", then
    // ".nrover-download.2".
    std::string name = ".nrover-download." + std::to_string(++foldersMade_);
    dirs_.insert(name);
    return name;
}

std::vector<FolderEntry> FakeFiles::listPrivateFolder(std::string_view folder) {
    if (!dirs_.count(str(folder)))
        throw ProgramError(errPathAccess, sitePrivateFolder, str(folder) + ": no such folder");
    // The map sorts the list by name and holds one kind for each; the later loops overwrite the
    // earlier, so a link wins over a file.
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
    // The new name must be a plain one for the current directory, and the entry a real file;
    // refusals return false rather than throw.
    if (name.empty() || !directoryPart(name).empty() || links_.count(from) || !files_.count(from))
        return false;
    // Compares without regard to case, so "File.zip" cannot be moved out beside an existing
    // "FILE.ZIP".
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
    // The slash keeps the removal of ".nrover-download.1" from taking the contents of
    // ".nrover-download.10". A folder that is not there is passed over quietly.
    const std::string prefix = str(folder) + "/";
    auto inside = [&](const std::string& name) { return name.rfind(prefix, 0) == 0; };
    std::erase_if(files_, [&](const auto& f) { return inside(f.first); });
    std::erase_if(dirs_, inside);
    std::erase_if(links_, inside);
    dirs_.erase(str(folder));
}

} // namespace nrover::test
