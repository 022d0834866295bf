/*
 * Injects failures into file calls on their way to the service underneath. Each override first
 * passes through check, which counts the call and throws if a stored fault matches; only then does
 * the FilesWrapper version pass it on. Files opened for output come back inside a
 * FaultyOutputFile, so later writes and flushes return to the same fault list, counters and disk
 * room. The FaultyFiles object must therefore outlive the files it opened.
 */
#include "support/faulty_files.h"

#include "platform/name_match.h"

namespace nrover::test {

class FaultyOutputFile : public OutputFile {
public:
    FaultyOutputFile(FaultyFiles& files, std::unique_ptr<OutputFile> file, std::string name)
        : files_(files), file_(std::move(file)), name_(std::move(name)) {}
    void write(std::string_view bytes) override {
        files_.check(FileCall::write, name_);
        // Room is taken before the bytes are passed on, and a write that does not fit throws here,
        // so no part of it reaches the file.
        files_.useDisk(bytes.size(), siteFileWrite, name_, true);
        file_->write(bytes);
    }
    void flush() override {
        // A flush counts as FileCall::write, so one write and one flush make
        // calls(FileCall::write) go up by 2, and a fault set for a single write may be used up by
        // a flush.
        files_.check(FileCall::write, name_);
        file_->flush();
    }
    void close() override { file_->close(); }

private:
    FaultyFiles& files_;
    std::unique_ptr<OutputFile> file_;
    std::string name_;
};

void FaultyFiles::failNext(FileCall kind, int times, const ProgramError& error,
                           const std::string& name) {
    faults_.push_back({kind, times, error, name});
}

// Covers the three open calls and replacement, without end. A file that is already open keeps
// accepting writes, since no FileCall::write fault is added.
void FaultyFiles::refuseWrites(const std::string& name) {
    const std::string text = name + ": cannot be written";
    failNext(FileCall::open, -1, ProgramError(errPathAccess, siteFileOpenOutput, text), name);
    failNext(FileCall::replace, -1, ProgramError(errPathAccess, siteFileReplace, text), name);
}

void FaultyFiles::refuseReads(const std::string& name) {
    failNext(FileCall::read, -1,
             ProgramError(errPathAccess, siteFileRead, name + ": permission denied"), name);
}

// An exact fit passes and a refused size takes nothing. With room for 10 bytes, a write of 6
// leaves 4, a write of 5 then throws, and a write of 4 still succeeds and leaves 0.
void FaultyFiles::useDisk(std::size_t bytes, ErrorSite site, std::string_view name, bool take) {
    if (diskRoom_ < 0) return;
    const auto size = static_cast<std::int64_t>(bytes);
    if (size > diskRoom_) throw ProgramError(errDiskFull, site, std::string(name) + ": disk full");
    if (take) diskRoom_ -= size;
}

void FaultyFiles::check(FileCall kind, std::string_view name) {
    ++calls_[index(kind)];
    // Faults are tried in the order they were added, and the first match throws, so one call uses
    // up at most one of them. Spent faults stay in the list with left at 0 and are skipped.
    for (Fault& fault : faults_) {
        if (fault.kind != kind || fault.left == 0) continue;
        // Both names are resolved by the target before they are compared, so the test and the
        // program may write the same file differently.
        if (!fault.name.empty() &&
            !nameMatches(target().resolve(name), target().resolve(fault.name)))
            continue;
        if (fault.left > 0) --fault.left;
        ++failed_[index(kind)];
        throw fault.error;
    }
}

std::unique_ptr<OutputFile> FaultyFiles::wrap(std::unique_ptr<OutputFile> file,
                                              std::string_view name) {
    return std::make_unique<FaultyOutputFile>(*this, std::move(file), target().resolve(name));
}

std::string FaultyFiles::readAll(std::string_view name) {
    check(FileCall::read, name);
    return FilesWrapper::readAll(name);
}
std::unique_ptr<OutputFile> FaultyFiles::openOutput(std::string_view name, NewFileAccess access) {
    check(FileCall::open, name);
    return wrap(FilesWrapper::openOutput(name, access), name);
}
std::unique_ptr<OutputFile> FaultyFiles::openFresh(std::string_view name) {
    check(FileCall::open, name);
    return wrap(FilesWrapper::openFresh(name), name);
}
std::unique_ptr<OutputFile> FaultyFiles::openAppend(std::string_view name) {
    check(FileCall::open, name);
    return wrap(FilesWrapper::openAppend(name), name);
}
void FaultyFiles::replaceAtomically(std::string_view name, std::string_view content,
                                    NewFileAccess access) {
    check(FileCall::replace, name);
    // The replacement must fit in the room left, but take is false, so the room stays as it was.
    useDisk(content.size(), siteFileReplace, target().resolve(name), false);
    FilesWrapper::replaceAtomically(name, content, access);
}
void FaultyFiles::remove(std::string_view name) {
    check(FileCall::remove, name);
    FilesWrapper::remove(name);
}
void FaultyFiles::rename(std::string_view from, std::string_view to) {
    check(FileCall::rename, from);
    FilesWrapper::rename(from, to);
}
void FaultyFiles::copy(std::string_view from, std::string_view to) {
    check(FileCall::copy, from);
    FilesWrapper::copy(from, to);
}
bool FaultyFiles::copyToNew(std::string_view from, std::string_view to) {
    check(FileCall::copy, from);
    return FilesWrapper::copyToNew(from, to);
}
void FaultyFiles::makeFolder(std::string_view name) {
    check(FileCall::makeFolder, name);
    FilesWrapper::makeFolder(name);
}
std::string FaultyFiles::makePrivateFolder() {
    check(FileCall::folder);
    return FilesWrapper::makePrivateFolder();
}
std::vector<FolderEntry> FaultyFiles::listPrivateFolder(std::string_view folder) {
    check(FileCall::folder, folder);
    return FilesWrapper::listPrivateFolder(folder);
}
bool FaultyFiles::moveOutOfFolder(std::string_view folder, std::string_view entry,
                                  std::string_view name) {
    check(FileCall::folder, folder);
    return FilesWrapper::moveOutOfFolder(folder, entry, name);
}
void FaultyFiles::removePrivateFolder(std::string_view folder) {
    check(FileCall::folder, folder);
    FilesWrapper::removePrivateFolder(folder);
}

} // namespace nrover::test
