/*
 * Carries one call from the login to the log-off as a straight sequence on the shared Run.
 * Commands are typed and then answered by a wait for a menu, so a job starts at the menu the one
 * before it left: the mail door, for example, ends at the main menu, from which the message menu
 * command goes out.
 */
#include "tasks/board_tasks.h"

#include "modem/call_outcome.h"
#include "modem/serial_link.h"
#include "prompts/message_posting.h"
#include "prompts/typing.h"
#include "prompts/waits.h"
#include "session/run.h"
#include "session/yes_setting.h"
#include "tasks/file_jobs.h"
#include "tasks/log_off.h"
#include "tasks/mail_door.h"
#include "tasks/reading.h"
#include "tasks/upgrade_run.h"

namespace nrover {

void runBoardTasks(Run& run) {
    BoardRecord& board = *run.board;
    typeStep(run, Step::login);
    waitForMenu(run, PromptId::mainMenu);
    loginWorked(run);

    typeStep(run, Step::setUp);
    waitForMenu(run, PromptId::mainMenu);

    if (upgradeRunDue(run)) runUserUpgrade(run);
    if (!board.bulletins().empty()) readBulletins(run);
    if (!board.doorTasks().empty()) runMailDoor(run);

    sendLine(run, board.messageMenuCommand());
    waitForMenu(run, PromptId::messageMenu);
    if (!board.messageFile().empty() && run.platform.files.exists(board.messageFile()))
        postMessages(run);
    readMessages(run);

    sendLine(run, board.mainMenuCommand());
    waitForMenu(run, PromptId::mainMenu);
    sendLine(run, board.fileMenuCommand());
    waitForMenu(run, PromptId::fileMenu);
    uploadFiles(run);
    // Slot 1 alone decides whether there is a batch: a name standing only in slot 2 starts none.
    if (!board.download(1).empty()) downloadBatch(run);
    if (isYes(board.newFileSearch())) newFileSearch(run);

    sendLine(run, board.mainMenuCommand());
    waitForMenu(run, PromptId::mainMenu);
    logOff(run);
}

} // namespace nrover
