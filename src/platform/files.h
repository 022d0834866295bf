#pragma once
// The file service over the current directory. Names are matched without
// regard to letter case ("UPGRADE" finds "upgrade"); a name may carry a
// directory path. Contents are bytes, untouched. Failures throw ProgramError:
// 53 when a file is missing, 58 when a rename target exists, 61 when the disk
// is full, 75 when a path cannot be used (a directory, no permission).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

// An entry of a private folder, as it stands: a link is "other", never what it
// names, and so is a file that has more than one name (a hard link), whose
// content belongs to its other names too.
struct FolderEntry {
    enum class Kind { regularFile, folder, other };
    std::string name;
    Kind kind = Kind::other;
    bool operator==(const FolderEntry&) const = default;
};

// The program's data files are small; one bigger than this is a mistake.
inline constexpr std::uint64_t maxReadSize = 16 * 1024 * 1024;
inline constexpr const char* tooLargeText = "larger than 16 MB";
inline constexpr const char* notRegularText = "not a regular file";

// Who may read a file the program creates. An existing file keeps its own
// mode whatever is asked for.
enum class NewFileAccess {
    usual,     // 0666 less the umask, like any program's files
    ownerOnly, // 0600: it may hold what a board echoed of the login, a password too
};

// What tells one version of a file from another without reading it.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};

// A file open for writing. Writes are buffered; close() (or the destructor)
// flushes. A failed write or close throws ProgramError.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual void flush() = 0;
    virtual void close() = 0;
};

class Files {
public:
    virtual ~Files() = default;

    // True when at least one ordinary file matches; "*" and "?" are wildcards in
    // the last part of the name. Directories and anything that is not a regular
    // file do not count, nor do hidden files (a leading dot) that only a
    // wildcard matches: ".0" asked for by name exists. Changes nothing.
    virtual bool exists(std::string_view pattern) = 0;
    // The name of the existing file that matches without regard to case, or the
    // name unchanged when none does.
    virtual std::string resolve(std::string_view name) = 0;
    // The name as a user finds it: the full path of the file that matches, or
    // where a new one would go. The service's own name for it by default.
    virtual std::string fullPath(std::string_view name) { return resolve(name); }
    // The size of a file, or nothing when it does not exist.
    virtual std::optional<std::uint64_t> size(std::string_view name) = 0;
    // Size and modification time of a regular file, or nothing when there is none.
    virtual std::optional<FileStamp> stamp(std::string_view name) = 0;
    // What has the name as it stands: a link is "other" (even one that points
    // nowhere), never what it names; nothing when the name is free.
    virtual std::optional<FolderEntry::Kind> kindOf(std::string_view name) = 0;

    // The whole content of a regular file of at most maxReadSize bytes. Anything
    // else (a FIFO, a device, a directory, a bigger file) is refused with
    // ProgramError 75 without blocking and without reading it.
    virtual std::string readAll(std::string_view name) = 0;
    // Opens for output, replacing an existing file's content (it keeps its
    // mode); a new file is created with the access asked for.
    virtual std::unique_ptr<OutputFile> openOutput(std::string_view name,
                                                   NewFileAccess access = NewFileAccess::usual) = 0;
    // Creates the file afresh, readable by its owner only (mode 0600):
    // whatever had its name goes first (a symbolic link itself, never the file
    // it points to), and the new file is made so that it cannot be anything
    // put in its place meanwhile.
    virtual std::unique_ptr<OutputFile> openFresh(std::string_view name) = 0;
    // Opens for appending, creating a missing file.
    virtual std::unique_ptr<OutputFile> openAppend(std::string_view name) = 0;
    // Replaces a file the user keeps so that a crash at any moment leaves
    // either the old or the new content: a temporary file beside it, flushed
    // and renamed over it, with the old file's permissions. On failure the old
    // file is untouched; after a crash at most a hidden temporary file (its
    // name begins with a dot, so no wildcard search turns it up) is left
    // beside it. A new file is created with the access asked for.
    virtual void replaceAtomically(std::string_view name, std::string_view content,
                                   NewFileAccess access = NewFileAccess::usual) = 0;

    virtual void remove(std::string_view name) = 0;
    virtual void rename(std::string_view from, std::string_view to) = 0;
    // Copies a file into a directory (or onto a file name), replacing a file
    // of the same name there.
    virtual void copy(std::string_view from, std::string_view to) = 0;
    // Copies a regular file to a name of its own (a file name, not a
    // folder). Never replaces anything: false, and nothing written, when an
    // entry of that name is there in any letter case. The copy appears whole
    // or not at all.
    virtual bool copyToNew(std::string_view from, std::string_view to) = 0;
    // Makes a folder unless there is one of that name already.
    virtual void makeFolder(std::string_view name) = 0;

    // Private folders, for what another program writes (a transfer program
    // receiving from a board) before anything of it is let into the current
    // directory. None of these ever follows a symbolic link.
    //
    // Makes a new, empty folder that only this user can enter (mode 0700),
    // hidden in the current directory, and returns its name.
    virtual std::string makePrivateFolder() = 0;
    // The entries of such a folder, sorted by name.
    virtual std::vector<FolderEntry> listPrivateFolder(std::string_view folder) = 0;
    // Moves the regular file entry of the folder into the current directory
    // as name. Never replaces anything: false, and nothing moved, when an
    // entry of that name exists there in any letter case, or when entry is not
    // a regular file.
    virtual bool moveOutOfFolder(std::string_view folder, std::string_view entry,
                                 std::string_view name) = 0;
    // Removes the folder with everything in it; a link in it is removed, not
    // what it names.
    virtual void removePrivateFolder(std::string_view folder) = 0;
};

} // namespace nrover
