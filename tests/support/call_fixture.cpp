/*
 * Prepares a Run with one board, Alpha, and reads its session report back from the fake files as
 * lines.
 */
#include "support/call_fixture.h"

#include "driver/call_entry.h"
#include "driver/driver.h"

namespace nrover::test {

void CallFixture::SetUp() {
    run.settings.sessionReportFile = "REPORT.TXT";
    // Takes the file name from the settings, so that must be set first.
    run.report = SessionReport(fake.files, run.settings.sessionReportFile);
    addBoard("Alpha", "555-1234");
    useSession({"Alpha"});
    run.report.markEntry();
}

void CallFixture::call() {
    makeCall(run, callEntry);
}

std::vector<std::string> CallFixture::reportLines() const {
    std::vector<std::string> lines;
    std::string text = fake.files.content("REPORT.TXT");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Keeps a last line without its line end: "A\r\nB" gives A and B.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

} // namespace nrover::test
