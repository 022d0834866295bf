#include "support/mail_run_fixture.h"

#include "driver/driver.h"

#include <fstream>
#include <sstream>

namespace nrover {
namespace {

using Units = std::vector<std::string>;

std::string shippedDialect(const std::string& name) {
    std::ifstream in(std::string(NROVER_SOURCE_DIR) + "/dialects/" + name + ".dialect");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A whole mail run through the shipped ENiGMA dialect against the simulated
// board in that style: the terminal detection, the lightbar, the login form,
// the pauses, the yes / no lightbars, the menus drawn with colour codes and
// cursor moves (which drop keys typed before they stand and stick on an
// unknown command), the offline mail menu on the message menu, the export
// that leaves the message menu reading, the protocol list taken with a
// cursor key, the achievement after the first download, a mail packet that
// comes by a name of its own, and the log-off.
class DialectMailRunTest : public test::MailRunFixture {
protected:
    void SetUp() override {
        run.settings.packetDirectory = "mail";
        fake.files.makeDirectory("mail");
        fake.commands.action = [this](const std::string& command) {
            if (command == run.settings.downloadCommand)
                fake.files.put(fake.commands.inFolder("7A52FFCA.QWK"), "QWK PACKET BYTES");
            return 0;
        };
        fake.files.put("nrover.conf", "[board Nightfall]\ndialect = enigma\n");
        fake.files.put("dialects/enigma.dialect", shippedDialect("enigma"));
        sim::BoardConfig& board = addSimBoard("Nightfall", "555-1234");
        board.ansiScreens = true;
        board.messageMenuCommand = "M";
        board.fileMenuCommand = "F";
        board.mainMenuCommand = "Q";
        BoardRecord& r = record("Nightfall");
        r.field(9) = "D";
        r.field(54) = "O";
    }
};

TEST_F(DialectMailRunTest, LogsInFetchesThePacketAndLogsOff) {
    EXPECT_EQ(runMail({"Nightfall"}), exitCompleted);
    EXPECT_EQ(
        transcript("Nightfall"),
        (Units{"",  "JOHN DOE", "SECRET", "",  "N", "",  "N",      "", // lightbar, form, pauses
               "M", "Q",                                               // the main menu again
               "M", "O",        "E",      "O", "D", "A", "\x1b[B", "", // export and download
               "",  "Q",        "",       "Q",                         // the achievement, out
               "M", "Q",        "M",      "Q", "F", "Q",               // the menus walked
               "G", "Y",        ""}));
    EXPECT_EQ(fake.files.content("mail/NIG.QWK"), "QWK PACKET BYTES");
    EXPECT_FALSE(fake.files.exists("mail/7A52FFCA.QWK"));
    EXPECT_TRUE(reported("Sending name & password"));
    EXPECT_TRUE(reported("Disconnecting Logged off"));
}

} // namespace
} // namespace nrover
