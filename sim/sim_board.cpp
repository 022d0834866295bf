#include "sim/sim_board.h"

#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace nrover::sim {

namespace {

// The board's own texts. None of them may hold what a caller answers by
// itself (a press-Enter or date pattern, say) unless it is that prompt.
constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kGreeting = "Welcome to ";
constexpr std::string_view kFirstNamePrompt = "\r\nWhat is your FIRST NAME? ";
constexpr std::string_view kLastNamePrompt = "\r\nWhat is your LAST NAME? ";
constexpr std::string_view kNotFound = " was not found in the user list. Enter it again [Y/N]? ";
constexpr std::string_view kCorrect = " calling from ANYTOWN, is that CORRECT [Y/N]? ";
constexpr std::string_view kNameGoodbye = "\r\nCall again when you have an account. Bye!\r\n";
constexpr std::string_view kLookingUp = "\r\nLooking up your user record... ";
constexpr std::string_view kPasswordPrompt = "\r\nPassword: ";
constexpr std::string_view kWrongPassword = "\r\nIncorrect password.\r\n";
constexpr std::string_view kTooManyTries = "\r\nToo many tries. Call again later!\r\n";
constexpr std::string_view kDatePrompt = "\r\nPlease enter your birth date (";
constexpr std::string_view kDatePromptEnd = "): ";
constexpr std::string_view kDateWrong = "\r\nThat birth date does not match our records.\r\n";
constexpr std::string_view kPhonePrompt = "\r\nPlease enter your phone number (XXX-XXX-XXXX): ";
constexpr std::string_view kPhoneWrong = "\r\nThat phone number does not match our records.\r\n";
constexpr std::string_view kMorePrompt = "\r\nMore: (C)ontinue, (S)top, [N]onstop? ";

constexpr std::string_view kMainMenuTitle = "\r\nMAIN MENU [";
constexpr std::string_view kMessageMenuTitle = "\r\nMESSAGE MENU [";
constexpr std::string_view kFileMenuTitle = "\r\nFILE MENU [";
constexpr std::string_view kMenuPromptEnd = "]: ";
constexpr std::string_view kHelpLines =
    "\r\nType a command and press RETURN. Commands can be stacked with \";\", as in G;Y.\r\n";
constexpr std::string_view kHelpHotKeys = "\r\nPress a command key; no need for RETURN.\r\n";
constexpr std::string_view kExpertOn = "\r\nExpert mode on: menus show their prompt only.\r\n";
constexpr std::string_view kExpertOff = "\r\nExpert mode off.\r\n";
constexpr std::string_view kLogoffPrompt = "\r\nLog off now [Y/N]? ";
constexpr std::string_view kGoodbye = "\r\nThank you for calling ";
constexpr std::string_view kGoodbyeEnd = ". Goodbye!\r\n";

constexpr std::string_view kBulletinsHeading = "\r\n\r\nBulletins on this board:\r\n";
constexpr std::string_view kBulletinPrompt = "\r\nEnter bulletin number (ENTER to quit): ";
constexpr std::string_view kBulletinTitle = "\r\n\r\nBulletin ";
constexpr std::string_view kNoSuchBulletin = "\r\nThere is no bulletin ";
constexpr std::string_view kDoorsHeading = "\r\n\r\nDoors on this board:\r\n  ";
constexpr std::string_view kDoorEntry = "  TOMCAT mail door\r\n";
constexpr std::string_view kDoorPrompt = "\r\nEnter door number (ENTER to quit): ";
constexpr std::string_view kNoSuchDoor = "\r\nThere is no door ";

constexpr std::string_view kReadPrompt = "\r\nRead (N)ew, (A)ll or a message number: ";
constexpr std::string_view kMessageHeading = "\r\n\r\nMessage ";
constexpr std::string_view kEndOfMessages = "\r\n\r\nEnd of messages.\r\n";
constexpr std::string_view kToPrompt = "\r\nTo (ENTER for All): ";
constexpr std::string_view kConfirmTo = "\r\nAddress the message to ";
constexpr std::string_view kYesNoEnd = " [Y/N]? ";
constexpr std::string_view kReceiptPrompt = "\r\nReturn receipt [Y/N]? ";
constexpr std::string_view kCarbonsPrompt = "\r\nCarbon copy to (ENTER for none): ";
constexpr std::string_view kSubjectPrompt = "\r\nSubject: ";
constexpr std::string_view kPrivatePrompt = "\r\nPrivate [Y/N]? ";
constexpr std::string_view kTextHeading = "\r\nEnter your text; an empty line ends it.";
constexpr std::string_view kEditorCommand = "\r\nEditor: (S)ave, (A)bort, (C)ontinue? ";
constexpr std::string_view kFolderPrompt = "\r\nSAVE TO WHICH FOLDER (A-Z)? ";
constexpr std::string_view kSaved = "\r\nMessage saved in folder ";
constexpr std::string_view kAborted = "\r\nMessage aborted.\r\n";

constexpr std::string_view kProtocolPrompt =
    "\r\n(X)modem  (Y)modem  (Z)modem\r\nProtocol SELECT: ";
constexpr std::string_view kZmodemOnly = "\r\nSorry, Zmodem only.\r\n";
constexpr std::string_view kUploadName = "\r\nFile name to upload: ";
constexpr std::string_view kUploadReply = "\r\nFile area (ENTER for general): ";
constexpr std::string_view kSysopOnly = "\r\nFor the sysop only [Y/N]? ";
constexpr std::string_view kDescription1 = "\r\nDescription, line 1: ";
constexpr std::string_view kDescription2 = "\r\nDescription, line 2: ";
constexpr std::string_view kReadyToReceive =
    "\r\nREADY TO RECEIVE by Zmodem, start your upload now. ";
constexpr std::string_view kUploadThanks =
    "\r\nUpload received, thank you!\r\nPress RETURN to go on: ";
constexpr std::string_view kDownloadName = "\r\nFile to download (ENTER when done): ";
constexpr std::string_view kNotOffered = " is not on this board.";
constexpr std::string_view kBytes = " bytes";
constexpr std::string_view kDownloadConfirm = " file(s) selected. Start the download [Y/N]? ";
constexpr std::string_view kNothingSelected = "\r\nNo files selected.\r\n";
constexpr std::string_view kReadyToSend = "\r\nREADY TO SEND by Zmodem, start your download now. ";
constexpr std::string_view kDownloadDone = "\r\nDownload complete.\r\n";
constexpr std::string_view kNewSincePrompt =
    "\r\nList new files since (ENTER for your last call): ";
constexpr std::string_view kNewFilesHeading = "\r\n\r\nNew files:\r\n";

constexpr std::string_view kDoorBanner = "\r\n\r\nTOMCAT mail door\r\nYour mail packet is ";
constexpr std::string_view kDoorMenu = "\r\nTOMCAT MENU [D U R H G Q]: ";
constexpr std::string_view kDoorHelp =
    "\r\nD download mail, U upload replies, R reset pointers, G goodbye, Q quit\r\n";
constexpr std::string_view kRepStart = "\r\nStart your Zmodem upload of ";
constexpr std::string_view kRepStartEnd = " now.\r\n";
constexpr std::string_view kRepDone = "\r\nReply packet received, thank you.\r\n";
constexpr std::string_view kScanPrompt = "\r\nConferences to scan (ENTER for your selection): ";
constexpr std::string_view kScanning = "\r\nScanning... ";
constexpr std::string_view kPacked = " new messages packed into ";
constexpr std::string_view kPacketPrompt = ".\r\nDownload it now [Y/N/G]? ";
constexpr std::string_view kQwkStart = "\r\nSending ";
constexpr std::string_view kQwkStartEnd = " by Zmodem.\r\n";
constexpr std::string_view kQwkDone = "\r\nMail packet sent.\r\n";
constexpr std::string_view kPointersReset = "\r\nMessage pointers reset.\r\n";
constexpr std::string_view kDoorExit = "\r\nReturning to the board...\r\n";
constexpr std::string_view kQwkExtension = ".QWK";
constexpr std::string_view kRepExtension = ".REP";
constexpr std::string_view kQwkPlaceholder = "Mail packet of ";

// A board hangs up a moment after its last words, as the modem notices the
// line going dead.
constexpr std::int64_t kCarrierLossMs = 1000;
// Finding the user's record takes a moment, long enough for a caller to see
// the unfinished line.
constexpr std::int64_t kLookUpMs = 1000;

// Short names for the text helpers, as the board's code uses them often.
char upperChar(char c) {
    return upperCase(c);
}

std::string upper(std::string_view s) {
    return upperCase(s);
}

std::string trim(std::string_view s) {
    return std::string(trimmed(s));
}

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts)
        out += p;
    return out;
}

} // namespace

SimBoard::SimBoard(BoardConfig config) : config_(std::move(config)), noise_(config_.noiseSeed) {}

SimBoard::DialAnswer SimBoard::answerDial() {
    ++dials_;
    if (config_.alwaysBusy || dials_ <= config_.busyCount) return DialAnswer::busy;
    if (config_.neverAnswer || dials_ <= config_.busyCount + config_.noAnswerCount)
        return DialAnswer::noAnswer;
    return DialAnswer::connect;
}

void SimBoard::connect(std::int64_t atMs) {
    inCall_ = true;
    ++connects_;
    clockMs_ = std::max(clockMs_, atMs);
    step_ = Step::none;
    input_.clear();
    stacked_.clear();
    afterKey_ = false;
    awaitingTransfer_ = false;
    visits_.clear();
    tries_ = 0;
    expert_ = false;
    say(kNewLine);
    if (config_.welcomeLines.empty()) say(cat({kGreeting, config_.name, "!", kNewLine}));
    for (const auto& line : config_.welcomeLines)
        say(cat({line, kNewLine}));
    // The prompt comes after the pause; until then the board reads nothing,
    // and it clears what arrived before it asks.
    deafUntilMs_ = 0;
    if (config_.loginPauseMs > 0) {
        clockMs_ += config_.loginPauseMs;
        deafUntilMs_ = clockMs_;
    }
    askFirstName();
}

void SimBoard::receive(std::string_view bytes, std::int64_t nowMs) {
    if (!inCall_ || nowMs < deafUntilMs_) return;
    clockMs_ = std::max(clockMs_, nowMs);
    input_ += bytes;
    pump();
}

void SimBoard::transferDone(std::int64_t nowMs) {
    if (!inCall_ || !awaitingTransfer_) return;
    clockMs_ = std::max(clockMs_, nowMs);
    awaitingTransfer_ = false;
    if (cutShort_) return hangUp();
    switch (transferKind_) {
    case TransferKind::repPacket:
        say(kRepDone);
        showDoorMenu();
        break;
    case TransferKind::qwkPacket:
        say(kQwkDone);
        if (goodbyeAfterPacket_)
            sayGoodbye();
        else
            showDoorMenu();
        break;
    case TransferKind::fileUpload:
        ask(Step::uploadComment, kUploadThanks);
        break;
    case TransferKind::fileDownload:
        say(kDownloadDone);
        showMenu(Menu::file);
        break;
    }
    pump();
}

void SimBoard::lineCut() {
    inCall_ = false;
    step_ = Step::none;
    awaitingTransfer_ = false;
    input_.clear();
    stacked_.clear();
}

std::vector<LineEvent> SimBoard::takeOutput() {
    return std::exchange(output_, {});
}

// ---- input ----------------------------------------------------------------

bool SimBoard::readsKey() const {
    if (!config_.hotKeys) return false;
    switch (step_) {
    case Step::notFound:
    case Step::correct:
    case Step::more:
    case Step::bulletinMenu:
    case Step::mainMenu:
    case Step::logoffConfirm:
    case Step::messageMenu:
    case Step::editConfirm:
    case Step::editReceipt:
    case Step::editPrivate:
    case Step::editCommand:
    case Step::editFolder:
    case Step::fileMenu:
    case Step::uploadProtocol:
    case Step::uploadSysopOnly:
    case Step::downloadProtocol:
    case Step::downloadConfirm:
        return true;
    default:
        return false;
    }
}

bool SimBoard::takeUnit(std::string& unit) {
    while (!input_.empty() && (input_[0] == '\n' || (afterKey_ && input_[0] == '\r'))) {
        if (input_[0] == '\r') afterKey_ = false;
        input_.erase(0, 1);
    }
    if (input_.empty()) return false;
    afterKey_ = false;
    if (readsKey()) {
        char c = input_[0];
        input_.erase(0, 1);
        unit = c == '\r' ? std::string() : std::string(1, c);
        afterKey_ = c != '\r';
    } else {
        std::size_t cr = input_.find('\r');
        if (cr == std::string::npos) return false;
        unit.clear();
        for (std::size_t i = 0; i < cr; ++i)
            if (input_[i] != '\n') unit += input_[i];
        input_.erase(0, cr + 1);
    }
    transcript_.push_back(unit);
    say(cat({unit, kNewLine})); // the echo
    return true;
}

void SimBoard::pump() {
    while (inCall_ && !awaitingTransfer_ && step_ != Step::none) {
        std::string unit;
        if (!stacked_.empty() && !readsKey()) {
            unit = stacked_.front();
            stacked_.erase(stacked_.begin());
        } else if (!takeUnit(unit)) {
            return;
        }
        handle(unit);
    }
}

std::string SimBoard::menuCommand(const std::string& unit) {
    if (readsKey()) return upper(unit);
    std::size_t semicolon = unit.find(';');
    if (semicolon == std::string::npos) return upper(trim(unit));
    std::size_t start = semicolon + 1;
    while (true) {
        std::size_t next = unit.find(';', start);
        stacked_.push_back(
            trim(unit.substr(start, next == std::string::npos ? next : next - start)));
        if (next == std::string::npos) break;
        start = next + 1;
    }
    return upper(trim(unit.substr(0, semicolon)));
}

bool SimBoard::isCommand(const std::string& command, std::string_view expected) const {
    if (expected.empty()) return false;
    if (config_.hotKeys) return command.size() == 1 && command[0] == upperChar(expected[0]);
    return command == upper(expected);
}

char SimBoard::choice(const std::string& unit) const {
    std::string t = trim(unit);
    return t.empty() ? '\0' : upperChar(t[0]);
}

void SimBoard::handle(const std::string& unit) {
    switch (step_) {
    case Step::none:
        break;
    case Step::firstName: {
        std::size_t semicolon = unit.find(';');
        std::string name = trim(unit.substr(0, semicolon));
        if (name.empty()) return askFirstName();
        callerName_ = name;
        passwordGiven_ = semicolon != std::string::npos;
        callerPassword_ = passwordGiven_ ? trim(unit.substr(semicolon + 1)) : std::string();
        login_ = LoginPhase::lastName;
        pressEnterIndex_ = 0;
        return continueLogin();
    }
    case Step::lastName:
    case Step::pressEnter:
    case Step::more:
        return continueLogin();
    case Step::notFound:
        if (choice(unit) == 'Y') return failedTry();
        if (choice(unit) == 'N') {
            say(kNameGoodbye);
            return hangUp();
        }
        break;
    case Step::correct:
        if (choice(unit) == 'Y') return continueLogin();
        if (choice(unit) == 'N') return askFirstName();
        break;
    case Step::password:
        callerPassword_ = trim(unit);
        passwordGiven_ = true;
        return continueLogin();
    case Step::date:
        if (!config_.dateAnswer.empty() && trim(unit) != config_.dateAnswer) {
            say(kDateWrong);
            return hangUp();
        }
        return continueLogin();
    case Step::phone:
        if (!config_.phoneAnswer.empty() && trim(unit) != config_.phoneAnswer) {
            say(kPhoneWrong);
            return hangUp();
        }
        return continueLogin();
    case Step::bulletinMenu:
        if (choice(unit) == 'Y') {
            say(kBulletinsHeading);
            for (const auto& b : config_.bulletins)
                say(cat({"  ", b.id, "  ", b.title, kNewLine}));
        }
        if (choice(unit) == 'Y' || choice(unit) == 'N') return continueLogin();
        break;
    case Step::mainMenu:
        return atMainMenu(menuCommand(unit));
    case Step::bulletinNumber: {
        std::string id = trim(unit);
        if (id.empty()) return showMenu(Menu::main);
        auto found = std::find_if(config_.bulletins.begin(), config_.bulletins.end(),
                                  [&](const Bulletin& b) { return upper(b.id) == upper(id); });
        if (found == config_.bulletins.end()) {
            say(cat({kNoSuchBulletin, id, ".", kNewLine}));
        } else {
            showBulletin(*found);
            if (!inCall_) return;
        }
        return ask(Step::bulletinNumber, kBulletinPrompt);
    }
    case Step::doorNumber: {
        std::string number = trim(unit);
        if (!number.empty() && number == config_.doorNumber) return enterDoor();
        if (!number.empty()) say(cat({kNoSuchDoor, number, ".", kNewLine}));
        return showMenu(Menu::main);
    }
    case Step::logoffConfirm:
        if (choice(unit) == 'Y') return sayGoodbye();
        if (choice(unit) == 'N') return showMenu(logoffFrom_);
        break;
    case Step::messageMenu:
        return atMessageMenu(menuCommand(unit));
    case Step::readWhich:
        return showMessages(trim(unit));
    case Step::editTo:
        draft_.to = trim(unit).empty() ? "All" : trim(unit);
        return ask(Step::editConfirm, cat({kConfirmTo, draft_.to, kYesNoEnd}));
    case Step::editConfirm:
        if (choice(unit) == 'N') return ask(Step::editTo, kToPrompt);
        if (choice(unit) == 'Y')
            return config_.fullEditorHeader ? ask(Step::editReceipt, kReceiptPrompt)
                                            : ask(Step::editSubject, kSubjectPrompt);
        break;
    case Step::editReceipt:
        if (choice(unit) == 'Y' || choice(unit) == 'N')
            return ask(Step::editCarbons, kCarbonsPrompt);
        break;
    case Step::editCarbons:
        return ask(Step::editSubject, kSubjectPrompt);
    case Step::editSubject:
        draft_.subject = unit;
        if (config_.fullEditorHeader) return ask(Step::editPrivate, kPrivatePrompt);
        return beginText();
    case Step::editPrivate:
        if (choice(unit) != 'Y' && choice(unit) != 'N') break;
        draft_.isPrivate = choice(unit) == 'Y';
        return beginText();
    case Step::editText:
        if (unit.empty()) return ask(Step::editCommand, kEditorCommand);
        draft_.body.push_back(unit);
        return askTextLine();
    case Step::editCommand:
        switch (choice(unit)) {
        case 'S':
            if (dropsAt(DropStage::folderPrompt)) return hangUp();
            return ask(Step::editFolder, kFolderPrompt);
        case 'A':
            say(kAborted);
            return showMenu(Menu::message);
        case 'C':
            return askTextLine();
        }
        break;
    case Step::editFolder: {
        std::string folder = trim(unit);
        if (folder.size() == 1 && std::isalpha(static_cast<unsigned char>(folder[0])))
            return saveMessage(folder);
        break;
    }
    case Step::fileMenu:
        return atFileMenu(menuCommand(unit));
    case Step::uploadProtocol:
        if (choice(unit) == 'Z') return ask(Step::uploadName, kUploadName);
        say(kZmodemOnly);
        return showMenu(Menu::file);
    case Step::uploadName:
        uploadName_ = upper(trim(unit));
        if (uploadName_.empty()) return showMenu(Menu::file);
        return ask(Step::uploadReply, kUploadReply);
    case Step::uploadReply:
        return ask(Step::uploadSysopOnly, kSysopOnly);
    case Step::uploadSysopOnly:
        if (choice(unit) == 'Y' || choice(unit) == 'N')
            return ask(Step::uploadDescription1, kDescription1);
        break;
    case Step::uploadDescription1:
        return ask(Step::uploadDescription2, kDescription2);
    case Step::uploadDescription2:
        say(kReadyToReceive);
        return startTransfer(TransferKind::fileUpload, {{uploadName_, ""}},
                             DropStage::uploadTransfer);
    case Step::uploadComment:
        return showMenu(Menu::file);
    case Step::downloadProtocol:
        if (choice(unit) == 'Z') return ask(Step::downloadName, kDownloadName);
        say(kZmodemOnly);
        return showMenu(Menu::file);
    case Step::downloadName: {
        std::string name = upper(trim(unit));
        if (name.empty()) {
            if (selected_.empty()) {
                say(kNothingSelected);
                return showMenu(Menu::file);
            }
            return ask(Step::downloadConfirm,
                       cat({kNewLine, std::to_string(selected_.size()), kDownloadConfirm}));
        }
        auto found = std::find_if(config_.files.begin(), config_.files.end(),
                                  [&](const OfferedFile& f) { return upper(f.name) == name; });
        if (found == config_.files.end()) {
            say(cat({kNewLine, name, kNotOffered}));
        } else {
            selected_.push_back(*found);
            say(cat({"\r\n  ", found->name, "  ", std::to_string(found->content.size()), kBytes}));
        }
        return ask(Step::downloadName, kDownloadName);
    }
    case Step::downloadConfirm:
        if (choice(unit) == 'Y') {
            say(kReadyToSend);
            return startTransfer(TransferKind::fileDownload, selected_,
                                 DropStage::downloadTransfer);
        }
        if (choice(unit) == 'N') return showMenu(Menu::file);
        break;
    case Step::newFilesSince:
        return showNewFiles();
    case Step::doorMenu:
        return atDoorMenu(unit);
    case Step::doorScan: {
        if (dropsAt(DropStage::packetPrompt)) {
            say(kScanning);
            return hangUp();
        }
        std::string qwk = config_.effectivePacketId() + std::string(kQwkExtension);
        return ask(Step::doorDownload, cat({kScanning, std::to_string(config_.messages.size()),
                                            kPacked, qwk, kPacketPrompt}));
    }
    case Step::doorDownload: {
        char c = choice(unit);
        if (c == 'N') return showDoorMenu();
        if (c != 'Y' && c != 'G') break;
        goodbyeAfterPacket_ = c == 'G';
        std::string qwk = config_.effectivePacketId() + std::string(kQwkExtension);
        std::string content = config_.qwkContent.empty()
                                  ? cat({kQwkPlaceholder, config_.name, kNewLine})
                                  : config_.qwkContent;
        say(cat({kQwkStart, qwk, kQwkStartEnd}));
        return startTransfer(TransferKind::qwkPacket, {{qwk, content}}, DropStage::qwkTransfer);
    }
    }
}

// ---- output ---------------------------------------------------------------

void SimBoard::say(std::string_view text) {
    std::string bytes;
    if (config_.noiseRate <= 0) {
        bytes = text;
    } else {
        const auto threshold = static_cast<std::uint64_t>(config_.noiseRate * 4294967296.0);
        for (char c : text) {
            if (static_cast<std::uint64_t>(noise_()) >= threshold) {
                bytes += c;
            } else if (noise_() & 1) { // a stray byte before it
                bytes += static_cast<char>(noise_() & 0xff);
                bytes += c;
            } else { // one bit of it flipped
                bytes += static_cast<char>(c ^ (1 << (noise_() % 8)));
            }
        }
    }
    if (!output_.empty() && output_.back().kind == LineEvent::Kind::text &&
        output_.back().atMs == clockMs_) {
        output_.back().bytes += bytes;
        return;
    }
    LineEvent event;
    event.atMs = clockMs_;
    event.bytes = std::move(bytes);
    output_.push_back(std::move(event));
}

void SimBoard::ask(Step step, std::string_view prompt) {
    say(prompt);
    step_ = step;
}

bool SimBoard::dropsAt(DropStage stage) {
    if (config_.dropAt != stage) return false;
    return ++visits_[stage] == config_.dropOnVisit;
}

void SimBoard::hangUp() {
    LineEvent event;
    event.kind = LineEvent::Kind::carrierDrop;
    event.atMs = clockMs_ + kCarrierLossMs;
    output_.push_back(std::move(event));
    lineCut();
}

void SimBoard::startTransfer(TransferKind kind, std::vector<OfferedFile> files, DropStage stage) {
    TransferRequest request;
    request.boardName = config_.name;
    request.kind = kind;
    request.files = std::move(files);
    if (request.boardSends())
        request.files.insert(request.files.end(), config_.extraSends.begin(),
                             config_.extraSends.end());
    request.cutShort = dropsAt(stage);
    request.sendRate = config_.sendRate;
    transfers_.push_back(request);
    LineEvent event;
    event.kind = LineEvent::Kind::transfer;
    event.atMs = clockMs_;
    event.transfer = std::move(request);
    output_.push_back(std::move(event));
    transferKind_ = kind;
    cutShort_ = transfers_.back().cutShort;
    awaitingTransfer_ = true;
    step_ = Step::none;
}

// ---- login ----------------------------------------------------------------

void SimBoard::askFirstName() {
    if (dropsAt(DropStage::firstNamePrompt)) return hangUp();
    ask(Step::firstName, kFirstNamePrompt);
}

void SimBoard::failedTry() {
    if (++tries_ >= config_.maxLoginTries) {
        say(kTooManyTries);
        return hangUp();
    }
    askFirstName();
}

// Walks the login's optional steps from where it stands; returns at each
// prompt, and is called again once the prompt is answered.
void SimBoard::continueLogin() {
    while (inCall_) {
        switch (login_) {
        case LoginPhase::lastName:
            login_ = LoginPhase::correct;
            if (!config_.lastNamePrompt) break;
            if (dropsAt(DropStage::lastNamePrompt)) return hangUp();
            return ask(Step::lastName, kLastNamePrompt);
        case LoginPhase::correct:
            login_ = LoginPhase::userCheck;
            if (!config_.correctPrompt) break;
            if (dropsAt(DropStage::correctPrompt)) return hangUp();
            return ask(Step::correct, cat({kNewLine, callerName_, kCorrect}));
        case LoginPhase::userCheck:
            login_ = LoginPhase::lookingUp;
            if (upper(callerName_) != upper(config_.userName))
                return ask(Step::notFound, cat({kNewLine, callerName_, kNotFound}));
            break;
        case LoginPhase::lookingUp:
            login_ = LoginPhase::password;
            if (config_.lookingUp) {
                say(kLookingUp);
                clockMs_ += kLookUpMs;
                say(kNewLine);
            }
            break;
        case LoginPhase::password:
            login_ = LoginPhase::passwordCheck;
            if (passwordGiven_) break;
            if (dropsAt(DropStage::passwordPrompt)) return hangUp();
            return ask(Step::password, kPasswordPrompt);
        case LoginPhase::passwordCheck: {
            login_ = LoginPhase::date;
            bool right = upper(callerPassword_) == upper(config_.password);
            if (right && !config_.refusePassword &&
                passwordsRefused_ < config_.refusePasswordTimes) {
                ++passwordsRefused_;
                right = false;
            }
            if (!right || config_.refusePassword) {
                say(kWrongPassword);
                return failedTry();
            }
            break;
        }
        case LoginPhase::date:
            login_ = LoginPhase::phone;
            if (config_.dateForm.empty()) break;
            if (dropsAt(DropStage::datePrompt)) return hangUp();
            return ask(Step::date, cat({kDatePrompt, config_.dateForm, kDatePromptEnd}));
        case LoginPhase::phone:
            login_ = LoginPhase::pressEnter;
            if (!config_.phonePrompt) break;
            if (dropsAt(DropStage::phonePrompt)) return hangUp();
            return ask(Step::phone, kPhonePrompt);
        case LoginPhase::pressEnter:
            if (pressEnterIndex_ < config_.pressEnterPrompts.size()) {
                if (dropsAt(DropStage::pressEnterPrompt)) return hangUp();
                const std::string& text = config_.pressEnterPrompts[pressEnterIndex_++];
                return ask(Step::pressEnter, cat({kNewLine, text, text.ends_with(' ') ? "" : " "}));
            }
            login_ = LoginPhase::news;
            break;
        case LoginPhase::news:
            login_ = LoginPhase::bulletinMenu;
            for (const auto& line : config_.newsLines)
                say(cat({kNewLine, line}));
            if (!config_.morePrompt) break;
            if (dropsAt(DropStage::morePrompt)) return hangUp();
            return ask(Step::more, kMorePrompt);
        case LoginPhase::bulletinMenu: {
            login_ = LoginPhase::done;
            const std::string& text = config_.bulletinMenuPrompt;
            if (text.empty()) break;
            if (dropsAt(DropStage::bulletinMenuPrompt)) return hangUp();
            return ask(Step::bulletinMenu, cat({kNewLine, text, text.ends_with(' ') ? "" : " "}));
        }
        case LoginPhase::done:
            if (config_.neverShowMenu) {
                step_ = Step::none; // still on line, but nothing more to say
                return;
            }
            return showMenu(Menu::main);
        }
    }
}

// ---- menus ----------------------------------------------------------------

void SimBoard::showMenu(Menu menu) {
    struct Entry {
        std::string command;
        std::string_view label;
    };
    std::vector<Entry> entries;
    std::string_view title;
    DropStage stage = DropStage::mainMenu;
    Step step = Step::mainMenu;
    switch (menu) {
    case Menu::main:
        title = kMainMenuTitle;
        entries = {{config_.bulletinCommand, "Bulletins"},
                   {config_.fileMenuCommand, "Files"},
                   {config_.messageMenuCommand, "Messages"}};
        if (!config_.doorNumber.empty()) entries.push_back({"D", "Doors"});
        break;
    case Menu::message:
        title = kMessageMenuTitle;
        stage = DropStage::messageMenu;
        step = Step::messageMenu;
        entries = {{"R", "Read"}, {"E", "Enter a message"}};
        if (!config_.doorLetter.empty()) entries.push_back({config_.doorLetter, "TOMCAT mail"});
        entries.push_back({config_.mainMenuCommand, "Main menu"});
        break;
    case Menu::file:
        title = kFileMenuTitle;
        stage = DropStage::fileMenu;
        step = Step::fileMenu;
        entries = {{"U", "Upload"},
                   {"D", "Download"},
                   {"N", "New files"},
                   {config_.mainMenuCommand, "Main menu"}};
        break;
    }
    entries.push_back({"G", "Goodbye"});
    entries.push_back({"H", "Help"});
    if (menu == Menu::main) entries.push_back({"E", "Expert"});

    if (dropsAt(stage)) return hangUp();
    std::string letters;
    std::string options = "\r\n\r\n";
    for (const auto& e : entries) {
        if (!letters.empty()) letters += ' ';
        letters += e.command;
        options += cat({"[", e.command, "] ", e.label, "  "});
    }
    if (!expert_) say(options);
    ask(step, cat({title, letters, kMenuPromptEnd}));
}

void SimBoard::showHelp() {
    say(config_.hotKeys ? kHelpHotKeys : kHelpLines);
}

void SimBoard::atMainMenu(const std::string& command) {
    if (isCommand(command, config_.bulletinCommand)) return showBulletinList();
    if (isCommand(command, config_.fileMenuCommand)) return showMenu(Menu::file);
    if (isCommand(command, config_.messageMenuCommand)) return showMenu(Menu::message);
    if (!config_.doorNumber.empty() && isCommand(command, "D")) {
        if (dropsAt(DropStage::doorList)) return hangUp();
        say(cat({kDoorsHeading, config_.doorNumber, kDoorEntry}));
        return ask(Step::doorNumber, kDoorPrompt);
    }
    if (isCommand(command, "G")) return askLogoff(Menu::main);
    if (isCommand(command, "H")) showHelp();
    if (isCommand(command, "E")) {
        expert_ = !expert_;
        say(expert_ ? kExpertOn : kExpertOff);
    }
    showMenu(Menu::main);
}

void SimBoard::atMessageMenu(const std::string& command) {
    // The door's letter first: a board may well put its door on "M".
    if (isCommand(command, config_.doorLetter)) return enterDoor();
    if (isCommand(command, "R")) return ask(Step::readWhich, kReadPrompt);
    if (isCommand(command, "E")) {
        draft_ = {};
        return ask(Step::editTo, kToPrompt);
    }
    if (isCommand(command, config_.mainMenuCommand)) return showMenu(Menu::main);
    if (isCommand(command, "G")) return askLogoff(Menu::message);
    if (isCommand(command, "H")) showHelp();
    showMenu(Menu::message);
}

void SimBoard::atFileMenu(const std::string& command) {
    if (isCommand(command, "U")) {
        if (dropsAt(DropStage::uploadPrompts)) return hangUp();
        return ask(Step::uploadProtocol, kProtocolPrompt);
    }
    if (isCommand(command, "D")) {
        if (dropsAt(DropStage::downloadPrompts)) return hangUp();
        selected_.clear();
        return ask(Step::downloadProtocol, kProtocolPrompt);
    }
    if (isCommand(command, "N")) return ask(Step::newFilesSince, kNewSincePrompt);
    if (isCommand(command, config_.mainMenuCommand)) return showMenu(Menu::main);
    if (isCommand(command, "G")) return askLogoff(Menu::file);
    if (isCommand(command, "H")) showHelp();
    showMenu(Menu::file);
}

void SimBoard::askLogoff(Menu from) {
    logoffFrom_ = from;
    ask(Step::logoffConfirm, kLogoffPrompt);
}

void SimBoard::sayGoodbye() {
    say(cat({kGoodbye, config_.name, kGoodbyeEnd}));
    hangUp();
}

// ---- jobs -----------------------------------------------------------------

void SimBoard::showBulletinList() {
    say(kBulletinsHeading);
    for (const auto& b : config_.bulletins)
        say(cat({"  ", b.id, "  ", b.title, kNewLine}));
    ask(Step::bulletinNumber, kBulletinPrompt);
}

void SimBoard::showBulletin(const Bulletin& bulletin) {
    bool drop = dropsAt(DropStage::bulletinText);
    say(cat({kBulletinTitle, bulletin.id, ": ", bulletin.title, kNewLine}));
    std::size_t shown = drop ? bulletin.lines.size() / 2 : bulletin.lines.size();
    for (std::size_t i = 0; i < shown; ++i)
        say(cat({bulletin.lines[i], kNewLine}));
    if (drop) hangUp();
}

void SimBoard::showMessages(const std::string& which) {
    const auto& all = config_.messages;
    std::size_t first = 0, last = all.size();
    if (!which.empty() && std::all_of(which.begin(), which.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        std::size_t n = std::stoul(which);
        if (n >= 1 && n <= all.size()) first = n - 1, last = n;
    }
    bool drop = dropsAt(DropStage::messageReading);
    for (std::size_t i = first; i < last; ++i) {
        const auto& m = all[i];
        say(cat({kMessageHeading, std::to_string(i + 1), " of ", std::to_string(all.size()),
                 "\r\nFrom: ", m.from, "\r\nTo: ", m.to, "\r\nSubject: ", m.subject, "\r\n\r\n"}));
        for (const auto& line : m.lines)
            say(cat({line, kNewLine}));
        if (drop) return hangUp();
    }
    say(kEndOfMessages);
    showMenu(Menu::message);
}

void SimBoard::beginText() {
    if (dropsAt(DropStage::editor)) return hangUp();
    say(kTextHeading);
    askTextLine();
}

void SimBoard::askTextLine() {
    ask(Step::editText, cat({kNewLine, std::to_string(draft_.body.size() + 1), ": "}));
}

void SimBoard::saveMessage(const std::string& folder) {
    draft_.folder = folder;
    posted_.push_back(draft_);
    say(cat({kSaved, folder, ".", kNewLine}));
    showMenu(Menu::message);
}

void SimBoard::showNewFiles() {
    bool drop = dropsAt(DropStage::newFileList);
    say(kNewFilesHeading);
    const auto& files = config_.files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (drop && i >= files.size() / 2) return hangUp();
        say(cat({"  ", files[i].name, "  ", std::to_string(files[i].content.size()), kBytes,
                 kNewLine}));
    }
    if (drop) return hangUp();
    showMenu(Menu::file);
}

void SimBoard::enterDoor() {
    say(cat({kDoorBanner, config_.effectivePacketId(), kQwkExtension, ".", kNewLine}));
    showDoorMenu();
}

void SimBoard::showDoorMenu() {
    if (dropsAt(DropStage::doorMenu)) return hangUp();
    ask(Step::doorMenu, kDoorMenu);
}

// The door is a program of its own: it reads whole lines whatever the board
// does, and its commands take the protocol letter after them ("DZ").
void SimBoard::atDoorMenu(const std::string& line) {
    std::string command = upper(trim(line));
    switch (command.empty() ? '\0' : command[0]) {
    case 'U': {
        std::string rep = config_.effectivePacketId() + std::string(kRepExtension);
        say(cat({kRepStart, rep, kRepStartEnd}));
        return startTransfer(TransferKind::repPacket, {{rep, ""}}, DropStage::repTransfer);
    }
    case 'D':
        return ask(Step::doorScan, kScanPrompt);
    case 'R':
        say(kPointersReset);
        break;
    case 'H':
        say(kDoorHelp);
        break;
    case 'G':
        return sayGoodbye();
    case 'Q':
        say(kDoorExit);
        return showMenu(Menu::main);
    }
    showDoorMenu();
}

} // namespace nrover::sim
