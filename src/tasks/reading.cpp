#include "tasks/reading.h"

#include "modem/serial_link.h"
#include "prompts/waits.h"
#include "screen/run_screen.h"
#include "session/run.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* readingBulletinsText = "Reading bulletins";
constexpr const char* readingMessagesText = "Reading messages";
} // namespace

void readBulletins(Run& run) {
    showActivity(run, readingBulletinsText);
    // With a blank appended every request ends at a blank, the last one at
    // the appended blank. The job goes on while more than that one is left:
    // each blank beyond it is an empty request of its own.
    const std::string scan = run.board->bulletins() + " ";
    std::size_t position = 0;
    do {
        sendLine(run, run.board->bulletinCommand());
        sendRaw(run, " ");
        const std::size_t blank = scan.find(' ', position);
        sendLine(run, scan.substr(position, blank - position));
        position = blank + 1;
        waitForPrompt(run, PromptId::enterBulletin);
        sendLine(run, "");
        waitForMenu(run, PromptId::mainMenu);
    } while (position + 1 < scan.size());
}

void readMessages(Run& run) {
    showActivity(run, readingMessagesText);
    sendLine(run, "R");
    sendLine(run, run.board->readArguments());
    sendLine(run, "");
    waitForMenu(run, PromptId::messageMenu);
}

} // namespace nrover
