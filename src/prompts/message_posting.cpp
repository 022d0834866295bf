/*
 * Types a message file into the board's editor, message by message. The whole file is read first,
 * so one that is too long fails before anything is typed. A line starting with ">" saves the
 * message, names its folder and returns to the menu, where the next message starts if lines
 * remain. An exception on the way leaves the file in place.
 */
#include "prompts/message_posting.h"

#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "prompts/receive_step.h"
#include "prompts/typing.h"
#include "prompts/waits.h"
#include "screen/run_screen.h"
#include "session/run.h"
#include "session/value_reader.h"
#include "session/yes_setting.h"

#include <string>
#include <vector>

namespace nrover {

namespace {
constexpr const char* sendingMessagesText = "Sending messages";
constexpr std::size_t headerLabelLength = 9;

std::vector<std::string> readMessageFile(Run& run, const std::string& name) {
    const std::string content = run.platform.files.readAll(name);
    ValueReader reader(content);
    std::vector<std::string> lines;
    while (!reader.atEnd()) {
        // Tested before adding: 1000 lines pass, the 1001st throws.
        if (lines.size() == maxMessageLines)
            throw ProgramError(errIllegalFunction, siteMessageFile,
                               name + ": more than 1000 lines");
        lines.push_back(reader.readLine());
    }
    return lines;
}

// Sets yesPending so that "Y" follows the message's first line, once.
void startMessage(Run& run, bool& yesPending) {
    typeStep(run, Step::postStart);
    yesPending = true;
}

// What the board shows while the messages are typed stays out of the capture
// log. Capture is on again however posting ends: a call that ends here keeps
// its log, the one place that shows what went wrong.
class CaptureOffWhilePosting {
public:
    explicit CaptureOffWhilePosting(Run& run) : run_(run) { run_.captureOn = false; }
    // Switches capture on whatever it was before.
    ~CaptureOffWhilePosting() { run_.captureOn = true; }
    CaptureOffWhilePosting(const CaptureOffWhilePosting&) = delete;
    CaptureOffWhilePosting& operator=(const CaptureOffWhilePosting&) = delete;

private:
    Run& run_;
};
} // namespace

void postMessages(Run& run) {
    showActivity(run, sendingMessagesText);
    const CaptureOffWhilePosting captureOff(run);
    const std::string fileName = run.board->messageFile();
    std::vector<std::string> lines = readMessageFile(run, fileName);
    bool yesPending = false;
    startMessage(run, yesPending);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string line = lines[k];
        // Cuts nine characters, colon included: ":ABCDEFGHtext" becomes "text", and nine or fewer
        // leave an empty line.
        if (!line.empty() && line[0] == ':')
            line = line.size() > headerLabelLength ? line.substr(headerLabelLength) : "";
        const bool marker = !line.empty() && line[0] == '>';
        const bool separator = !line.empty() && line[0] == '=';
        if (!marker && !separator) sendLine(run, line == "." ? " " : line);
        if (yesPending) {
            yesPending = false;
            sendLine(run, "Y");
        }
        if (marker) {
            typeStep(run, Step::postSave);
            waitForPrompt(run, PromptId::saveFolder);
            // The marker's last character picks the folder: ">A" sends "A".
            sendLine(run, line.substr(line.size() - 1));
            ++run.counters.messagesSent;
            receiveStep(run);
            waitForMenu(run, PromptId::messageMenu);
            if (k + 1 < lines.size()) startMessage(run, yesPending);
        }
        lines[k].clear();
    }
    if (run.settings.killRepFiles.on()) {
        run.platform.files.remove(fileName);
        // Forgotten as well, so the board does not name a file that is gone.
        run.board->setMessageFile("");
    }
}

} // namespace nrover
