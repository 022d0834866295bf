#include "tasks/mail_door.h"

#include "modem/call_timer.h"
#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "platform/shell_word.h"
#include "platform/text.h"
#include "prompts/typing.h"
#include "prompts/waits.h"
#include "screen/run_screen.h"
#include "session/run.h"
#include "tasks/download_folder.h"
#include "tasks/transfer.h"

#include <algorithm>
#include <optional>
#include <string>

namespace nrover {

namespace {
constexpr const char* replyExtension = ".REP";
constexpr const char* mailExtension = ".QWK";
constexpr const char* packetText = "Packet ";
constexpr const char* keptHereText = " kept here: ";
constexpr const char* copyFailedText = "copy failed";
constexpr const char* noFreeNameText = "no free name in the packet folder";
constexpr const char* mailPacketText = "Mail packet ";
constexpr const char* receivedText = " received, ";
constexpr const char* keptBesideText = "Mail packet kept beside the unread one as ";
constexpr const char* replyPacketText = "Reply packet ";
constexpr const char* sentText = " sent, ";
constexpr const char* leftInPlaceText = " left in place, to be sent again: ";
constexpr const char* changedText = "it changed during the upload";
// The folder inside the packet folder where sent reply packets are kept.
constexpr const char* sentFolder = "sent";
// Free names tried beside a packet before the program gives up on one.
constexpr int maxNameTries = 1000;

void enterDoor(Run& run) {
    BoardRecord& board = *run.board;
    const std::string select = upperCase(board.doorSelect());
    if (select >= "A" && select <= "Z") {
        typeStep(run, Step::doorByLetter);
        waitForMenu(run, PromptId::messageMenu);
    } else {
        typeStep(run, Step::doorByNumber);
        waitForPrompt(run, PromptId::enterDoor);
    }
    StepValues values;
    values.door = board.doorSelect();
    typeStep(run, Step::doorSelect, values);
    board.setDoorTasks(upperCase(board.doorTasks()));
    waitForPrompt(run, PromptId::doorMenu);
}

// "ID.QWK" for n = 0, "ID-n.QWK" after it; the extension is the name's last
// four characters.
std::string numberedName(const std::string& name, const std::string& tail, int n) {
    const std::size_t stem = name.size() - std::min<std::size_t>(name.size(), 4);
    if (n == 0 && tail.empty()) return name;
    std::string numbered = name.substr(0, stem) + tail;
    if (n > 0) numbered += "-" + std::to_string(n);
    return numbered + name.substr(stem);
}

// "20261226-031207", from the clock's MM-DD-YYYY and HH:MM:SS.
std::string dateAndTime(Clock& clock) {
    const std::string date = clock.date();
    std::string time = clock.timeOfDay();
    std::erase(time, ':');
    return date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) + "-" + time;
}

// Moves the reply packet just sent into sent/ of the packet folder under a
// name of its own, so that it is kept and never sent again. A rename cannot
// lose it; where sent/ is on another file system the packet is copied there
// first and removed only once its copy is whole. On failure it stays where
// it is, and the next call sends it again.
void moveToSent(Run& run, const std::string& packet, const std::string& name,
                const FileStamp& before, const std::string& sentAt) {
    Files& files = run.platform.files;
    const std::string folder = run.settings.packetDirectory + "/" + sentFolder;
    const std::string stamped = "-" + sentAt;
    try {
        if (files.stamp(packet) != before)
            throw ProgramError(errPathAccess, siteMailPacket, packet + ": " + changedText);
        files.makeFolder(folder);
        for (int n = 0; n < maxNameTries; ++n) {
            const std::string target = folder + "/" + numberedName(name, stamped, n);
            try {
                files.rename(packet, target);
                return;
            } catch (const ProgramError& error) {
                if (error.number() == errFileExists) continue;
                if (!files.copyToNew(packet, target)) continue;
                files.remove(packet);
                return;
            }
        }
        throw ProgramError(errFileExists, siteMailPacket, folder + ": " + noFreeNameText);
    } catch (const ProgramError& error) {
        showActivity(run, replyPacketText + name + leftInPlaceText + error.what());
    }
}

void sendReplyPacket(Run& run) {
    Files& files = run.platform.files;
    const std::string name = run.board->packetId() + replyExtension;
    const std::string packet = files.resolve(run.settings.packetDirectory + "/" + name);
    const std::optional<FileStamp> before = files.stamp(packet);
    if (!before) return;
    typeStep(run, Step::doorUpload);
    const std::string command = run.settings.uploadCommand + " " + fileArgument(packet);
    transferPause(run, beforeTransferMs);
    const bool sent = runTransfer(run, command);
    const std::string sentAt = dateAndTime(run.platform.clock);
    reopenPort(run);
    transferPause(run, afterTransferMs);
    if (!sent) {
        transferFailed(run, uploadOfText, name);
        return;
    }
    showActivity(run, replyPacketText + name + sentText + sizeText(before->size));
    run.currentResult().replies = {name, before->size};
    moveToSent(run, packet, name, *before, sentAt);
}

// Copies the packet into the packet folder under the first name nothing
// there has: the board's name for it, else NAME-1.QWK, NAME-2.QWK... An
// unread packet is never replaced. Returns the name given, or "" when every
// name tried was taken.
std::string fileBeside(Files& files, const std::string& source, const std::string& folder,
                       const std::string& name) {
    for (int n = 0; n < maxNameTries; ++n) {
        const std::string filed = numberedName(name, "", n);
        if (files.copyToNew(source, folder + "/" + filed)) return filed;
    }
    return {};
}

// The packet goes from the download folder straight into the packet folder.
// Only when it cannot be filed there is it kept in the current directory, so
// that no mail is lost. A board whose dialect names its packet as it likes
// sends one *.QWK, which is filed as the packet ID's.
void fileMailPacket(Run& run, DownloadFolder& folder) {
    Files& files = run.platform.files;
    const std::string packet = run.board->packetId() + mailExtension;
    const bool anyName = run.dialect->packet == PacketName::any;
    const std::string arrived = anyName ? folder.findOnePacket(std::string("*") + mailExtension)
                                        : folder.findPacket(packet);
    if (arrived.empty())
        throw ProgramError(errFileNotFound, siteMailPacket, packet + ": no mail packet arrived");
    const std::string source = folder.path(arrived);
    const std::string wanted = anyName ? packet : arrived; // the name to file it under
    const std::uint64_t bytes = files.size(source).value_or(0);
    std::string filed;
    const char* problem = nullptr;
    try {
        filed = fileBeside(files, source, run.settings.packetDirectory, wanted);
        if (filed.empty()) problem = noFreeNameText;
    } catch (const ProgramError&) {
        problem = copyFailedText;
    }
    if (problem) {
        const std::string kept = folder.keep(arrived);
        if (!kept.empty()) showActivity(run, packetText + kept + keptHereText + problem);
        return;
    }
    showActivity(run, mailPacketText + arrived + receivedText + sizeText(bytes));
    if (filed != wanted) showActivity(run, keptBesideText + filed);
    run.currentResult().packet = {filed, bytes};
}

void fetchMailPacket(Run& run) {
    typeStep(run, Step::doorDownload);
    waitForPrompt(run, PromptId::packetConfirm);
    typeStep(run, Step::doorConfirm);
    transferPause(run, beforeTransferMs);
    DownloadFolder folder(run);
    const bool received = runTransfer(run, run.settings.downloadCommand, folder.name());
    reopenPort(run);
    transferPause(run, afterTransferMs);
    if (received)
        fileMailPacket(run, folder);
    else
        transferFailed(run, downloadOfText, run.board->packetId() + mailExtension);
}
} // namespace

void runMailDoor(Run& run) {
    enterDoor(run);
    const std::string& tasks = run.board->doorTasks();
    if (tasks.find('U') != std::string::npos) sendReplyPacket(run);
    if (tasks.find('D') != std::string::npos) fetchMailPacket(run);
    typeStep(run, Step::doorLeave);
    waitForMenu(run, PromptId::mainMenu);
}

} // namespace nrover
