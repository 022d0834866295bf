#include "driver/driver.h"
#include "session/bbs_directory.h"
#include "support/mail_run_fixture.h"

#include <map>

namespace nrover {
namespace {

// A night's run in which every way a dial can go wrong happens once, between
// two boards that are served. Some numbers are answered by a fault in front
// of the simulated modem, as a dead modem, a faulty dial string or the
// virtual modem's failed connections would answer them.
class UnattendedRunTest : public test::MailRunFixture {
protected:
    struct Fault {
        std::string answer; // "" for a modem that never answers
        std::string reason; // what the port says about it
    };

    void lineReady() override {
        auto toModem = fake.serial.onSend;
        fake.serial.onSend = [this, toModem](std::string_view bytes) {
            constexpr std::string_view dialCommand = "ATDT";
            if (bytes.starts_with(dialCommand)) {
                std::string number(bytes.substr(dialCommand.size()));
                number.pop_back(); // the CR
                if (auto it = faults.find(number); it != faults.end()) {
                    ++faultDials[number];
                    fake.serial.setReason(it->second.reason);
                    fake.serial.deliver(it->second.answer, fake.clock.monotonicMs() + 1000);
                    return;
                }
            }
            toModem(bytes);
        };
    }

    std::map<std::string, Fault> faults;
    std::map<std::string, int> faultDials;
};

TEST_F(UnattendedRunTest, EveryFaultOnceStillEndsTheSession) {
    const std::string badAddress = "Bad address '127.0.0.1:notaport': port is not a number";
    const std::string unresolved = "Host 'bbs.invalid' not found";
    const std::string refused = "Connection refused by 127.0.0.1:2323";
    const std::string timedOut = "No answer from 10.0.0.1:23 within 45 s";
    faults = {
        {"555-0001", {"", ""}},
        {"555-0002", {"\r\nERROR\r\n", ""}},
        {"555-0003", {"\r\nERROR\r\n", badAddress}},
        {"555-0005", {"\r\nNO CARRIER\r\n", unresolved}},
        {"555-0006", {"\r\nBUSY\r\n", refused}},
        {"555-0007", {"\r\nNO CARRIER\r\n", timedOut}},
    };
    addSimBoard("Alpha", "555-1234");
    addSimBoard("Silent", "555-0001");
    addSimBoard("Erring", "555-0002");
    addSimBoard("BadAddress", "555-0003");
    addSimBoard("Busy", "555-0004").alwaysBusy = true;
    addSimBoard("Unresolved", "555-0005");
    addSimBoard("Refused", "555-0006");
    addSimBoard("TimedOut", "555-0007");
    addSimBoard("Beta", "555-2222");
    run.settings.redialLimit = "2";
    // Beta asks for a file, and the download command fails: for the mail
    // door's packet and for the file.
    BoardRecord& beta = record("Beta");
    beta.field(9) = "D";
    beta.field(10) = "NEWS.TXT";
    fake.commands.action = [this](const std::string& command) {
        return command == run.settings.downloadCommand ? 1 : 0;
    };

    const int status = runMail({"Alpha", "Silent", "Erring", "BadAddress", "Busy", "Nowhere",
                                "Unresolved", "Refused", "TimedOut", "Beta"});

    EXPECT_EQ(status, exitIncomplete) << fake.files.content("REPORT.TXT");
    EXPECT_EQ(run.summary, "nrover: TEST.SES completed: 10 boards, 2 connected, 7 given up "
                           "(ZOZEDED.SES), 1 not in bbsinfo.nr, 2 transfers failed");
    // Each fault was dialled up to the limit and given up in the second pass.
    EXPECT_EQ(fake.files.content("ZOZEDED.SES"),
              "Silent\r\nErring\r\nBadAddress\r\nBusy\r\nUnresolved\r\nRefused\r\nTimedOut\r\n");
    for (const auto& [number, fault] : faults)
        EXPECT_EQ(faultDials[number], 2) << number;
    EXPECT_EQ(modem->dials("555-0004"), 2);
    for (const char* board : {"Alpha", "Beta"}) {
        ASSERT_FALSE(transcript(board).empty()) << board;
        EXPECT_EQ(transcript(board).back(), "g;y") << board; // served to the log-off
    }
    // The directory was rewritten and still reads back whole.
    EXPECT_EQ(fake.files.content("bbsinfo.nr"), directoryWritten);
    EXPECT_EQ(BbsDirectory::load(fake.files).records().size(), 9u);
    // The failed download is asked for again next time.
    EXPECT_EQ(BbsDirectory::load(fake.files).find("Beta")->field(10), "NEWS.TXT");
    EXPECT_FALSE(fake.files.exists("s-i-p.ses"));

    // The report tells each failure by its own reason, twice.
    std::map<std::string, int> told;
    for (const std::string& line : reportActivities())
        ++told[line];
    for (const std::string& reason :
         {std::string("No answer from the modem"), std::string("Modem error"), badAddress,
          unresolved, refused, timedOut})
        EXPECT_EQ(told[reason], 2) << reason;
    EXPECT_EQ(told["No such BBS: Nowhere"], 1);
    EXPECT_EQ(told["Download of BET.QWK failed"], 1);
    EXPECT_EQ(told["Download of NEWS.TXT failed"], 1);
}

} // namespace
} // namespace nrover
