/*
 * Builds the files and simulated boards for a mail session, runs it, and reads the results back
 * from the fake disk. Tests fill boards and records through addSimBoard, adjust them, and then
 * call runMail, which writes the settings, directory and session files before it connects the
 * modem and starts the session. The remaining methods look at the report and the mail folders
 * afterwards.
 */
#include "support/mail_run_fixture.h"

#include "driver/call_entry.h"
#include "driver/driver.h"

#include <algorithm>

namespace nrover::test {

std::string settingsFile(const Settings& s) {
    std::string out;
    // The order of this list is the file format: the values carry no names, so moving one shifts
    // the meaning of the lines after it.
    for (const std::string* v :
         {&s.userName, &s.phoneNumber, &s.birthDate, &s.killRepFiles.text(), &s.redialLimit.text(),
          &s.downloadCommand, &s.uploadCommand, &s.modemInit, &s.dialPrefix, &s.reserved10,
          &s.reserved11, &s.sessionReportFile, &s.comPort, &s.extraLogoffCommands.text(),
          &s.singleKeyCommands.text(), &s.packetDirectory})
        out += "\"" + *v + "\"\r\n";
    return out;
}

sim::BoardConfig& MailRunFixture::addSimBoard(const std::string& name, const std::string& phone) {
    sim::BoardConfig board;
    board.name = name;
    board.phone = phone;
    // Copied now, so a test that wants another user name must change the settings before it adds
    // the board.
    board.userName = run.settings.userName;
    board.password = "SECRET";
    board.doorNumber = "7";
    board.packetId = upperCase(name.substr(0, 3));
    boards.push_back(board);

    BoardRecord r;
    r.field(1) = name;
    r.field(2) = phone;
    r.field(3) = "2400";
    r.field(4) = "SECRET";
    r.field(50) = board.bulletinCommand;
    r.field(51) = board.fileMenuCommand;
    r.field(52) = board.messageMenuCommand;
    r.field(53) = board.mainMenuCommand;
    r.field(54) = "7";
    r.field(55) = board.packetId;
    records.push_back(r);
    // The reference points into a vector, so it holds only until the next board is added. Changes
    // made through it do not reach the directory record, which was filled in above.
    return boards.back();
}

// Finds a record by its exact name so that a test can edit it before runMail copies the records
// into the directory file. An unknown name throws.
BoardRecord& MailRunFixture::record(const std::string& name) {
    for (auto& r : records)
        if (r.name() == name) return r;
    throw std::invalid_argument("no record " + name);
}

int MailRunFixture::runMail(const std::vector<std::string>& session) {
    // Fixed here, over any value the test set, because reportActivities reads the report under
    // this name.
    run.settings.sessionReportFile = "REPORT.TXT";
    fake.files.put("nrover.cfg", settingsFile(run.settings));
    BbsDirectory dir;
    dir.records() = records;
    directoryWritten = dir.serialize();
    fake.files.put("bbsinfo.nr", directoryWritten);
    std::string sessionFile;
    for (const auto& name : session)
        sessionFile += name + "\r\n";
    fake.files.put("TEST.SES", sessionFile);
    // The modem comes first because the line keeps a reference to it.
    modem = std::make_unique<sim::SimModem>(boards);
    line = std::make_unique<SimLine>(fake, *modem);
    lineReady();
    fake.clock.limitMs = 24LL * 3600 * 1000;
    return runSession(run, "test.ses", callEntry, lineSupply);
}

std::vector<std::string> MailRunFixture::reportActivities() const {
    std::vector<std::string> lines;
    const std::string text = fake.files.content("REPORT.TXT");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        // The mark may stand several times before a line, so it is removed until none is left; 9
        // is its length.
        while (line.rfind("*RECYCLE:", 0) == 0)
            line.erase(0, 9);
        // Takes lines with a blank at index 0 and a colon at index 3, and keeps the text from
        // index 11: " 09:15:30  CALL" gives "CALL". A line of 11 characters or fewer is passed
        // over.
        if (line.size() > 11 && line[0] == ' ' && line[3] == ':') lines.push_back(line.substr(11));
    }
    return lines;
}

bool MailRunFixture::reported(const std::string& activity) const {
    const std::vector<std::string> lines = reportActivities();
    return std::find(lines.begin(), lines.end(), activity) != lines.end();
}

std::vector<std::string> MailRunFixture::filesIn(const std::string& folder) const {
    std::vector<std::string> names;
    const std::string prefix = folder == "." ? "" : folder + "/";
    // For "mail/sent" the prefix is "mail/sent/", so "mail/sent/A.REP" gives "A.REP", while
    // "mail/sent/old/B.REP" is left out for its further slash.
    for (const auto& [name, _] : fake.files.all())
        if (name.rfind(prefix, 0) == 0 && name.find('/', prefix.size()) == std::string::npos)
            names.push_back(name.substr(prefix.size()));
    return names;
}

std::string MailRunFixture::replyPacketKept() const {
    const std::vector<std::string> sent = filesIn("mail/sent");
    const bool inPlace = fake.files.has("mail/ALP.REP");
    // The two sides are equal when the packet is in both places or in neither. The second test
    // rejects more than one file in mail/sent.
    if (inPlace == !sent.empty() || sent.size() > 1) return {};
    return fake.files.content(inPlace ? "mail/ALP.REP" : "mail/sent/" + sent.front());
}

} // namespace nrover::test
