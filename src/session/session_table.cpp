#include "session/session_table.h"

#include "platform/files.h"
#include "platform/program_error.h"
#include "platform/text.h"
#include "session/value_reader.h"
#include "session/yes_setting.h"

#include <limits>
#include <string>

namespace nrover {

namespace {
constexpr const char* lineEnd = "\r\n";
constexpr const char* initialAttempts = " 0";
constexpr std::size_t attemptWidth = 2;

// True when the names of a session file's content hold this one.
bool lists(std::string_view content, std::string_view name) {
    ValueReader reader(content);
    while (!reader.atEnd())
        if (sameIgnoringCase(reader.readValue(), name)) return true;
    return false;
}

// What "ZOZEDED.SES" holds now; a file that cannot be read holds nothing
// that would keep a name out.
std::string givenUpListed(Files& files) {
    if (!files.exists(givenUpFileName)) return {};
    try {
        return files.readAll(givenUpFileName);
    } catch (const ProgramError&) {
        return {};
    }
}

} // namespace

std::string nextAttemptCount(std::string_view attempts) {
    long n = leadingNumber(attempts);
    if (n < std::numeric_limits<long>::max()) ++n;
    // The decimal text has a blank in place of a plus sign; of it the two
    // rightmost characters are kept, so " 9" is followed by "10" and "99" by "00".
    const unsigned long magnitude =
        n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    const std::string text = (n < 0 ? "-" : " ") + std::to_string(magnitude);
    return text.substr(text.size() - attemptWidth);
}

SessionTable SessionTable::load(Files& files, const std::string& fileName) {
    const std::string content = files.readAll(fileName);
    SessionTable table;
    ValueReader reader(content);
    int read = 0;
    while (!reader.atEnd()) {
        std::string name = reader.readValue();
        if (read < maxEntries) {
            SessionEntry& e = table.entries_[read];
            if (!name.empty()) ++table.numbersToCall_;
            e.boardName = std::move(name);
            e.status = statusPending;
            e.attempts = initialAttempts;
        } else if (!name.empty()) {
            ++table.unusedNames_;
        }
        ++read;
    }
    // Boards given up in an earlier session that fail again are collected anew.
    table.collectingGivenUpAnew_ = upperCase(fileName) == givenUpFileName;
    return table;
}

bool SessionTable::countFailedAttempt(int i, std::string_view status,
                                      const CountSetting& redialLimit, bool permanent) {
    SessionEntry& e = entry(i);
    e.status = status;
    e.attempts = nextAttemptCount(e.attempts);
    if (e.failedAttempts < std::numeric_limits<long>::max()) ++e.failedAttempts;
    if (!permanent && e.failedAttempts < redialLimit.count()) return false;
    e.status = statusDone;
    return true;
}

void SessionTable::appendToGivenUp(Files& files, int i) {
    const std::string& name = entry(i).boardName;
    const std::string line = plainValue(name) + lineEnd;
    if (!lists(givenUpThisRun_, name)) givenUpThisRun_ += line;
    if (lists(givenUpListed(files), name)) return;
    auto out = files.openAppend(givenUpFileName);
    out->write(line);
    out->close();
}

void SessionTable::finishGivenUp(Files& files) const {
    if (!collectingGivenUpAnew_) return;
    // A board the session never came to the end of (an abort, an early end)
    // is still given up: only a call that reached it takes it off the list.
    std::string content = givenUpThisRun_;
    for (int i = 1; i <= numbersToCall_; ++i)
        if (!entry(i).done() && !lists(content, entry(i).boardName))
            content += plainValue(entry(i).boardName) + lineEnd;
    if (!content.empty())
        files.replaceAtomically(givenUpFileName, content);
    else if (files.exists(givenUpFileName))
        files.remove(givenUpFileName);
}

void SessionTable::saveInProgress(Files& files, const std::set<int>& cutEntries) const {
    std::string content;
    for (int i = 1; i <= numbersToCall_; ++i)
        if (!entry(i).done() || cutEntries.contains(i))
            content += plainValue(entry(i).boardName) + lineEnd;
    // Written beside and renamed: an earlier list survives a failure whole.
    files.replaceAtomically(inProgressFileName, content);
}

} // namespace nrover
