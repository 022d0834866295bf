#pragma once
// An in-memory current directory (and any other directories a test names),
// matching names without regard to case like the real file service. Faults
// are set in a FaultyFiles over it (see faulty_files.h), as over the real one.
#include "platform/files.h"
#include "platform/program_error.h"

#include <map>
#include <set>
#include <string>

namespace nrover::test {

class FakeFiles : public Files {
public:
    bool exists(std::string_view pattern) override;
    std::string resolve(std::string_view name) override;
    std::optional<std::uint64_t> size(std::string_view name) override;
    // The modification time is a count of changes made to the fake's files.
    std::optional<FileStamp> stamp(std::string_view name) override;
    std::optional<FolderEntry::Kind> kindOf(std::string_view name) override;
    std::string readAll(std::string_view name) override;
    std::unique_ptr<OutputFile> openOutput(std::string_view name,
                                           NewFileAccess access = NewFileAccess::usual) override;
    std::unique_ptr<OutputFile> openAppend(std::string_view name) override;
    std::unique_ptr<OutputFile> openFresh(std::string_view name) override;
    void replaceAtomically(std::string_view name, std::string_view content,
                           NewFileAccess access = NewFileAccess::usual) override;
    void remove(std::string_view name) override;
    void rename(std::string_view from, std::string_view to) override;
    void copy(std::string_view from, std::string_view to) override;
    bool copyToNew(std::string_view from, std::string_view to) override;
    void makeFolder(std::string_view name) override;

    // Private folders: directories of this fake; a link is an entry of its own.
    std::string makePrivateFolder() override;
    std::vector<FolderEntry> listPrivateFolder(std::string_view folder) override;
    bool moveOutOfFolder(std::string_view folder, std::string_view entry,
                         std::string_view name) override;
    void removePrivateFolder(std::string_view folder) override;
    // A symbolic link (or a file with a second name): listed as "other",
    // never read through.
    void putLink(const std::string& name) { links_.insert(name); }
    bool hasLink(const std::string& name) const { return links_.count(name) != 0; }
    bool hasDirectory(const std::string& name) const { return dirs_.count(name) != 0; }
    const std::set<std::string>& directories() const { return dirs_; }

    // Test side.
    void put(const std::string& name, std::string content) {
        files_[name] = std::move(content);
        touch(name);
    }
    void makeDirectory(const std::string& name) { dirs_.insert(name); }
    bool has(const std::string& exactName) const { return files_.count(exactName) != 0; }
    // Content of the file matching the name without regard to case ("" if none).
    std::string content(std::string_view name) const;
    const std::map<std::string, std::string>& all() const { return files_; }
    int openFiles() const { return openFiles_; }
    // From now on writes wait in the open file until flush or close, as a
    // buffered file's do; content() then shows what is on disk.
    void bufferWrites() { bufferWrites_ = true; }

private:
    friend class FakeOutputFile;
    std::map<std::string, std::string>::iterator findFile(std::string_view name);
    static std::string join(std::string_view dir, std::string_view last);
    // Every name the fake holds: files, directories (also those that names
    // pass through) and links.
    std::set<std::string> entries() const;
    bool isDirectory(const std::string& path) const;
    static std::string resolvePath(std::string_view name, const std::set<std::string>& known);
    void checkPlace(const std::string& target, ErrorSite site) const;
    std::unique_ptr<OutputFile> openFor(std::string_view name, bool append);
    void touch(const std::string& name) { modified_[name] = ++changes_; }

    std::map<std::string, std::string> files_;
    std::set<std::string> dirs_;
    std::set<std::string> links_;
    int foldersMade_ = 0;
    bool bufferWrites_ = false;
    int openFiles_ = 0;
    std::map<std::string, std::int64_t> modified_;
    std::int64_t changes_ = 0;
};

} // namespace nrover::test
