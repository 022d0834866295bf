/*
 * Holds the refusing half of the file view: each of these methods throws a ProgramError through
 * refuse() without touching the wrapped service, so a loader that tries to write fails visibly and
 * leaves the files alone.
 */
#include "check/read_only_files.h"

#include "platform/program_error.h"

namespace nrover {

namespace {

// Being [[noreturn]] lets the methods below that have a result end without a return statement.
[[noreturn]] void refuse(std::string_view name, ErrorSite site) {
    throw ProgramError(errPathAccess, site, std::string(name) + ": not written by a check");
}

} // namespace

std::unique_ptr<OutputFile> ReadOnlyFiles::openOutput(std::string_view name, NewFileAccess) {
    refuse(name, siteFileOpenOutput);
}

std::unique_ptr<OutputFile> ReadOnlyFiles::openAppend(std::string_view name) {
    refuse(name, siteFileOpenAppend);
}

std::unique_ptr<OutputFile> ReadOnlyFiles::openFresh(std::string_view name) {
    refuse(name, siteFileOpenOutput);
}

void ReadOnlyFiles::replaceAtomically(std::string_view name, std::string_view, NewFileAccess) {
    refuse(name, siteFileReplace);
}

std::string ReadOnlyFiles::makePrivateFolder() {
    refuse("private folder", sitePrivateFolder);
}

void ReadOnlyFiles::copy(std::string_view, std::string_view to) {
    refuse(to, siteFileCopy);
}

bool ReadOnlyFiles::copyToNew(std::string_view, std::string_view to) {
    refuse(to, siteFileCopy);
}

void ReadOnlyFiles::makeFolder(std::string_view name) {
    refuse(name, siteFolderMake);
}

} // namespace nrover
