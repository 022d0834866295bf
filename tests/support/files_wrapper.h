/*
 * Each override makes one call on the target and returns its result unchanged, and the wrapper
 * keeps no state besides the reference. A derived class overrides the calls it wants to change and
 * reaches the plain behaviour through the FilesWrapper version of the method. Calls that the
 * target makes on itself do not come back through the wrapper, so a derived readAll, for instance,
 * does not see reads done inside the target's copy.
 */
#pragma once
// A file service that hands every call on to another one: the base for a
// wrapper that changes a few calls and leaves the rest alone.
#include "platform/files.h"

namespace nrover::test {

class FilesWrapper : public Files {
public:
    // The target is borrowed, not owned: it must outlive the wrapper.
    explicit FilesWrapper(Files& target) : target_(target) {}
    // Lets a caller reach the service underneath directly, past whatever a derived class
    // overrides.
    Files& target() { return target_; }

    bool exists(std::string_view pattern) override { return target_.exists(pattern); }
    std::string resolve(std::string_view name) override { return target_.resolve(name); }
    std::optional<std::uint64_t> size(std::string_view name) override { return target_.size(name); }
    std::optional<FileStamp> stamp(std::string_view name) override { return target_.stamp(name); }
    std::optional<FolderEntry::Kind> kindOf(std::string_view name) override {
        return target_.kindOf(name);
    }
    std::string readAll(std::string_view name) override { return target_.readAll(name); }
    // A default argument is picked by the static type of the object, not by the override that
    // runs, so it is repeated here for callers that hold a FilesWrapper.
    std::unique_ptr<OutputFile> openOutput(std::string_view name,
                                           NewFileAccess access = NewFileAccess::usual) override {
        return target_.openOutput(name, access);
    }
    std::unique_ptr<OutputFile> openFresh(std::string_view name) override {
        return target_.openFresh(name);
    }
    std::unique_ptr<OutputFile> openAppend(std::string_view name) override {
        return target_.openAppend(name);
    }
    void replaceAtomically(std::string_view name, std::string_view content,
                           NewFileAccess access = NewFileAccess::usual) override {
        target_.replaceAtomically(name, content, access);
    }
    void remove(std::string_view name) override { target_.remove(name); }
    void rename(std::string_view from, std::string_view to) override { target_.rename(from, to); }
    void copy(std::string_view from, std::string_view to) override { target_.copy(from, to); }
    bool copyToNew(std::string_view from, std::string_view to) override {
        return target_.copyToNew(from, to);
    }
    void makeFolder(std::string_view name) override { target_.makeFolder(name); }
    std::string makePrivateFolder() override { return target_.makePrivateFolder(); }
    std::vector<FolderEntry> listPrivateFolder(std::string_view folder) override {
        return target_.listPrivateFolder(folder);
    }
    bool moveOutOfFolder(std::string_view folder, std::string_view entry,
                         std::string_view name) override {
        return target_.moveOutOfFolder(folder, entry, name);
    }
    void removePrivateFolder(std::string_view folder) override {
        target_.removePrivateFolder(folder);
    }

private:
    Files& target_;
};

} // namespace nrover::test
