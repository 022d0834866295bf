#include "tasks/mail_door.h"

#include "modem/call_timer.h"
#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "prompts/waits.h"
#include "screen/activity_line.h"
#include "session/run.h"
#include "session/upper_case.h"
#include "tasks/shell_word.h"
#include "tasks/transfer.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* replyExtension = ".REP";
constexpr const char* mailExtension = ".QWK";

void enterDoor(Run& run) {
    BoardRecord& board = *run.board;
    const std::string select = upperCase(board.doorSelect());
    if (select >= "A" && select <= "Z") {
        sendLine(run, "M");
        waitForMenu(run, messageMenu);
    } else {
        sendLine(run, "D");
        waitForPrompt(run, enterDoorPrompt);
    }
    sendLine(run, board.doorSelect());
    board.setDoorTasks(upperCase(board.doorTasks()));
    waitForPrompt(run, doorMenuPrompt);
}

void sendReplyPacket(Run& run) {
    const std::string packet =
        run.settings.packetDirectory + "/" + run.board->packetId() + replyExtension;
    if (!run.platform.files.exists(packet)) return;
    sendLine(run, "UZ");
    const std::string command =
        run.settings.uploadCommand + " " + shellWord(run.platform.files.resolve(packet));
    pauseFor(run, beforeTransferMs);
    runTransfer(run, command);
    reopenPort(run);
    pauseFor(run, afterTransferMs);
}

// The packet leaves the current directory only once a complete copy of it
// stands in the packet folder; a failed copy leaves it where it arrived.
void fileMailPacket(Run& run) {
    Files& files = run.platform.files;
    const std::string packet = run.board->packetId() + mailExtension;
    if (!files.exists(packet))
        throw ProgramError(errFileNotFound, siteMailPacket, packet + ": no mail packet arrived");
    const std::string source = files.resolve(packet);
    const std::string target = run.settings.packetDirectory + "/" + source;
    try {
        files.copy(source, run.settings.packetDirectory);
    } catch (const ProgramError&) {
        showActivity(run, "Packet " + source + " kept here: copy failed");
        return;
    }
    if (files.size(target) != files.size(source)) {
        showActivity(run, "Packet " + source + " kept here: copy incomplete");
        return;
    }
    files.remove(source);
}

void fetchMailPacket(Run& run) {
    sendLine(run, "DZ");
    sendLine(run, "");
    waitForPrompt(run, packetConfirmPrompt);
    sendLine(run, "Y");
    pauseFor(run, beforeTransferMs);
    runTransfer(run, run.settings.downloadCommand);
    reopenPort(run);
    pauseFor(run, afterTransferMs);
    fileMailPacket(run);
}
} // namespace

void runMailDoor(Run& run) {
    enterDoor(run);
    const std::string& tasks = run.board->doorTasks();
    if (tasks.find('U') != std::string::npos) sendReplyPacket(run);
    if (tasks.find('D') != std::string::npos) fetchMailPacket(run);
    sendLine(run, "Q");
    waitForMenu(run, mainMenu);
}

} // namespace nrover
