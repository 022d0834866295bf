#pragma once
// A file service over another (the real one, or the fake) that makes chosen
// calls fail: the next N of a kind, or those on one file, with the
// ProgramError the test gives. The real backend never sees a call that
// fails here, so nothing of it happens. Counters tell how many calls of each
// kind came and how many were made to fail. Works for root as for anyone,
// unlike a file without permissions.
#include "platform/program_error.h"
#include "support/files_wrapper.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nrover::test {

enum class FileCall {
    read,    // readAll
    open,    // openOutput, openAppend, openFresh
    write,   // write and flush of an open file
    replace, // replaceAtomically
    rename,
    remove,
    copy,   // copy, copyToNew
    folder, // the private-folder calls
    makeFolder,
};
inline constexpr std::size_t fileCallKinds = 9;

class FaultyFiles : public FilesWrapper {
public:
    using FilesWrapper::FilesWrapper;

    // The next `times` calls of the kind fail with the error (times < 0: all
    // from now on). With a name, only calls on that file count, matched as
    // the service matches names (without regard to case); for a write, the
    // name is the file's that was opened.
    void failNext(FileCall kind, int times, const ProgramError& error,
                  const std::string& name = {});
    // Opening the file for output and replacing it fail with 75, as for a
    // file without write permission.
    void refuseWrites(const std::string& name);
    // A read of the file fails with 75, as for one without read permission.
    void refuseReads(const std::string& name);
    // Writes (and replacements) fail with "disk full" once this many more
    // bytes have been written.
    void fillDiskAfter(std::int64_t bytes) { diskRoom_ = bytes; }
    // Takes every fault away; the counters stay.
    void clearFaults() {
        faults_.clear();
        diskRoom_ = -1;
    }
    int calls(FileCall kind) const { return calls_[index(kind)]; }
    int failed(FileCall kind) const { return failed_[index(kind)]; }

    std::string readAll(std::string_view name) override;
    std::unique_ptr<OutputFile> openOutput(std::string_view name,
                                           NewFileAccess access = NewFileAccess::usual) override;
    std::unique_ptr<OutputFile> openFresh(std::string_view name) override;
    std::unique_ptr<OutputFile> openAppend(std::string_view name) override;
    void replaceAtomically(std::string_view name, std::string_view content,
                           NewFileAccess access = NewFileAccess::usual) override;
    void remove(std::string_view name) override;
    void rename(std::string_view from, std::string_view to) override;
    void copy(std::string_view from, std::string_view to) override;
    bool copyToNew(std::string_view from, std::string_view to) override;
    void makeFolder(std::string_view name) override;
    std::string makePrivateFolder() override;
    std::vector<FolderEntry> listPrivateFolder(std::string_view folder) override;
    bool moveOutOfFolder(std::string_view folder, std::string_view entry,
                         std::string_view name) override;
    void removePrivateFolder(std::string_view folder) override;

private:
    friend class FaultyOutputFile;
    struct Fault {
        FileCall kind;
        int left; // < 0: without end
        ProgramError error;
        std::string name;
    };
    static std::size_t index(FileCall kind) { return static_cast<std::size_t>(kind); }
    // Counts the call and throws when a fault takes it.
    void check(FileCall kind, std::string_view name = {});
    std::unique_ptr<OutputFile> wrap(std::unique_ptr<OutputFile> file, std::string_view name);
    // Takes the bytes from the room left on the disk, or throws when they do not fit.
    void useDisk(std::size_t bytes, ErrorSite site, std::string_view name, bool take);

    std::vector<Fault> faults_;
    std::array<int, fileCallKinds> calls_{};
    std::array<int, fileCallKinds> failed_{};
    std::int64_t diskRoom_ = -1; // < 0: no limit
};

} // namespace nrover::test
