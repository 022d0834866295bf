// The board in the style of a full-screen ANSI board of today: a lightbar on
// connect, a login form drawn with cursor addressing, pauses, yes / no
// prompts taken by a key, menus whose titles and prompts are split by colour
// codes with the cursor jumping into the input field, an offline mail menu
// whose packet comes by a random name, and a cursor position request (ESC[6n)
// now and then. Only the shape of such screens; the texts are the board's own.
#include "sim/sim_board.h"

#include "platform/text.h"

#include <random>

namespace nrover::sim {

namespace {
const std::string esc = "\x1b[";
const std::string clear = "\x1b[0m\x1b[2J\x1b[1;1H";
const std::string whereIsTheCursor = "\x1b[6n";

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
    return at(23, 1) + "\x1b[0;36mc\x1b[1mmd\x1b[0;36m: \x1b[0m" + at(23, 7);
}

std::string randomPacketName(std::uint32_t seed) {
    std::mt19937 random(seed);
    constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    for (int i = 0; i < 8; ++i)
        name += hex[random() % 16];
    return name + ".QWK";
}
} // namespace

void SimBoard::screenConnect() {
    say(std::string(whereIsTheCursor) + clear + title("WELCOME") + at(10, 30) +
        "\x1b[7m login \x1b[0m" + at(11, 30) + " apply " + at(12, 30) + " log off " + at(10, 31));
    step_ = Step::lightbar;
}

void SimBoard::onLightbar(const std::string& unit) {
    if (!unit.empty()) return; // the arrows would move it; Enter picks "login"
    say(std::string(clear) + at(10, 20) + "\x1b[1;37mLOGIN\x1b[0m_" + at(12, 20) +
        "\x1b[1;37mPASSW\x1b[0m_" + at(10, 27));
    step_ = Step::formName;
}

void SimBoard::onFormName(const std::string& unit) {
    callerName_ = unit;
    say(at(12, 27));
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
        say(std::string(clear) + at(20, 1) + "add a oneliner? \x1b[7myeah!\x1b[0m nah");
        step_ = Step::oneliner;
        return;
    default:
        showScreenMenu(Menu::main);
        return;
    }
}

void SimBoard::onOneliner(const std::string& unit) {
    if (choice(unit) != 'N') return;
    say(std::string(clear) + at(20, 1) +
        "\x1b[1mP\x1b[0merform global newscan? \x1b[7myes\x1b[0m no");
    step_ = Step::newscan;
}

void SimBoard::onNewscan(const std::string& unit) {
    if (choice(unit) != 'N') return;
    screenPause(Step::screenMain);
}

void SimBoard::showScreenMenu(Menu menu) {
    std::string_view words = "MAIN MENU";
    Step step = Step::screenMain;
    if (menu == Menu::message) {
        words = "MESSAGE AREA";
        step = Step::screenMessage;
    } else if (menu == Menu::file) {
        words = "FILE BASE";
        step = Step::screenFile;
    }
    const DropStage stage = menu == Menu::main      ? DropStage::mainMenu
                            : menu == Menu::message ? DropStage::messageMenu
                                                    : DropStage::fileMenu;
    if (dropsAt(stage)) return hangUp();
    screenMenu_ = menu;
    std::string screen = std::string(clear) + at(2, 3) + title(words);
    screen += at(5, 5) + "m message area  f file base  o offline mail  g gtfo";
    if (++menusShown_ % 3 == 0) screen += whereIsTheCursor;
    say(screen + menuPrompt());
    step_ = step;
}

void SimBoard::onScreenMenu(const std::string& unit) {
    const std::string command = upperCase(std::string(trimmed(unit)));
    if (command == "G") {
        say(at(20, 1) + "Logoff? \x1b[7myes\x1b[0m no");
        step_ = Step::screenLogoff;
        return;
    }
    if (screenMenu_ == Menu::main) {
        if (command == upperCase(config_.messageMenuCommand)) return showScreenMenu(Menu::message);
        if (command == upperCase(config_.fileMenuCommand)) return showScreenMenu(Menu::file);
        if (command == "O") return showOfflineMail();
    } else if (command == upperCase(config_.mainMenuCommand)) {
        return showScreenMenu(Menu::main);
    }
    showScreenMenu(screenMenu_); // an empty or unknown command shows the menu again
}

void SimBoard::onScreenLogoff(const std::string& unit) {
    if (choice(unit) == 'Y') {
        say(std::string(clear) + "Goodbye!");
        return hangUp();
    }
    if (choice(unit) == 'N') showScreenMenu(screenMenu_);
}

void SimBoard::showOfflineMail() {
    say(std::string(clear) + at(2, 3) + title("OFFLINE MAIL") + at(5, 5) +
        "e export qwk packet  d view download queue  q quit to main" + menuPrompt());
    step_ = Step::offlineMail;
}

void SimBoard::onOfflineMail(const std::string& unit) {
    const std::string command = upperCase(std::string(trimmed(unit)));
    if (command == "Q") return showScreenMenu(Menu::main);
    if (command == "E") {
        say(std::string(clear) + at(12, 20) + "BUILDING QWK PACKET - PLEASE WAIT");
        packetQueued_ = true;
        return showOfflineMail();
    }
    if (!command.empty() && command[0] == 'U') { // an entry the sysop added: the replies
        say(std::string(clear) + at(12, 20) + "SEND YOUR REPLY PACKET NOW");
        return startTransfer(TransferKind::repPacket, {{config_.effectivePacketId() + ".REP", ""}},
                             DropStage::repTransfer);
    }
    if (command == "D") {
        say(std::string(clear) + at(2, 3) + title("DOWNLOAD MANAGER") + at(22, 3) +
            "A : d/l all  ESC / Q : quit");
        step_ = Step::downloadManager;
        return;
    }
    showOfflineMail();
}

void SimBoard::onDownloadManager(const std::string& unit) {
    const char c = choice(unit);
    if (c == 'Q') return showOfflineMail();
    if (c != 'A' || !packetQueued_) return;
    packetQueued_ = false;
    const std::string qwk = config_.randomPacketName
                                ? randomPacketName(config_.noiseSeed * 2654435761u +
                                                   static_cast<std::uint32_t>(connects_))
                                : config_.effectivePacketId() + ".QWK";
    const std::string content =
        config_.qwkContent.empty() ? "Mail packet of " + config_.name + "\r\n" : config_.qwkContent;
    startTransfer(TransferKind::qwkPacket, {{qwk, content}}, DropStage::qwkTransfer);
}

} // namespace nrover::sim
