#pragma once
// The file service on the real file system, relative to the current
// directory. A name is looked up as given first; when that does not exist,
// each part of its path is matched without regard to case against the
// directory it is in, and a name that matches nothing is used as given (so a
// new file gets the name the program asked for). Errors are ProgramErrors
// whose text names the file: "bbsinfo.nr: permission denied".
#include "platform/files.h"

namespace nrover {

class PosixFiles : public Files {
public:
    bool exists(std::string_view pattern) override;
    std::string resolve(std::string_view name) override;
    // The resolved name after the current directory; an absolute name as it is.
    std::string fullPath(std::string_view name) override;
    std::optional<std::uint64_t> size(std::string_view name) override;
    std::optional<FileStamp> stamp(std::string_view name) override;
    std::optional<FolderEntry::Kind> kindOf(std::string_view name) override;

    std::string readAll(std::string_view name) override;
    std::unique_ptr<OutputFile> openOutput(std::string_view name,
                                           NewFileAccess access = NewFileAccess::usual) override;
    std::unique_ptr<OutputFile> openAppend(std::string_view name) override;
    // Unlinks the name, then creates it with O_EXCL and O_NOFOLLOW.
    std::unique_ptr<OutputFile> openFresh(std::string_view name) override;
    // Keeps the old file's mode (and owner, where allowed); a new file gets
    // 0666 less the umask, or 0600 for ownerOnly. A symbolic link is
    // followed: the file it names is replaced, the link stays.
    void replaceAtomically(std::string_view name, std::string_view content,
                           NewFileAccess access = NewFileAccess::usual) override;

    void remove(std::string_view name) override;
    // Fails with 53 when from is missing and 58 when to exists; never overwrites.
    void rename(std::string_view from, std::string_view to) override;
    // The target appears whole or not at all: the copy is written beside it
    // under a temporary name and renamed into place once complete.
    void copy(std::string_view from, std::string_view to) override;
    // Written beside the target under a temporary name, then linked into
    // place, which fails when the name was taken meanwhile.
    bool copyToNew(std::string_view from, std::string_view to) override;
    // Mode 0777 less the umask; a link to a folder counts as one.
    void makeFolder(std::string_view name) override;

    // In posix_private_folder.cpp. Every step works on the folder's
    // descriptor (openat, fstatat, renameat2, unlinkat), never through a link.
    // A failure throws ProgramError 75 (61 for a full disk) naming the folder.
    std::string makePrivateFolder() override;
    std::vector<FolderEntry> listPrivateFolder(std::string_view folder) override;
    bool moveOutOfFolder(std::string_view folder, std::string_view entry,
                         std::string_view name) override;
    void removePrivateFolder(std::string_view folder) override;
};

} // namespace nrover
