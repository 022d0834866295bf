#include "tasks/download_folder.h"

#include "platform/name_match.h"
#include "platform/program_error.h"
#include "screen/activity_line.h"
#include "session/run.h"
#include "tasks/download_filter.h"

namespace nrover {

namespace {
constexpr const char* ignoredText = "Download: ignored unexpected file ";
constexpr const char* downloadText = "Download: ";
constexpr const char* keptAsText = " exists, kept as ";
constexpr const char* notTakenText = " exists, not taken";
} // namespace

DownloadFolder::DownloadFolder(Run& run)
    : run_(run), name_(run.platform.files.makePrivateFolder()) {}

DownloadFolder::~DownloadFolder() {
    try {
        run_.platform.files.removePrivateFolder(name_);
    } catch (const ProgramError&) {
        // A hidden folder left behind holds nothing the program would ever use.
    }
}

void DownloadFolder::ignored(const std::string& entry) {
    showActivity(run_, ignoredText + shownName(entry));
}

std::string DownloadFolder::keep(const std::string& entry) {
    Files& files = run_.platform.files;
    if (files.moveOutOfFolder(name_, entry, entry)) return entry;
    const std::string aside = asideName(entry);
    if (judgeBatchEntry({aside, FolderEntry::Kind::regularFile}, ownFileNames(run_)) ==
            DownloadVerdict::take &&
        files.moveOutOfFolder(name_, entry, aside)) {
        showActivity(run_, downloadText + shownName(entry) + keptAsText + shownName(aside));
        return aside;
    }
    showActivity(run_, downloadText + shownName(entry) + notTakenText);
    return {};
}

std::vector<std::string> DownloadFolder::takeBatch() {
    const std::vector<std::string> own = ownFileNames(run_);
    std::vector<std::string> taken;
    for (const FolderEntry& entry : run_.platform.files.listPrivateFolder(name_)) {
        if (judgeBatchEntry(entry, own) != DownloadVerdict::take) {
            ignored(entry.name);
            continue;
        }
        std::string placed = keep(entry.name);
        if (!placed.empty()) taken.push_back(std::move(placed));
    }
    return taken;
}

std::string DownloadFolder::findPacket(const std::string& packetName) {
    std::string packet;
    for (const FolderEntry& entry : run_.platform.files.listPrivateFolder(name_)) {
        if (packet.empty() && isDoorPacket(entry, packetName))
            packet = entry.name;
        else
            ignored(entry.name);
    }
    return packet;
}

std::string DownloadFolder::findOnePacket(const std::string& pattern) {
    std::vector<std::string> packets;
    for (const FolderEntry& entry : run_.platform.files.listPrivateFolder(name_)) {
        if (entry.kind == FolderEntry::Kind::regularFile && isPlainName(entry.name) &&
            nameMatches(entry.name, pattern))
            packets.push_back(entry.name);
        else
            ignored(entry.name);
    }
    if (packets.size() == 1) return packets.front();
    for (const std::string& packet : packets)
        ignored(packet);
    return {};
}

} // namespace nrover
