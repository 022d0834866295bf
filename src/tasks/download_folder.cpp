/*
 * Owns the private folder of one transfer and moves the wanted files out of it. The constructor
 * makes the folder, the transfer command fills it, then takeBatch or one of the packet searches
 * goes through the entries, and the destructor removes what is left. Files must therefore be moved
 * or copied out while the object lives. Names are judged by the download filter, and shown through
 * shownName because the board chose them.
 */
#include "tasks/download_folder.h"

#include "platform/name_match.h"
#include "platform/program_error.h"
#include "prompts/receive_step.h"
#include "screen/run_screen.h"
#include "session/run.h"
#include "tasks/download_filter.h"

namespace nrover {

namespace {
constexpr const char* ignoredText = "Download: ignored unexpected file ";
constexpr const char* downloadText = "Download: ";
constexpr const char* keptAsText = " exists, kept as ";
constexpr const char* notTakenText = " exists, not taken";
constexpr const char* namedLikeOwnText = " is named like a file of the program's, kept as ";
constexpr const char* notRemovedText = "Download folder not removed: ";
// Entries gone through between two looks at the keys and the signals.
constexpr std::size_t entriesPerLook = 64;

// Esc, "-" and a termination request end the call here as anywhere; the line
// is left alone, its text is for the wait that follows.
void serveControls(Run& run) {
    endCallIfStopped(run);
    // Keys are taken until none is waiting; endCallForKey decides for each whether the call ends.
    for (std::string key = run.platform.keyboard.poll(); !key.empty();
         key = run.platform.keyboard.poll())
        endCallForKey(run, key);
}
} // namespace

// If the folder cannot be made, the exception leaves the constructor and the destructor never
// runs, so there is no removal of a folder that does not exist.
DownloadFolder::DownloadFolder(Run& run)
    : run_(run), name_(run.platform.files.makePrivateFolder()) {}

// An exception leaving a destructor ends the program, and this one may run while CallEnded is
// already unwinding. So a failed removal becomes a message, and a message that fails in turn is
// dropped.
DownloadFolder::~DownloadFolder() {
    try {
        run_.platform.files.removePrivateFolder(name_);
    } catch (const ProgramError& error) {
        // Nothing in it is ever used again, but the user should know it is there.
        try {
            showActivity(run_, notRemovedText + shownName(error.what()));
        } catch (...) {}
    }
}

void DownloadFolder::ignored(const std::string& entry) {
    showActivity(run_, ignoredText + shownName(entry));
}

// The entry's own name is not held against the own files here: a mail packet matches "*.QWK" among
// them, yet may be placed under that name if it is free.
std::string DownloadFolder::keep(const std::string& entry) {
    return keep(entry, ownFileNames(run_), false);
}

// Tries the entry's own name unless aside is set, then the aside name, and gives "" when neither
// works. With "A.ZIP" present the file becomes "A.ZIP.new"; with both present it stays in the
// folder and is removed with it.
std::string DownloadFolder::keep(const std::string& entry, const std::vector<std::string>& own,
                                 bool aside) {
    Files& files = run_.platform.files;
    if (!aside && files.moveOutOfFolder(name_, entry, entry)) return entry;
    const std::string asideAs = asideName(entry);
    // The aside name is judged afresh, since it may be an own file too, as when a record's upload
    // slot names "A.ZIP.new". The kind is filled in only to get past that test; the entry's real
    // kind was judged before.
    if (judgeBatchEntry({asideAs, FolderEntry::Kind::regularFile}, own) == DownloadVerdict::take &&
        files.moveOutOfFolder(name_, entry, asideAs)) {
        showActivity(run_, downloadText + shownName(entry) +
                               (aside ? namedLikeOwnText : keptAsText) + shownName(asideAs));
        return asideAs;
    }
    showActivity(run_, downloadText + shownName(entry) + notTakenText);
    return {};
}

void DownloadFolder::forEachEntry(const std::function<void(const FolderEntry&)>& visit) {
    std::size_t seen = 0;
    for (const FolderEntry& entry : run_.platform.files.listPrivateFolder(name_)) {
        // The first look comes at the 64th entry, before it is visited. If it ends the call, the
        // exception leaves the loop and the remaining entries are not visited.
        if (++seen % entriesPerLook == 0) serveControls(run_);
        visit(entry);
    }
}

void DownloadFolder::takeBatch(const std::vector<std::string>& requested,
                               const std::function<void(const TakenFile&)>& taken) {
    const std::vector<std::string> own = ownFileNames(run_);
    forEachEntry([&](const FolderEntry& entry) {
        const DownloadVerdict verdict =
            judgeBatchEntry(entry, own, isRequested(entry.name, requested));
        if (verdict != DownloadVerdict::take && verdict != DownloadVerdict::takeAside) {
            ignored(entry.name);
            return;
        }
        std::string placed = keep(entry.name, own, verdict == DownloadVerdict::takeAside);
        // keep has already shown why the file was not placed, so nothing is added here.
        if (placed.empty()) return;
        // The size is read under the new name, as the entry has left the folder by now; an unknown
        // size counts as 0.
        const std::uint64_t bytes = run_.platform.files.size(placed).value_or(0);
        taken({entry.name, std::move(placed), bytes});
    });
}

// The first match in listing order wins; a second one in another case is shown as ignored like the
// rest.
std::string DownloadFolder::findPacket(const std::string& packetName) {
    std::string packet;
    forEachEntry([&](const FolderEntry& entry) {
        if (packet.empty() && isDoorPacket(entry, packetName))
            packet = entry.name;
        else
            ignored(entry.name);
    });
    return packet;
}

// Matches are held back until the listing is through, because only their number decides: with two
// packets nothing tells which is meant, so both are shown as ignored and "" is returned.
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
