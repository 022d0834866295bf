/*
 * Types a fixed series of keys down the line for each name on a waiting list and appends a welcome
 * message for that name to a reply file. upgradeRunDue() decides whether there is work;
 * runUserUpgrade() reads note and list whole before it sends a key, and welcomeMessage() builds
 * the text from the note. The list is removed as the last step, so a run broken off by an
 * exception leaves it for the next one.
 */
#include "tasks/upgrade_run.h"

#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "platform/text.h"
#include "session/run.h"
#include "session/value_reader.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* listFile = upgradeListFile;
constexpr const char* noteFile = upgradeNoteFile;
constexpr const char* messageFile = "quillby.REP";
constexpr const char* upgradeBoard = "QUILLBY";
constexpr const char* lineEnd = "\r\n";

std::string separatorLine() {
    return "=" + std::string(71, '-');
}

std::string welcomeMessage(const std::string& name, const std::string& note) {
    std::string text;
    for (const std::string& line :
         {":     To:" + name, std::string(":Confirm:n"), std::string(":Carbons:"),
          std::string(":Subject:Welcome to Quillby"), std::string(":Private:y"), separatorLine()})
        text += line + lineEnd;
    // The note is taken apart so that its lines get the same "\r\n" ending as the header lines.
    ValueReader body(note);
    while (!body.atEnd())
        text += body.readLine() + lineEnd;
    return text + separatorLine() + lineEnd + ">B" + lineEnd;
}
} // namespace

// The board name is upper-cased first, so "Quillby" matches too; upgradeBoard must therefore stay
// in capitals.
bool upgradeRunDue(Run& run) {
    return run.platform.files.exists(listFile) &&
           upperCase(run.currentEntry().boardName) == upgradeBoard;
}

void runUserUpgrade(Run& run) {
    Files& files = run.platform.files;
    // The note is read before anything is appended, so a missing one leaves
    // "quillby.REP" as it was and "upgrade" in place for the next call.
    const std::string note = files.readAll(noteFile);
    const std::string names = files.readAll(listFile);
    auto out = files.openAppend(messageFile);
    sendLine(run, "R");
    sendLine(run, "U");
    ValueReader list(names);
    while (!list.atEnd()) {
        const std::string name = list.readLine();
        for (const std::string& keys :
             {std::string("F"), name, std::string("2"), std::string("10")})
            sendLine(run, keys);
        out->write(welcomeMessage(name, note));
    }
    out->close();
    sendLine(run, "Q");
    sendLine(run, "Q");
    files.remove(listFile);
}

} // namespace nrover
