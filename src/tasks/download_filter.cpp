/*
 * Decides by name and kind which entries of a download folder may be placed in the current
 * directory. ownFileNames gathers the names to protect, judgeBatchEntry weighs an entry against
 * them, and isDoorPacket makes the narrower choice for the mail door. Nothing here touches a file;
 * DownloadFolder acts on the answers.
 */
#include "tasks/download_filter.h"

#include "platform/name_match.h"
#include "session/bbs_directory.h"
#include "session/capture_log.h"
#include "session/run.h"
#include "session/settings.h"
#include "tasks/upgrade_run.h"

#include <algorithm>

namespace nrover {

namespace {

constexpr const char* sessionFiles = "*.SES";
constexpr const char* mailPackets = "*.QWK";
constexpr const char* replyPackets = "*.REP";
constexpr const char* generationSuffix = ".?";
constexpr const char* asideSuffix = ".new";
constexpr std::size_t shownLength = 64;
constexpr const char* cutMark = "...";

// The cast matters where char is signed: a byte such as 0xE9 would be negative there, and so count
// as below 0x20.
bool isControl(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// A file named in the settings or a record, as it stands in the current
// directory; one in another folder cannot be reached by a plain name.
void addHere(std::vector<std::string>& names, std::string_view name) {
    // Repeated prefixes go too, so "././NEWS.TXT" is listed as "NEWS.TXT", the form in which a
    // folder entry would carry it.
    while (name.substr(0, 2) == "./")
        name.remove_prefix(2);
    if (!name.empty() && directoryPart(name).empty()) names.emplace_back(name);
}

} // namespace

std::vector<std::string> ownFileNames(const Run& run) {
    std::vector<std::string> names{settingsFileName, directoryFileName, captureFileName,
                                   sessionFiles,     mailPackets,       replyPackets,
                                   upgradeListFile,  upgradeNoteFile};
    addHere(names, run.settings.sessionReportFile);
    // The capture logs of a session on several lines.
    if (run.session().lineCount > 1) {
        names.push_back(std::string(captureFileName) + "?");
        names.push_back(std::string(captureFileName) + "??");
    }
    // Every record counts, not just the board being called, so one board cannot send a file under
    // the name of another's message or upload file.
    for (const BoardRecord& record : run.directory.records()) {
        names.push_back(record.packetId() + generationSuffix);
        addHere(names, record.messageFile());
        for (int n = 1; n <= uploadSlotCount; ++n)
            addHere(names, record.upload(n).file);
    }
    return names;
}

// The empty test must stay first, since front() on an empty view is undefined.
bool isPlainName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    if (name.find('/') != std::string_view::npos || hasWildcards(name)) return false;
    return std::none_of(name.begin(), name.end(), isControl);
}

// Name and kind are judged before the own files, so being requested changes only the last answer:
// a requested link is still notRegular, while a requested "X.QWK" is takeAside instead of ownFile.
DownloadVerdict judgeBatchEntry(const FolderEntry& entry, const std::vector<std::string>& own,
                                bool requested) {
    if (!isPlainName(entry.name)) return DownloadVerdict::notPlain;
    if (entry.kind != FolderEntry::Kind::regularFile) return DownloadVerdict::notRegular;
    for (const std::string& pattern : own)
        if (nameMatches(entry.name, pattern))
            return requested ? DownloadVerdict::takeAside : DownloadVerdict::ownFile;
    return DownloadVerdict::take;
}

bool isRequested(std::string_view entry, const std::vector<std::string>& requested) {
    return std::any_of(requested.begin(), requested.end(),
                       [&](const std::string& name) { return nameMatches(entry, name); });
}

// A packet name with wildcards is refused, because nameMatches would take it as a pattern and let
// other files pass as the packet.
bool isDoorPacket(const FolderEntry& entry, std::string_view packetName) {
    return entry.kind == FolderEntry::Kind::regularFile && isPlainName(entry.name) &&
           !hasWildcards(packetName) && nameMatches(entry.name, packetName);
}

std::string asideName(std::string_view name) {
    return std::string(name) + asideSuffix;
}

// The cut comes before the replacement, which is one for one: a name of 70 bytes shows as its
// first 64 and "...", 67 in all.
std::string shownName(std::string_view name) {
    std::string shown;
    for (char c : name.substr(0, shownLength))
        shown += isControl(c) ? '?' : c;
    if (name.size() > shownLength) shown += cutMark;
    return shown;
}

} // namespace nrover
