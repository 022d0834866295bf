// The board in the style of a full-screen ANSI board of today: it detects
// the terminal before its first screen and reads nothing meanwhile; a
// lightbar on connect; a login form drawn with cursor addressing; pauses;
// yes / no lightbars taken by a key and Enter; menus whose titles and prompts
// are split by colour codes with the cursor jumping into the input field,
// which drop what is typed before they are drawn, do nothing for an empty
// command and are stuck on one they do not know; an offline mail menu on the
// message menu whose export puts a packet of a random name in the download
// queue and leaves the message menu active; a download manager and a
// protocol list taken with the cursor keys; an achievement with its own pause
// after the first download; a cursor position request (ESC[6n) now and then.
// Only the shape of such screens; the texts are the board's own.
#include "sim/sim_board.h"

#include "platform/text.h"

#include <random>

namespace nrover::sim {

namespace {
const std::string esc = "\x1b[";
const std::string clear = "\x1b[0m\x1b[2J\x1b[1;1H";
const std::string whereIsTheCursor = "\x1b[6n";
const std::string cursorDown = "\x1b[B";
const std::string cursorUp = "\x1b[A";
// The terminal detection before the first screen, when nothing is read.
constexpr std::int64_t detectionMs = 2000;
// A menu's art and fields take this long to draw; what is typed before is lost.
constexpr std::int64_t menuDrawMs = 300;

std::string at(int row, int col) {
    return std::string(esc) + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// A title drawn as such boards draw it: a block, and each word in a colour.
std::string title(std::string_view words) {
    std::string out = "\x1b[0;32m\xfe \x1b[1;36m";
    for (char c : words)
        out += c == ' ' ? std::string("\x1b[0;36m \x1b[1m") : std::string(1, c);
    return out + "\x1b[0m";
}

// The menu prompt at the foot of the screen, the cursor in its field.
std::string menuPrompt() {
    return at(24, 1) + "\x1b[0;36m...c\x1b[1mmd\x1b[0;36m: \x1b[0m" + at(24, 10);
}

// A lightbar of two choices, the focused one in reverse.
std::string twoChoices(std::string_view first, std::string_view second, bool secondFocused) {
    const std::string on = "\x1b[1;37;46m", off = "\x1b[0;36m";
    return (secondFocused ? off : on) + std::string(first) + off + " / " +
           (secondFocused ? on : off) + std::string(second) + "\x1b[0m";
}

std::string randomPacketName(std::uint32_t seed) {
    std::mt19937 random(seed);
    constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    for (int i = 0; i < 8; ++i)
        name += hex[random() % 16];
    return name + ".QWK";
}

// The offline mail menu, its art and its prompt.
std::string offlineMailScreen() {
    return std::string(clear) + at(2, 3) + title("OFFLINE MAIL") + at(5, 5) +
           "e export qwk packet  d view download queue  q quit to main" + menuPrompt();
}

const char* const protocols[] = {"ZModem 8k (SEXYZ)", "ZModem 8k"};
constexpr int zmodem = 1; // the one this board has the programs for
} // namespace

void SimBoard::screenConnect() {
    say("\x1b[0c\r\nDetecting client features..." + std::string(esc) + "H" + whereIsTheCursor);
    clockMs_ += detectionMs;
    deafUntilMs_ = clockMs_;
    say(clear + at(2, 3) + title("WELCOME") + at(16, 64) + "\x1b[1;36mlOGIN\x1b[0;36m" +
        at(17, 64) + "apply" + at(18, 64) + "log off" + at(16, 64));
    step_ = Step::lightbar;
}

void SimBoard::onLightbar(const std::string& unit) {
    if (!unit.empty()) return; // the arrows would move it; Enter picks "login"
    say(std::string(clear) + at(15, 55) + "\x1b[1;37mLOGIN\x1b[0m_" + at(16, 55) +
        "\x1b[1;37mPASSW\x1b[0m_" + at(15, 62));
    step_ = Step::formName;
}

void SimBoard::onFormName(const std::string& unit) {
    callerName_ = unit;
    say(at(16, 62));
    step_ = Step::formPassword;
}

void SimBoard::onFormPassword(const std::string& unit) {
    if (upperCase(callerName_) != upperCase(config_.userName) || unit != config_.password) {
        say(at(14, 20) + "\x1b[31mInvalid username or password\x1b[0m");
        return failedTry();
    }
    screenPause(Step::oneliner);
}

// ">> smash your keyboard <<" at the foot, in colours, any key goes on.
void SimBoard::screenPause(Step next) {
    afterPause_ = next;
    say(std::string(clear) + "Last callers: " + config_.name + at(24, 28) +
        "\x1b[35m>> \x1b[1ms\x1b[0;35mmash \x1b[1my\x1b[0;35mour \x1b[1mk\x1b[0;35meyboard "
        "<<\x1b[0m" +
        at(1, 1));
    step_ = Step::screenPause;
}

void SimBoard::onScreenPause(const std::string&) {
    switch (afterPause_) {
    case Step::oneliner:
        // The question is drawn with the art, then the field over it blanks it:
        // only the lightbar stands.
        nahFocused_ = false;
        say(std::string(clear) + at(22, 16) + "add a oneliner?" + at(22, 5) + std::string(70, ' ') +
            at(23, 33) + twoChoices("yeah!", "nAH", false));
        step_ = Step::oneliner;
        return;
    case Step::offlineMail:
        return showOfflineMail();
    case Step::screenLogoff:
        return hangUp();
    default:
        showScreenMenu(Menu::main);
        return;
    }
}

// A key moves the lightbar (and draws it again), Enter takes the choice.
void SimBoard::onOneliner(const std::string& unit) {
    const char c = choice(unit);
    if (c == 'N' || c == 'Y') {
        nahFocused_ = c == 'N';
        say(at(23, 33) + twoChoices("yeah!", "nAH", nahFocused_));
        return;
    }
    if (!unit.empty()) return;
    if (!nahFocused_) { // the oneliner's editor, which this board does not have
        step_ = Step::none;
        return;
    }
    say(std::string(clear) + at(1, 1) + "\x1b[1mP\x1b[0merform global newscan? " + at(1, 25) +
        twoChoices("yes", "no", false));
    step_ = Step::newscan;
}

// Its lightbar submits on the key.
void SimBoard::onNewscan(const std::string& unit) {
    if (choice(unit) != 'N') return;
    say(at(1, 25) + twoChoices("yes", "no", true));
    screenPause(Step::screenMain);
}

// A menu drawn: what comes before it has finished drawing is lost.
void SimBoard::menuDrawn() {
    deafUntilMs_ = clockMs_ + menuDrawMs;
}

void SimBoard::showScreenMenu(Menu menu) {
    std::string_view words = "MAIN MENU";
    std::string_view items = "m message area  f file base  o onelinerz  g gtfo";
    std::string_view status = "Main Menu";
    Step step = Step::screenMain;
    if (menu == Menu::message) {
        words = "MESSAGE AREA";
        items = "l list messages  p post new message  q quit to main  g gtfo!";
        status = "";
        step = Step::screenMessage;
    } else if (menu == Menu::file) {
        words = "FILE BASE";
        items = "l browse  d download queue  u upload  q quit to main  g gtfo";
        status = "File Base";
        step = Step::screenFile;
    }
    const DropStage stage = menu == Menu::main      ? DropStage::mainMenu
                            : menu == Menu::message ? DropStage::messageMenu
                                                    : DropStage::fileMenu;
    if (dropsAt(stage)) return hangUp();
    screenMenu_ = menu;
    std::string screen = std::string(clear) + at(2, 3) + title(words);
    screen += at(5, 5) + std::string(items);
    if (++menusShown_ % 3 == 0) screen += whereIsTheCursor;
    say(screen + menuPrompt() + at(23, 10) + std::string(status) + at(24, 10));
    step_ = step;
    menuDrawn();
}

void SimBoard::onScreenMenu(const std::string& unit) {
    const std::string command = upperCase(std::string(trimmed(unit)));
    if (command.empty()) return; // nothing happens
    if (command == "G") {
        say(at(20, 1) + "Logoff? " + twoChoices("yes", "no", false));
        step_ = Step::screenLogoff;
        return;
    }
    if (screenMenu_ == Menu::main) {
        if (command == upperCase(config_.messageMenuCommand)) return showScreenMenu(Menu::message);
        if (command == upperCase(config_.fileMenuCommand)) return showScreenMenu(Menu::file);
    } else {
        if (command == upperCase(config_.mainMenuCommand)) return showScreenMenu(Menu::main);
        if (screenMenu_ == Menu::message && command == "O") return showOfflineMail();
    }
    // A command it does not know stays in the field, and the menu takes
    // nothing more.
    step_ = Step::none;
}

void SimBoard::onScreenLogoff(const std::string& unit) {
    if (choice(unit) == 'Y') {
        say(std::string(clear) + "Goodbye!");
        return screenPause(Step::screenLogoff); // and the line drops after it
    }
    if (choice(unit) == 'N') showScreenMenu(screenMenu_);
}

void SimBoard::showOfflineMail() {
    say(offlineMailScreen());
    step_ = Step::offlineMail;
    menuDrawn();
}

// The packet goes into the download queue; then the message menu is drawn,
// the offline mail menu over it, and it is the message menu that reads.
void SimBoard::exportPacket() {
    say(std::string(clear) + at(2, 2) + "BUILDING QWK PACKET - PLEASE WAIT" + at(4, 2));
    if (exported_) {
        say("No messages to export with current criteria");
        return showOfflineMail();
    }
    exported_ = true;
    packetQueued_ = true;
    say("A QWK packet has been placed in your download queue");
    showScreenMenu(Menu::message);
    say(offlineMailScreen());
}

void SimBoard::onOfflineMail(const std::string& unit) {
    const std::string command = upperCase(std::string(trimmed(unit)));
    if (command.empty()) return;
    if (command == "Q") return showScreenMenu(Menu::message);
    if (command == "E") return exportPacket();
    if (command == "D") {
        say(std::string(clear) + at(2, 3) + title("DOWNLOAD MANAGER") +
            (packetQueued_ ? at(5, 3) + "queued packet" : std::string()) + at(22, 3) +
            "A : d/l all  ESC / Q : quit");
        step_ = Step::downloadManager;
        return;
    }
    if (command == "G") return onScreenMenu(unit);
    step_ = Step::none;
}

void SimBoard::onDownloadManager(const std::string& unit) {
    const char c = choice(unit);
    if (c == 'Q') return showOfflineMail();
    if (c != 'A' || !packetQueued_) return;
    protocolFocus_ = 0;
    showProtocols();
}

void SimBoard::showProtocols() {
    std::string screen = std::string(clear) + at(2, 28) + title("PROTOCOL SELECTION");
    for (int i = 0; i < 2; ++i)
        screen += at(5 + i, 27) + (i == protocolFocus_ ? "\x1b[1;37;46m" : "\x1b[0;36m") +
                  protocols[i] + "\x1b[0m";
    say(screen + at(5 + protocolFocus_, 27));
    step_ = Step::protocolSelect;
}

void SimBoard::onProtocolSelect(const std::string& unit) {
    if (unit == cursorDown || unit == cursorUp) {
        protocolFocus_ =
            unit == cursorDown ? std::min(protocolFocus_ + 1, 1) : std::max(protocolFocus_ - 1, 0);
        return showProtocols();
    }
    if (!unit.empty()) return;
    if (protocolFocus_ != zmodem) {
        say(std::string(clear) + at(10, 10) + "Transfer failed: " + protocols[protocolFocus_]);
        return showOfflineMail();
    }
    packetQueued_ = false;
    const std::string qwk = config_.randomPacketName
                                ? randomPacketName(config_.noiseSeed * 2654435761u +
                                                   static_cast<std::uint32_t>(connects_))
                                : config_.effectivePacketId() + ".QWK";
    const std::string content =
        config_.qwkContent.empty() ? "Mail packet of " + config_.name + "\r\n" : config_.qwkContent;
    startTransfer(TransferKind::qwkPacket, {{qwk, content}}, DropStage::qwkTransfer);
}

// The first download earns an achievement, shown with a pause of its own
// before the offline mail menu comes back.
void SimBoard::screenTransferDone() {
    if (++downloadsEver_ == 1) {
        say(std::string(clear) + at(10, 20) + title("ACHIEVEMENT UNLOCKED") + at(12, 20) +
            "First download!");
        say(at(24, 28) + "\x1b[35m>> smash your keyboard <<\x1b[0m");
        afterPause_ = Step::offlineMail;
        step_ = Step::screenPause;
        return;
    }
    showOfflineMail();
}

} // namespace nrover::sim
