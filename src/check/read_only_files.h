#pragma once
// A view of a file service that reads through and changes nothing, so that a
// check can load the files with the very loaders a run uses (loading the
// session "ZOZEDED.SES" deletes it in a run) and leave the directory as it was.
#include "platform/files.h"

namespace nrover {

class ReadOnlyFiles : public Files {
public:
    explicit ReadOnlyFiles(Files& inner) : inner_(inner) {}

    bool exists(std::string_view pattern) override { return inner_.exists(pattern); }
    std::string resolve(std::string_view name) override { return inner_.resolve(name); }
    std::optional<std::uint64_t> size(std::string_view name) override { return inner_.size(name); }
    std::string readAll(std::string_view name) override { return inner_.readAll(name); }
    std::optional<FileStamp> stamp(std::string_view name) override { return inner_.stamp(name); }
    std::optional<FolderEntry::Kind> kindOf(std::string_view name) override {
        return inner_.kindOf(name);
    }

    // Writing is refused; deleting and renaming are passed over.
    std::unique_ptr<OutputFile> openOutput(std::string_view name,
                                           NewFileAccess access = NewFileAccess::usual) override;
    std::unique_ptr<OutputFile> openAppend(std::string_view name) override;
    std::unique_ptr<OutputFile> openFresh(std::string_view name) override;
    void replaceAtomically(std::string_view name, std::string_view content,
                           NewFileAccess access = NewFileAccess::usual) override;
    void remove(std::string_view) override {}
    void rename(std::string_view, std::string_view) override {}
    void copy(std::string_view from, std::string_view to) override;
    bool copyToNew(std::string_view from, std::string_view to) override;
    void makeFolder(std::string_view name) override;
    // A check runs no transfer: no private folder is ever made.
    std::string makePrivateFolder() override;
    std::vector<FolderEntry> listPrivateFolder(std::string_view folder) override {
        return inner_.listPrivateFolder(folder);
    }
    bool moveOutOfFolder(std::string_view, std::string_view, std::string_view) override {
        return false;
    }
    void removePrivateFolder(std::string_view) override {}

private:
    Files& inner_;
};

} // namespace nrover
