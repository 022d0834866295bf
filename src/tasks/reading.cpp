#include "tasks/reading.h"

#include "modem/serial_link.h"
#include "prompts/typing.h"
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
        const std::size_t blank = scan.find(' ', position);
        StepValues values;
        values.command = run.board->bulletinCommand();
        values.request = scan.substr(position, blank - position);
        typeStep(run, Step::bulletin, values);
        position = blank + 1;
        waitForPrompt(run, PromptId::enterBulletin);
        typeStep(run, Step::bulletinLeave);
        waitForMenu(run, PromptId::mainMenu);
    } while (position + 1 < scan.size());
}

void readMessages(Run& run) {
    showActivity(run, readingMessagesText);
    StepValues values;
    values.arguments = run.board->readArguments();
    typeStep(run, Step::read, values);
    waitForMenu(run, PromptId::messageMenu);
}

} // namespace nrover
