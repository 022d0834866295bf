/*
 * Prepares a Run with default settings, a report and a cleared screen, and lets tests add boards,
 * a session and a dialect to it. The order matters for boards: add them first, then choose the one
 * to call.
 */
#include "support/run_fixture.h"

#include "session/dialect_file.h"

namespace nrover::test {

Settings RunFixture::defaultSettings() {
    Settings s;
    s.userName = "JOHN DOE";
    s.phoneNumber = "555-0000";
    s.birthDate = "071565";
    s.killRepFiles = "N";
    s.redialLimit = "3";
    s.downloadCommand = "rz -b";
    s.uploadCommand = "sz -b";
    s.modemInit = "ATZ";
    s.dialPrefix = "ATDT";
    s.comPort = "1";
    s.extraLogoffCommands = "N";
    s.singleKeyCommands = "N";
    s.packetDirectory = "mail";
    return s;
}

RunFixture::RunFixture() {
    run.settings = defaultSettings();
    // The report takes its file name from the settings, so they must be in place first.
    run.report = SessionReport(fake.files, run.settings.sessionReportFile);
    run.sessionName = "TEST.SES";
    fake.screen.setColors(14, 1);
    fake.screen.clear();
}

BoardRecord& RunFixture::addBoard(const std::string& name, const std::string& phone) {
    BoardRecord record;
    record.field(1) = name;
    record.field(2) = phone;
    record.field(3) = "2400";
    record.field(4) = "SECRET";
    record.field(55) = name.substr(0, 3);
    run.directory.records().push_back(record);
    // Adding a record can move the others in memory, so a board pointer chosen earlier is dropped.
    // The returned reference likewise holds only until the next addBoard.
    run.board = nullptr;
    return run.directory.records().back();
}

void RunFixture::useSession(const std::vector<std::string>& names) {
    std::string content;
    for (const auto& n : names)
        content += n + "\r\n";
    fake.files.put("TEST.SES", content);
    run.table = SessionTable::load(fake.files, "TEST.SES");
}

void RunFixture::speakDialect(const std::string& text) {
    DialectReading r = readDialect("board.dialect", "board", text);
    // On failure this returns at once, leaving the previous dialect in use.
    ASSERT_EQ(r.problems, std::vector<std::string>{});
    dialect = std::move(r.dialect);
    run.dialect = &dialect;
    run.receive.lineBuffer.use(dialect.promptSet());
}

} // namespace nrover::test
