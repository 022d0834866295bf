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

namespace nrover {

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
    // the last part of the name. Directories, hidden files (a leading dot) and
    // anything that is not a regular file do not count. Changes nothing.
    virtual bool exists(std::string_view pattern) = 0;
    // The name of the existing file that matches without regard to case, or the
    // name unchanged when none does.
    virtual std::string resolve(std::string_view name) = 0;
    // The size of a file, or nothing when it does not exist.
    virtual std::optional<std::uint64_t> size(std::string_view name) = 0;

    // The whole content of a file.
    virtual std::string readAll(std::string_view name) = 0;
    // Opens for output, replacing an existing file.
    virtual std::unique_ptr<OutputFile> openOutput(std::string_view name) = 0;
    // Creates the file afresh: whatever had its name goes first (a symbolic
    // link itself, never the file it points to), and the new file is made so
    // that it cannot be anything put in its place meanwhile.
    virtual std::unique_ptr<OutputFile> openFresh(std::string_view name) = 0;
    // Opens for appending, creating a missing file.
    virtual std::unique_ptr<OutputFile> openAppend(std::string_view name) = 0;
    // Replaces a file the user keeps so that a crash at any moment leaves
    // either the old or the new content: a temporary file beside it, flushed
    // and renamed over it, with the old file's permissions. On failure the old
    // file is untouched; after a crash at most a hidden temporary file (its
    // name begins with a dot, so exists() passes over it) is left beside it.
    virtual void replaceAtomically(std::string_view name, std::string_view content) = 0;

    virtual void remove(std::string_view name) = 0;
    virtual void rename(std::string_view from, std::string_view to) = 0;
    // Copies a file into a directory (or onto a file name), replacing a file
    // of the same name there.
    virtual void copy(std::string_view from, std::string_view to) = 0;
};

} // namespace nrover
