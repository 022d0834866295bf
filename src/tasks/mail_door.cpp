#include "tasks/mail_door.h"

#include "modem/call_timer.h"
#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "platform/shell_word.h"
#include "platform/text.h"
#include "prompts/waits.h"
#include "screen/activity_line.h"
#include "session/run.h"
#include "tasks/download_folder.h"
#include "tasks/transfer.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* replyExtension = ".REP";
constexpr const char* mailExtension = ".QWK";
constexpr const char* packetText = "Packet ";
constexpr const char* keptHereText = " kept here: ";
constexpr const char* copyFailedText = "copy failed";
constexpr const char* copyIncompleteText = "copy incomplete";

void enterDoor(Run& run) {
    BoardRecord& board = *run.board;
    const std::string select = upperCase(board.doorSelect());
    if (select >= "A" && select <= "Z") {
        sendLine(run, "M");
        waitForMenu(run, PromptId::messageMenu);
    } else {
        sendLine(run, "D");
        waitForPrompt(run, PromptId::enterDoor);
    }
    sendLine(run, board.doorSelect());
    board.setDoorTasks(upperCase(board.doorTasks()));
    waitForPrompt(run, PromptId::doorMenu);
}

void sendReplyPacket(Run& run) {
    const std::string name = run.board->packetId() + replyExtension;
    const std::string packet = run.settings.packetDirectory + "/" + name;
    if (!run.platform.files.exists(packet)) return;
    sendLine(run, "UZ");
    const std::string command =
        run.settings.uploadCommand + " " + fileArgument(run.platform.files.resolve(packet));
    transferPause(run, beforeTransferMs);
    const bool sent = runTransfer(run, command);
    reopenPort(run);
    transferPause(run, afterTransferMs);
    if (!sent) transferFailed(run, uploadOfText, name);
}

// The packet goes from the download folder straight into the packet folder.
// Only when no complete copy of it stands there is it kept in the current
// directory, so that no mail is lost.
void fileMailPacket(Run& run, DownloadFolder& folder) {
    Files& files = run.platform.files;
    const std::string packet = run.board->packetId() + mailExtension;
    const std::string arrived = folder.findPacket(packet);
    if (arrived.empty())
        throw ProgramError(errFileNotFound, siteMailPacket, packet + ": no mail packet arrived");
    const std::string source = folder.path(arrived);
    const std::string target = run.settings.packetDirectory + "/" + arrived;
    const char* problem = nullptr;
    try {
        files.copy(source, run.settings.packetDirectory);
        if (files.size(target) != files.size(source)) problem = copyIncompleteText;
    } catch (const ProgramError&) {
        problem = copyFailedText;
    }
    if (!problem) return;
    const std::string kept = folder.keep(arrived);
    if (!kept.empty()) showActivity(run, packetText + kept + keptHereText + problem);
}

void fetchMailPacket(Run& run) {
    sendLine(run, "DZ");
    sendLine(run, "");
    waitForPrompt(run, PromptId::packetConfirm);
    sendLine(run, "Y");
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
    sendLine(run, "Q");
    waitForMenu(run, PromptId::mainMenu);
}

} // namespace nrover
