/*
 * Plays the board's end of a modem call: it answers or refuses the dial, prints its prompts, reads
 * keys or lines, and walks a caller through login, menus, message editor, file transfers and a
 * mail door. receive() adds bytes to input_, pump() cuts them into units, and the handler of the
 * current step_ takes each unit, says something and usually names the next step through ask().
 * Whatever the board says or does becomes a timed LineEvent in output_, which waits there for
 * takeOutput(). A file transfer parks the board until transferDone() is called. Time comes from
 * the caller's clock values plus the pauses added here; no real waiting takes place. The
 * configuration switches prompts on and off and can make the board fail at a chosen stage.
 */
#include "sim/sim_board.h"

#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace nrover::sim {

namespace {

// The board's own texts. None of them may hold what a caller answers by
// itself (a press-Enter or date pattern, say) unless it is that prompt.
constexpr std::string_view newLine = "\r\n";
constexpr std::string_view greeting = "Welcome to ";
constexpr std::string_view firstNamePrompt = "\r\nWhat is your FIRST NAME? ";
constexpr std::string_view lastNamePrompt = "\r\nWhat is your LAST NAME? ";
// Follows the name the caller typed, hence the leading blank; the next text is joined in the same
// way.
constexpr std::string_view notFound = " was not found in the user list. Enter it again [Y/N]? ";
constexpr std::string_view correct = " calling from ANYTOWN, is that CORRECT [Y/N]? ";
constexpr std::string_view nameGoodbye = "\r\nCall again when you have an account. Bye!\r\n";
constexpr std::string_view lookingUp = "\r\nLooking up your user record... ";
constexpr std::string_view passwordPrompt = "\r\nPassword: ";
constexpr std::string_view wrongPassword = "\r\nIncorrect password.\r\n";
constexpr std::string_view tooManyTries = "\r\nToo many tries. Call again later!\r\n";
constexpr std::string_view allNodesBusy =
    "\r\nSorry, all nodes are busy. Please call again later.\r\n";
// The configured date form goes between this and datePromptEnd, so the caller sees the expected
// layout inside the parentheses.
constexpr std::string_view datePrompt = "\r\nPlease enter your birth date (";
constexpr std::string_view datePromptEnd = "): ";
constexpr std::string_view dateWrong = "\r\nThat birth date does not match our records.\r\n";
constexpr std::string_view phonePrompt = "\r\nPlease enter your phone number (XXX-XXX-XXXX): ";
constexpr std::string_view phoneWrong = "\r\nThat phone number does not match our records.\r\n";
constexpr std::string_view morePrompt = "\r\nMore: (C)ontinue, (S)top, [N]onstop? ";

// The three menu titles end in an open bracket. showMenu() adds the command letters and
// menuPromptEnd, which gives for example "MAIN MENU [B F M G H E]: ".
constexpr std::string_view mainMenuTitle = "\r\nMAIN MENU [";
constexpr std::string_view messageMenuTitle = "\r\nMESSAGE MENU [";
constexpr std::string_view fileMenuTitle = "\r\nFILE MENU [";
constexpr std::string_view menuPromptEnd = "]: ";
constexpr std::string_view helpLines =
    "\r\nType a command and press RETURN. Commands can be stacked with \";\", as in G;Y.\r\n";
constexpr std::string_view helpHotKeys = "\r\nPress a command key; no need for RETURN.\r\n";
constexpr std::string_view expertOn = "\r\nExpert mode on: menus show their prompt only.\r\n";
constexpr std::string_view expertOff = "\r\nExpert mode off.\r\n";
constexpr std::string_view logoffPrompt = "\r\nLog off now [Y/N]? ";
constexpr std::string_view goodbye = "\r\nThank you for calling ";
constexpr std::string_view goodbyeEnd = ". Goodbye!\r\n";

constexpr std::string_view bulletinsHeading = "\r\n\r\nBulletins on this board:\r\n";
constexpr std::string_view bulletinPrompt = "\r\nEnter bulletin number (ENTER to quit): ";
constexpr std::string_view bulletinTitle = "\r\n\r\nBulletin ";
constexpr std::string_view noSuchBulletin = "\r\nThere is no bulletin ";
constexpr std::string_view doorsHeading = "\r\n\r\nDoors on this board:\r\n  ";
constexpr std::string_view doorEntry = "  TOMCAT mail door\r\n";
constexpr std::string_view doorPrompt = "\r\nEnter door number (ENTER to quit): ";
constexpr std::string_view noSuchDoor = "\r\nThere is no door ";

constexpr std::string_view readPrompt = "\r\nRead (N)ew, (A)ll or a message number: ";
constexpr std::string_view messageHeading = "\r\n\r\nMessage ";
constexpr std::string_view endOfMessages = "\r\n\r\nEnd of messages.\r\n";
constexpr std::string_view toPrompt = "\r\nTo (ENTER for All): ";
constexpr std::string_view confirmTo = "\r\nAddress the message to ";
constexpr std::string_view yesNoEnd = " [Y/N]? ";
constexpr std::string_view receiptPrompt = "\r\nReturn receipt [Y/N]? ";
constexpr std::string_view carbonsPrompt = "\r\nCarbon copy to (ENTER for none): ";
constexpr std::string_view subjectPrompt = "\r\nSubject: ";
constexpr std::string_view privatePrompt = "\r\nPrivate [Y/N]? ";
constexpr std::string_view textHeading = "\r\nEnter your text; an empty line ends it.";
constexpr std::string_view editorCommand = "\r\nEditor: (S)ave, (A)bort, (C)ontinue? ";
constexpr std::string_view folderPrompt = "\r\nSAVE TO WHICH FOLDER (A-Z)? ";
constexpr std::string_view saved = "\r\nMessage saved in folder ";
constexpr std::string_view aborted = "\r\nMessage aborted.\r\n";

constexpr std::string_view protocolPrompt = "\r\n(X)modem  (Y)modem  (Z)modem\r\nProtocol SELECT: ";
constexpr std::string_view zmodemOnly = "\r\nSorry, Zmodem only.\r\n";
constexpr std::string_view uploadName = "\r\nFile name to upload: ";
constexpr std::string_view uploadReply = "\r\nFile area (ENTER for general): ";
constexpr std::string_view sysopOnly = "\r\nFor the sysop only [Y/N]? ";
constexpr std::string_view description1 = "\r\nDescription, line 1: ";
constexpr std::string_view description2 = "\r\nDescription, line 2: ";
constexpr std::string_view readyToReceive =
    "\r\nREADY TO RECEIVE by Zmodem, start your upload now. ";
constexpr std::string_view uploadThanks =
    "\r\nUpload received, thank you!\r\nPress RETURN to go on: ";
constexpr std::string_view downloadName = "\r\nFile to download (ENTER when done): ";
constexpr std::string_view notOffered = " is not on this board.";
constexpr std::string_view bytesSuffix = " bytes";
constexpr std::string_view downloadConfirm = " file(s) selected. Start the download [Y/N]? ";
constexpr std::string_view nothingSelected = "\r\nNo files selected.\r\n";
constexpr std::string_view readyToSend = "\r\nREADY TO SEND by Zmodem, start your download now. ";
constexpr std::string_view downloadDone = "\r\nDownload complete.\r\n";
constexpr std::string_view newSincePrompt = "\r\nList new files since (ENTER for your last call): ";
constexpr std::string_view newFilesHeading = "\r\n\r\nNew files:\r\n";

constexpr std::string_view doorBanner = "\r\n\r\nTOMCAT mail door\r\nYour mail packet is ";
// These letters are fixed text, unlike the menus built by showMenu(), so they have to be kept in
// step with the switch in onDoorMenu().
constexpr std::string_view doorMenu = "\r\nTOMCAT MENU [D U R H G Q]: ";
constexpr std::string_view doorHelp =
    "\r\nD download mail, U upload replies, R reset pointers, G goodbye, Q quit\r\n";
constexpr std::string_view repStart = "\r\nStart your Zmodem upload of ";
constexpr std::string_view repStartEnd = " now.\r\n";
constexpr std::string_view repDone = "\r\nReply packet received, thank you.\r\n";
constexpr std::string_view scanPrompt = "\r\nConferences to scan (ENTER for your selection): ";
constexpr std::string_view scanning = "\r\nScanning... ";
constexpr std::string_view packed = " new messages packed into ";
constexpr std::string_view packetPrompt = ".\r\nDownload it now [Y/N/G]? ";
constexpr std::string_view qwkStart = "\r\nSending ";
constexpr std::string_view qwkStartEnd = " by Zmodem.\r\n";
constexpr std::string_view qwkDone = "\r\nMail packet sent.\r\n";
constexpr std::string_view pointersReset = "\r\nMessage pointers reset.\r\n";
constexpr std::string_view doorExit = "\r\nReturning to the board...\r\n";
constexpr std::string_view qwkExtension = ".QWK";
constexpr std::string_view repExtension = ".REP";
constexpr std::string_view qwkPlaceholder = "Mail packet of ";

// A board hangs up a moment after its last words, as the modem notices the
// line going dead.
constexpr std::int64_t carrierLossMs = 1000;
// Finding the user's record takes a moment, long enough for a caller to see
// the unfinished line.
constexpr std::int64_t lookUpMs = 1000;

// The parts are views, so what they point to must live until the call returns. Temporaries such as
// std::to_string(n) written inside the braces do, and the result owns its own characters.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts)
        out += p;
    return out;
}

} // namespace

// noise_ is seeded from the member, as the parameter has already been moved from. This needs
// config_ to be declared before noise_ in the class, because members are initialised in that
// order.
SimBoard::SimBoard(BoardConfig config) : config_(std::move(config)), noise_(config_.noiseSeed) {}

// The dial is counted first, so the limits are inclusive. With busyCount 2 and noAnswerCount 1,
// and counting from zero, dials 1 and 2 are busy, dial 3 is not answered and dial 4 connects. Busy
// is tested first and wins when both alwaysBusy and neverAnswer are set.
SimBoard::DialAnswer SimBoard::answerDial() {
    ++dials_;
    if (config_.alwaysBusy || dials_ <= config_.busyCount) return DialAnswer::busy;
    if (config_.neverAnswer || dials_ <= config_.busyCount + config_.noAnswerCount)
        return DialAnswer::noAnswer;
    return DialAnswer::connect;
}

// Starts a call with fresh input, tries and visit counts. connects_ and passwordsRefused_ are not
// reset, because fullCount and refusePasswordTimes count over several calls. login_ is not set
// here either; onFirstName() does that once a name has come in.
void SimBoard::connect(std::int64_t atMs) {
    inCall_ = true;
    ++connects_;
    // The board's clock may already be ahead of the caller's through pauses it added itself.
    // Taking the larger value keeps event times from running backwards.
    clockMs_ = std::max(clockMs_, atMs);
    step_ = Step::none;
    input_.clear();
    stacked_.clear();
    afterKey_ = false;
    awaitingTransfer_ = false;
    visits_.clear();
    tries_ = 0;
    expert_ = false;
    silent_ = false;
    say(newLine);
    // A full board still connects, says so and drops the line. With fullCount 1 the first
    // connection ends here and the second goes on to the login.
    if (config_.alwaysFull || connects_ <= config_.fullCount) {
        say(allNodesBusy);
        return hangUp();
    }
    packetQueued_ = false;
    exported_ = false;
    if (config_.ansiScreens) return screenConnect();
    if (config_.welcomeLines.empty()) say(cat({greeting, config_.name, "!", newLine}));
    for (const auto& line : config_.welcomeLines)
        say(cat({line, newLine}));
    // The prompt comes after the pause; until then the board reads nothing,
    // and it clears what arrived before it asks.
    deafUntilMs_ = 0;
    if (config_.loginPauseMs > 0) {
        clockMs_ += config_.loginPauseMs;
        // Input stamped before this moment is thrown away by receive(), and the prompt carries the
        // moved clock. A connect at 5000 with a pause of 2000 shows the prompt at 7000; a byte at
        // 6999 is lost, one at 7000 is read.
        deafUntilMs_ = clockMs_;
    }
    askFirstName();
}

// Bytes are dropped outright while there is no call, after a silent drop, or during the login
// pause. During a transfer they are kept in input_, and pump() leaves them there until
// transferDone() runs it again.
void SimBoard::receive(std::string_view bytes, std::int64_t nowMs) {
    if (!inCall_ || silent_ || nowMs < deafUntilMs_) return;
    clockMs_ = std::max(clockMs_, nowMs);
    input_ += bytes;
    // This has to come before pump(): a report starts with ESC [ just as a cursor key does, and
    // takeUnit() would hand its first three bytes to a lightbar.
    if (config_.ansiScreens) dropTerminalReports();
    pump();
}

// Picks the call up again after a transfer event, and does nothing if no transfer is pending. The
// kind noted by startTransfer() decides where the caller lands: the door menu, the file menu, the
// upload's closing prompt or a goodbye.
void SimBoard::transferDone(std::int64_t nowMs) {
    if (!inCall_ || !awaitingTransfer_) return;
    clockMs_ = std::max(clockMs_, nowMs);
    awaitingTransfer_ = false;
    // A transfer that was meant to break off ends the call here, before any text that would report
    // success.
    if (cutShort_) return hangUp();
    switch (transferKind_) {
    case TransferKind::repPacket:
        say(repDone);
        showDoorMenu();
        break;
    case TransferKind::qwkPacket:
        if (config_.ansiScreens) {
            screenTransferDone();
            break;
        }
        say(qwkDone);
        if (goodbyeAfterPacket_)
            sayGoodbye();
        else
            showDoorMenu();
        break;
    case TransferKind::fileUpload:
        ask(Step::uploadComment, uploadThanks);
        break;
    case TransferKind::fileDownload:
        say(downloadDone);
        showMenu(Menu::file);
        break;
    }
    // Typing that came in during the transfer is still in input_ and is answered now, at the step
    // just asked.
    pump();
}

// Ends the call without an event of its own. output_ is left alone, so the last words and the
// carrier drop queued by hangUp() can still be fetched.
void SimBoard::lineCut() {
    inCall_ = false;
    step_ = Step::none;
    awaitingTransfer_ = false;
    input_.clear();
    stacked_.clear();
}

// Hands the events over and leaves an empty list, so the next say() starts a new event even at the
// same clock time.
std::vector<LineEvent> SimBoard::takeOutput() {
    return std::exchange(output_, {});
}

// ---- input ----------------------------------------------------------------

// Every step of the board: whether it takes a key and what answers it. The
// rows stand in the order of the Step enumeration.
const SimBoard::StepRule& SimBoard::ruleOf(Step step) {
    static constexpr StepRule rules[] = {
        {Step::none, false, nullptr},
        // login
        {Step::firstName, false, &SimBoard::onFirstName},
        {Step::lastName, false, &SimBoard::onLoginPrompt},
        {Step::notFound, true, &SimBoard::onNotFound},
        {Step::correct, true, &SimBoard::onCorrect},
        {Step::password, false, &SimBoard::onPassword},
        {Step::date, false, &SimBoard::onDate},
        {Step::phone, false, &SimBoard::onPhone},
        {Step::pressEnter, false, &SimBoard::onLoginPrompt},
        {Step::more, true, &SimBoard::onLoginPrompt},
        {Step::bulletinMenu, true, &SimBoard::onBulletinMenu},
        // the main menu and what it leads to
        {Step::mainMenu, true, &SimBoard::onMainMenu},
        {Step::bulletinNumber, false, &SimBoard::onBulletinNumber},
        {Step::doorNumber, false, &SimBoard::onDoorNumber},
        {Step::logoffConfirm, true, &SimBoard::onLogoffConfirm},
        // the message menu and the editor
        {Step::messageMenu, true, &SimBoard::onMessageMenu},
        {Step::readWhich, false, &SimBoard::onReadWhich},
        {Step::editTo, false, &SimBoard::onEditTo},
        {Step::editConfirm, true, &SimBoard::onEditConfirm},
        {Step::editReceipt, true, &SimBoard::onEditReceipt},
        {Step::editCarbons, false, &SimBoard::onEditCarbons},
        {Step::editSubject, false, &SimBoard::onEditSubject},
        {Step::editPrivate, true, &SimBoard::onEditPrivate},
        {Step::editText, false, &SimBoard::onEditText},
        {Step::editCommand, true, &SimBoard::onEditCommand},
        {Step::editFolder, true, &SimBoard::onEditFolder},
        // the file menu
        {Step::fileMenu, true, &SimBoard::onFileMenu},
        {Step::uploadProtocol, true, &SimBoard::onUploadProtocol},
        {Step::uploadName, false, &SimBoard::onUploadName},
        {Step::uploadReply, false, &SimBoard::onUploadReply},
        {Step::uploadSysopOnly, true, &SimBoard::onUploadSysopOnly},
        {Step::uploadDescription1, false, &SimBoard::onUploadDescription1},
        {Step::uploadDescription2, false, &SimBoard::onUploadDescription2},
        {Step::uploadComment, false, &SimBoard::onUploadComment},
        {Step::downloadProtocol, true, &SimBoard::onDownloadProtocol},
        {Step::downloadName, false, &SimBoard::onDownloadName},
        {Step::downloadConfirm, true, &SimBoard::onDownloadConfirm},
        {Step::newFilesSince, false, &SimBoard::onNewFilesSince},
        // the door, which reads lines whatever the board does
        {Step::doorMenu, false, &SimBoard::onDoorMenu},
        {Step::doorScan, false, &SimBoard::onDoorScan},
        {Step::doorDownload, false, &SimBoard::onDoorDownload},
        // a full-screen board: its choices by a key, its fields by a line
        {Step::lightbar, true, &SimBoard::onLightbar},
        {Step::formName, false, &SimBoard::onFormName},
        {Step::formPassword, false, &SimBoard::onFormPassword},
        {Step::screenPause, true, &SimBoard::onScreenPause},
        {Step::oneliner, true, &SimBoard::onOneliner},
        {Step::newscan, true, &SimBoard::onNewscan},
        {Step::screenMain, false, &SimBoard::onScreenMenu},
        {Step::screenMessage, false, &SimBoard::onScreenMenu},
        {Step::screenFile, false, &SimBoard::onScreenMenu},
        {Step::screenLogoff, true, &SimBoard::onScreenLogoff},
        {Step::offlineMail, false, &SimBoard::onOfflineMail},
        {Step::downloadManager, true, &SimBoard::onDownloadManager},
        {Step::protocolSelect, true, &SimBoard::onProtocolSelect},
    };
    // The count is worked out from protocolSelect, so that must stay the last step. A step added
    // behind it has to take its place in this check as well as get a row.
    static_assert(std::size(rules) == static_cast<std::size_t>(Step::protocolSelect) + 1,
                  "one row for every step");
    // Two swapped rows would pass the size check but give steps each other's handlers. Comparing
    // each row with its index stops the build instead, and the plain indexing below relies on
    // that.
    static_assert(
        [] {
            for (std::size_t i = 0; i < std::size(rules); ++i)
                if (rules[i].step != static_cast<Step>(i)) return false;
            return true;
        }(),
        "each row at its step's place");
    return rules[static_cast<std::size_t>(step)];
}

// A full-screen board reads the answers to its cursor position requests
// (ESC [ row ; col R) itself; they are never the caller's typing.
void SimBoard::dropTerminalReports() {
    // Looks at each ESC in turn. For ESC [ 24 ; 80 R the inner loop stops at the R and the whole
    // report is erased; the search then goes on from the same place, where the following bytes now
    // stand. For ESC [ A it stops at the A, which is no report, and the search moves past that
    // ESC.
    for (std::size_t at = input_.find('\x1b'); at != std::string::npos;
         at = input_.find('\x1b', at)) {
        std::size_t end = at + 1;
        if (end < input_.size() && input_[end] == '[') ++end;
        while (end < input_.size() &&
               (std::isdigit(static_cast<unsigned char>(input_[end])) || input_[end] == ';'))
            ++end;
        if (end >= input_.size()) return; // the rest comes with the next bytes
        if (input_[end] == 'R')
            input_.erase(at, end + 1 - at);
        else
            ++at;
    }
}

// The answer depends on step_, so it can change after each handled unit. Steps marked false in the
// table, such as names, editor text and the door, read a whole line even on a hot-key board.
bool SimBoard::readsKey() const {
    return (config_.hotKeys || config_.ansiScreens) && ruleOf(step_).takesKey;
}

// Takes one key or one line from the front of input_ and returns false when it is not complete
// yet, leaving those bytes for the next receive(). An empty unit is a real answer, a bare RETURN,
// so the return value and not the text tells whether something was read.
bool SimBoard::takeUnit(std::string& unit) {
    // A CR typed after a key is the key's, not a unit of its own; a
    // full-screen board takes its keys alone.
    while (!input_.empty() &&
           (input_[0] == '\n' || (afterKey_ && !config_.ansiScreens && input_[0] == '\r'))) {
        // One CR is forgiven per key. After "G\r\r" on a hot-key board the first CR belongs to the
        // G and the second is an empty unit. afterKey_ stays set while input_ is empty, so a CR
        // that arrives in a later batch is swallowed too; otherwise it would answer the next
        // prompt.
        if (input_[0] == '\r') afterKey_ = false;
        input_.erase(0, 1);
    }
    if (input_.empty()) return false;
    afterKey_ = false;
    if (readsKey() && config_.ansiScreens && input_[0] == '\x1b') {
        // a cursor key of a lightbar: ESC [ and its letter
        if (input_.size() < 3) return false;
        unit = input_.substr(0, 3);
        input_.erase(0, 3);
    } else if (readsKey()) {
        char c = input_[0];
        input_.erase(0, 1);
        // A CR pressed at a key prompt is a unit without text. It must not set afterKey_, or a
        // second RETURN would be lost.
        unit = c == '\r' ? std::string() : std::string(1, c);
        afterKey_ = c != '\r';
    } else {
        // Without a CR the line is unfinished and stays in input_. For "JOE\r\n" the unit is
        // "JOE"; the LF is left behind and skipped by the loop at the top of the next call.
        std::size_t cr = input_.find('\r');
        if (cr == std::string::npos) return false;
        unit.clear();
        for (std::size_t i = 0; i < cr; ++i)
            if (input_[i] != '\n') unit += input_[i];
        input_.erase(0, cr + 1);
    }
    // Recorded as typed, with stacked commands still in one piece. The echo below must come before
    // the unit is handled, because both the choice of echo and the stars for a password depend on
    // the step that asked.
    transcript_.push_back(unit);
    // The echo: a full-screen board echoes into its field, a password as stars.
    if (!config_.ansiScreens)
        say(cat({unit, newLine}));
    else if (!readsKey())
        say(step_ == Step::formPassword ? std::string(unit.size(), '*') : unit);
    return true;
}

// Handles units until the input runs out or the board stops listening. A handler may hang up,
// start a transfer or set the step to none, so all three conditions are tested again before each
// unit.
void SimBoard::pump() {
    while (inCall_ && !awaitingTransfer_ && step_ != Step::none) {
        std::string unit;
        // Stacked commands go ahead of new typing. They bypass takeUnit(), so they are neither
        // echoed nor recorded a second time. A prompt that reads a key leaves them waiting.
        if (!stacked_.empty() && !readsKey()) {
            unit = stacked_.front();
            stacked_.erase(stacked_.begin());
        } else if (!takeUnit(unit)) {
            return;
        }
        handle(unit);
    }
}

// Returns the first command in upper case and queues the rest for the prompts that follow. "f;d;z"
// returns "F" and stacks "d" and "z", which then answer the file menu and the protocol prompt. A
// key is taken as it is, without splitting.
std::string SimBoard::menuCommand(const std::string& unit) {
    if (readsKey()) return upperCase(unit);
    std::size_t semicolon = unit.find(';');
    if (semicolon == std::string::npos) return upperCase(trimmed(unit));
    std::size_t start = semicolon + 1;
    while (true) {
        std::size_t next = unit.find(';', start);
        // A trailing semicolon queues an empty entry: "G;" stacks one blank, which acts as a bare
        // RETURN at the next prompt.
        stacked_.emplace_back(
            trimmed(unit.substr(start, next == std::string::npos ? next : next - start)));
        if (next == std::string::npos) break;
        start = next + 1;
    }
    return upperCase(trimmed(unit.substr(0, semicolon)));
}

// The command is expected in upper case already, as menuCommand() returns it; only the configured
// side is converted here.
bool SimBoard::isCommand(const std::string& command, std::string_view expected) const {
    // An empty setting means the board does not have that command. Without this test a bare RETURN
    // would match it on a line-reading board, and the hot-key branch would look at the first
    // letter of nothing.
    if (expected.empty()) return false;
    // With hot keys just the first letter of a configured command counts, so one set to "MAIN" is
    // chosen by M. On a line-reading board the whole word has to be typed.
    if (config_.hotKeys) return command.size() == 1 && command[0] == upperCase(expected[0]);
    return command == upperCase(expected);
}

// Reduces an answer to its first letter, so " yes" gives 'Y'. A blank answer gives '\0', which
// matches no case in the handlers.
char SimBoard::choice(const std::string& unit) const {
    std::string t(trimmed(unit));
    return t.empty() ? '\0' : upperCase(t[0]);
}

void SimBoard::handle(const std::string& unit) {
    if (Handler onUnit = ruleOf(step_).onUnit) (this->*onUnit)(unit);
}

// ---- output ---------------------------------------------------------------

void SimBoard::say(std::string_view text) {
    std::string bytes;
    if (config_.noiseRate <= 0) {
        bytes = text;
    } else {
        // The rate is scaled to 2 to the 32nd to be compared with a raw draw: 0.01 becomes
        // 42949672, about one hit in a hundred over a full 32-bit range. The 64-bit type is needed
        // for a rate of 1.0, whose threshold of 4294967296 does not fit in 32 bits.
        const auto threshold = static_cast<std::uint64_t>(config_.noiseRate * 4294967296.0);
        for (char c : text) {
            if (static_cast<std::uint64_t>(noise_()) >= threshold) {
                bytes += c;
            } else if (noise_() & 1) { // a stray byte before it
                bytes += static_cast<char>(noise_() & 0xff);
                bytes += c;
            } else { // one bit of it flipped
                // The shift picks one of the eight bits. With a draw that gives 1, 'A' (0x41)
                // becomes 'C' (0x43).
                bytes += static_cast<char>(c ^ (1 << (noise_() % 8)));
            }
        }
    }
    // Text said at the same clock time grows the last event instead of adding one. A transfer or
    // carrier drop in between starts a new event, so the order of text and actions is kept.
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

// Only prints and notes the step; the answer arrives through pump() later. A handler that returns
// without calling this leaves step_ as it was, so the same prompt goes on waiting without being
// printed again. The yes/no handlers rely on that for any other answer.
void SimBoard::ask(Step step, std::string_view prompt) {
    say(prompt);
    step_ = step;
}

// Tells whether the call is to break at this stage, and counts the visit, so it must be called
// once per visit. With dropOnVisit 3 the first two visits return false and the third true;
// connect() clears the counts. A true result may also set silent_, which makes receive() deaf, so
// the caller has to follow it with hangUp().
bool SimBoard::dropsAt(DropStage stage) {
    if (config_.dropAt != stage) return false;
    if (++visits_[stage] != config_.dropOnVisit) return false;
    silent_ = config_.dropSilently;
    return true;
}

// Ends the call in one of two ways. After a silent drop the call stays open without any event, so
// the other side has to find out by its own timeout. Otherwise a carrier drop is queued and the
// call state cleared. Callers return at once, since nothing may be said behind it.
void SimBoard::hangUp() {
    if (silent_) { // the line stays up, and nothing more comes over it
        step_ = Step::none;
        input_.clear();
        return;
    }
    LineEvent event;
    event.kind = LineEvent::Kind::carrierDrop;
    // The event is stamped later but the clock does not move: a goodbye at 60000 is followed by a
    // carrier drop at 61000.
    event.atMs = clockMs_ + carrierLossMs;
    output_.push_back(std::move(event));
    lineCut();
}

// Queues a transfer for the other side to carry out and stops reading. The board does nothing more
// until transferDone(), which uses the kind and the cut-short mark stored here.
void SimBoard::startTransfer(TransferKind kind, std::vector<OfferedFile> files, DropStage stage) {
    TransferRequest request;
    request.boardName = config_.name;
    request.kind = kind;
    request.files = std::move(files);
    if (request.boardSends())
        request.files.insert(request.files.end(), config_.extraSends.begin(),
                             config_.extraSends.end());
    // The stage is checked when the transfer starts, but the break takes effect at its end: the
    // request carries the mark to whoever runs the transfer, and transferDone() then hangs up.
    request.cutShort = dropsAt(stage);
    request.sendRate = config_.sendRate;
    // A copy is kept as a record before the request is moved into the event, which is why
    // cutShort_ is read from that copy below.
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
    ask(Step::firstName, firstNamePrompt);
}

// Unknown names and refused passwords share this one count, which starts anew with each call. With
// maxLoginTries 3 the first two failures return to the start of the login and the third ends the
// call. A blank name or a "no" at the name check does not count.
void SimBoard::failedTry() {
    if (++tries_ >= config_.maxLoginTries) {
        say(tooManyTries);
        return hangUp();
    }
    if (config_.ansiScreens) return onLightbar("");
    askFirstName();
}

// Walks the login's optional steps from where it stands; returns at each
// prompt, and is called again once the prompt is answered.
void SimBoard::continueLogin() {
    while (inCall_) {
        // Each case but the press-Enter one sets the following phase before it asks, so the next
        // call resumes behind the prompt. A break leaves the switch, not the loop: a prompt that
        // is switched off falls straight into the next phase.
        switch (login_) {
        case LoginPhase::lastName:
            login_ = LoginPhase::correct;
            if (!config_.lastNamePrompt) break;
            if (dropsAt(DropStage::lastNamePrompt)) return hangUp();
            return ask(Step::lastName, lastNamePrompt);
        case LoginPhase::correct:
            login_ = LoginPhase::userCheck;
            if (!config_.correctPrompt) break;
            if (dropsAt(DropStage::correctPrompt)) return hangUp();
            return ask(Step::correct, cat({newLine, callerName_, correct}));
        case LoginPhase::userCheck:
            login_ = LoginPhase::lookingUp;
            // An unknown caller does not get past this prompt: Y leads to failedTry() and a new
            // name, N ends the call. The phase set above is therefore reached only by a matching
            // name, compared without regard to case.
            if (upperCase(callerName_) != upperCase(config_.userName))
                return ask(Step::notFound, cat({newLine, callerName_, notFound}));
            break;
        case LoginPhase::lookingUp:
            login_ = LoginPhase::password;
            if (config_.lookingUp) {
                say(lookingUp);
                clockMs_ += lookUpMs;
                say(newLine);
            }
            break;
        case LoginPhase::password:
            login_ = LoginPhase::passwordCheck;
            // A password typed behind the name skips the prompt. The drop check comes after this
            // test, so a skipped prompt does not count as a visit.
            if (passwordGiven_) break;
            if (dropsAt(DropStage::passwordPrompt)) return hangUp();
            return ask(Step::password, passwordPrompt);
        case LoginPhase::passwordCheck: {
            login_ = LoginPhase::date;
            bool right = upperCase(callerPassword_) == upperCase(config_.password);
            // Refuses the right password a set number of times. With refusePasswordTimes 1 the
            // first correct entry is turned down and the second passes, even if that one comes in
            // a later call. A password that is really wrong, or a board set to refuse them all,
            // does not use up the count.
            if (right && !config_.refusePassword &&
                passwordsRefused_ < config_.refusePasswordTimes) {
                ++passwordsRefused_;
                right = false;
            }
            if (!right || config_.refusePassword) {
                say(wrongPassword);
                return failedTry();
            }
            break;
        }
        case LoginPhase::date:
            login_ = LoginPhase::phone;
            if (config_.dateForm.empty()) break;
            if (dropsAt(DropStage::datePrompt)) return hangUp();
            return ask(Step::date, cat({datePrompt, config_.dateForm, datePromptEnd}));
        case LoginPhase::phone:
            login_ = LoginPhase::pressEnter;
            if (!config_.phonePrompt) break;
            if (dropsAt(DropStage::phonePrompt)) return hangUp();
            return ask(Step::phone, phonePrompt);
        case LoginPhase::pressEnter:
            // The phase stays the same until the prompts run out, and the index moves on before
            // asking. Two configured prompts therefore take three passes, the last of which goes
            // on to the news.
            if (pressEnterIndex_ < config_.pressEnterPrompts.size()) {
                if (dropsAt(DropStage::pressEnterPrompt)) return hangUp();
                const std::string& text = config_.pressEnterPrompts[pressEnterIndex_++];
                return ask(Step::pressEnter, cat({newLine, text, text.ends_with(' ') ? "" : " "}));
            }
            login_ = LoginPhase::news;
            break;
        case LoginPhase::news:
            login_ = LoginPhase::bulletinMenu;
            for (const auto& line : config_.newsLines)
                say(cat({newLine, line}));
            if (!config_.morePrompt) break;
            if (dropsAt(DropStage::morePrompt)) return hangUp();
            return ask(Step::more, morePrompt);
        case LoginPhase::bulletinMenu: {
            login_ = LoginPhase::done;
            const std::string& text = config_.bulletinMenuPrompt;
            if (text.empty()) break;
            if (dropsAt(DropStage::bulletinMenuPrompt)) return hangUp();
            return ask(Step::bulletinMenu, cat({newLine, text, text.ends_with(' ') ? "" : " "}));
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

// Accepts a name alone or "name;password": "joe smith;secret" gives the name "joe smith" and the
// password "secret". Without a semicolon substr() takes the whole line. Phase and prompt index are
// reset here because each new try runs the whole login again.
void SimBoard::onFirstName(const std::string& unit) {
    std::size_t semicolon = unit.find(';');
    std::string name(trimmed(unit.substr(0, semicolon)));
    if (name.empty()) return askFirstName();
    callerName_ = name;
    passwordGiven_ = semicolon != std::string::npos;
    callerPassword_ = passwordGiven_ ? trimmed(unit.substr(semicolon + 1)) : std::string();
    login_ = LoginPhase::lastName;
    pressEnterIndex_ = 0;
    continueLogin();
}

// The last name, a press-Enter prompt and the news' more prompt: any answer
// will do.
void SimBoard::onLoginPrompt(const std::string&) {
    continueLogin();
}

// Yes goes back for another name and costs a try; no ends the call politely.
void SimBoard::onNotFound(const std::string& unit) {
    if (choice(unit) == 'Y') return failedTry();
    if (choice(unit) == 'N') {
        say(nameGoodbye);
        hangUp();
    }
}

void SimBoard::onCorrect(const std::string& unit) {
    if (choice(unit) == 'Y') return continueLogin();
    if (choice(unit) == 'N') askFirstName();
}

void SimBoard::onPassword(const std::string& unit) {
    callerPassword_ = trimmed(unit);
    passwordGiven_ = true;
    continueLogin();
}

// An empty dateAnswer accepts anything. A mismatch ends the call at once instead of costing a try,
// and the text has to match exactly apart from blanks around it. onPhone() works the same way.
void SimBoard::onDate(const std::string& unit) {
    if (!config_.dateAnswer.empty() && trimmed(unit) != config_.dateAnswer) {
        say(dateWrong);
        return hangUp();
    }
    continueLogin();
}

void SimBoard::onPhone(const std::string& unit) {
    if (!config_.phoneAnswer.empty() && trimmed(unit) != config_.phoneAnswer) {
        say(phoneWrong);
        return hangUp();
    }
    continueLogin();
}

// Yes prints the list and then goes on with the login just as no does; bulletins are opened by
// number from the main menu, not here.
void SimBoard::onBulletinMenu(const std::string& unit) {
    if (choice(unit) == 'Y') {
        say(bulletinsHeading);
        for (const auto& b : config_.bulletins)
            say(cat({"  ", b.id, "  ", b.title, newLine}));
    }
    if (choice(unit) == 'Y' || choice(unit) == 'N') continueLogin();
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
        title = mainMenuTitle;
        entries = {{config_.bulletinCommand, "Bulletins"},
                   {config_.fileMenuCommand, "Files"},
                   {config_.messageMenuCommand, "Messages"}};
        if (!config_.doorNumber.empty()) entries.push_back({"D", "Doors"});
        break;
    case Menu::message:
        title = messageMenuTitle;
        stage = DropStage::messageMenu;
        step = Step::messageMenu;
        entries = {{"R", "Read"}, {"E", "Enter a message"}};
        if (!config_.doorLetter.empty()) entries.push_back({config_.doorLetter, "TOMCAT mail"});
        entries.push_back({config_.mainMenuCommand, "Main menu"});
        break;
    case Menu::file:
        title = fileMenuTitle;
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

    // Checked before anything is printed, so a call broken here ends without a trace of the menu.
    if (dropsAt(stage)) return hangUp();
    std::string letters;
    std::string options = "\r\n\r\n";
    // One pass fills both texts: the letters for the prompt and the labelled options above it.
    // Expert mode leaves out the options but keeps the letters, and applies to all three menus
    // although it is switched from the main one.
    for (const auto& e : entries) {
        if (!letters.empty()) letters += ' ';
        letters += e.command;
        options += cat({"[", e.command, "] ", e.label, "  "});
    }
    if (!expert_) say(options);
    ask(step, cat({title, letters, menuPromptEnd}));
}

void SimBoard::showHelp() {
    say(config_.hotKeys ? helpHotKeys : helpLines);
}

// The configured commands are tested first, so one of them set to "G" would win over Goodbye. Help
// and expert do not return: they print their line and, like an unknown command, fall through to
// showing the menu again.
void SimBoard::onMainMenu(const std::string& unit) {
    std::string command = menuCommand(unit);
    if (isCommand(command, config_.bulletinCommand)) return showBulletinList();
    if (isCommand(command, config_.fileMenuCommand)) return showMenu(Menu::file);
    if (isCommand(command, config_.messageMenuCommand)) return showMenu(Menu::message);
    if (!config_.doorNumber.empty() && isCommand(command, "D")) {
        if (dropsAt(DropStage::doorList)) return hangUp();
        say(cat({doorsHeading, config_.doorNumber, doorEntry}));
        return ask(Step::doorNumber, doorPrompt);
    }
    if (isCommand(command, "G")) return askLogoff(Menu::main);
    if (isCommand(command, "H")) showHelp();
    if (isCommand(command, "E")) {
        expert_ = !expert_;
        say(expert_ ? expertOn : expertOff);
    }
    showMenu(Menu::main);
}

void SimBoard::onMessageMenu(const std::string& unit) {
    std::string command = menuCommand(unit);
    // The door's letter first: a board may well put its door on "M".
    if (isCommand(command, config_.doorLetter)) return enterDoor();
    if (isCommand(command, "R")) return ask(Step::readWhich, readPrompt);
    if (isCommand(command, "E")) {
        // Clears text, folder and privacy left over from an earlier message, whether that one was
        // saved or aborted.
        draft_ = {};
        return ask(Step::editTo, toPrompt);
    }
    if (isCommand(command, config_.mainMenuCommand)) return showMenu(Menu::main);
    if (isCommand(command, "G")) return askLogoff(Menu::message);
    if (isCommand(command, "H")) showHelp();
    showMenu(Menu::message);
}

// Here the fixed letters U, D and N are tested before the configured main menu command, so they
// win if the two coincide.
void SimBoard::onFileMenu(const std::string& unit) {
    std::string command = menuCommand(unit);
    if (isCommand(command, "U")) {
        if (dropsAt(DropStage::uploadPrompts)) return hangUp();
        return ask(Step::uploadProtocol, protocolPrompt);
    }
    if (isCommand(command, "D")) {
        if (dropsAt(DropStage::downloadPrompts)) return hangUp();
        // The selection outlives a download, so it has to be emptied here or the last round's
        // files would be sent again.
        selected_.clear();
        return ask(Step::downloadProtocol, protocolPrompt);
    }
    if (isCommand(command, "N")) return ask(Step::newFilesSince, newSincePrompt);
    if (isCommand(command, config_.mainMenuCommand)) return showMenu(Menu::main);
    if (isCommand(command, "G")) return askLogoff(Menu::file);
    if (isCommand(command, "H")) showHelp();
    showMenu(Menu::file);
}

// Remembers the menu it was called from, so that a "no" brings the caller back there.
void SimBoard::askLogoff(Menu from) {
    logoffFrom_ = from;
    ask(Step::logoffConfirm, logoffPrompt);
}

void SimBoard::onLogoffConfirm(const std::string& unit) {
    if (choice(unit) == 'Y') return sayGoodbye();
    if (choice(unit) == 'N') showMenu(logoffFrom_);
}

void SimBoard::sayGoodbye() {
    say(cat({goodbye, config_.name, goodbyeEnd}));
    hangUp();
}

// ---- bulletins and messages -----------------------------------------------

void SimBoard::showBulletinList() {
    say(bulletinsHeading);
    for (const auto& b : config_.bulletins)
        say(cat({"  ", b.id, "  ", b.title, newLine}));
    ask(Step::bulletinNumber, bulletinPrompt);
}

void SimBoard::onBulletinNumber(const std::string& unit) {
    std::string id(trimmed(unit));
    if (id.empty()) return showMenu(Menu::main);
    auto found = std::find_if(config_.bulletins.begin(), config_.bulletins.end(),
                              [&](const Bulletin& b) { return upperCase(b.id) == upperCase(id); });
    if (found == config_.bulletins.end()) {
        say(cat({noSuchBulletin, id, ".", newLine}));
    } else {
        showBulletin(*found);
        if (!inCall_) return;
    }
    ask(Step::bulletinNumber, bulletinPrompt);
}

// When the call is to break here, the heading and half the lines still go out: 2 of 5, as the
// division rounds down. The caller is left with a text cut off in the middle.
void SimBoard::showBulletin(const Bulletin& bulletin) {
    bool drop = dropsAt(DropStage::bulletinText);
    say(cat({bulletinTitle, bulletin.id, ": ", bulletin.title, newLine}));
    std::size_t shown = drop ? bulletin.lines.size() / 2 : bulletin.lines.size();
    for (std::size_t i = 0; i < shown; ++i)
        say(cat({bulletin.lines[i], newLine}));
    if (drop) hangUp();
}

void SimBoard::onReadWhich(const std::string& unit) {
    showMessages(std::string(trimmed(unit)));
}

// A number within range shows that one message: "3" of 5 sets first to 2 and last to 3 and prints
// "Message 3 of 5". Anything else shows them all, be it N, A, a blank line, zero or a number past
// the end.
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
        say(cat({messageHeading, std::to_string(i + 1), " of ", std::to_string(all.size()),
                 "\r\nFrom: ", m.from, "\r\nTo: ", m.to, "\r\nSubject: ", m.subject, "\r\n\r\n"}));
        for (const auto& line : m.lines)
            say(cat({line, newLine}));
        // Breaks after the first message has come through whole, so the caller has one complete
        // message but not the closing text.
        if (drop) return hangUp();
    }
    say(endOfMessages);
    showMenu(Menu::message);
}

// ---- the editor -----------------------------------------------------------

void SimBoard::onEditTo(const std::string& unit) {
    draft_.to = trimmed(unit).empty() ? "All" : trimmed(unit);
    ask(Step::editConfirm, cat({confirmTo, draft_.to, yesNoEnd}));
}

void SimBoard::onEditConfirm(const std::string& unit) {
    if (choice(unit) == 'N') return ask(Step::editTo, toPrompt);
    if (choice(unit) == 'Y')
        return config_.fullEditorHeader ? ask(Step::editReceipt, receiptPrompt)
                                        : ask(Step::editSubject, subjectPrompt);
}

void SimBoard::onEditReceipt(const std::string& unit) {
    if (choice(unit) == 'Y' || choice(unit) == 'N') ask(Step::editCarbons, carbonsPrompt);
}

void SimBoard::onEditCarbons(const std::string&) {
    ask(Step::editSubject, subjectPrompt);
}

void SimBoard::onEditSubject(const std::string& unit) {
    draft_.subject = unit;
    if (config_.fullEditorHeader) return ask(Step::editPrivate, privatePrompt);
    beginText();
}

void SimBoard::onEditPrivate(const std::string& unit) {
    if (choice(unit) != 'Y' && choice(unit) != 'N') return;
    draft_.isPrivate = choice(unit) == 'Y';
    beginText();
}

void SimBoard::beginText() {
    if (dropsAt(DropStage::editor)) return hangUp();
    say(textHeading);
    askTextLine();
}

// The number comes from the lines already stored, so after (C)ontinue the count goes on where it
// stopped.
void SimBoard::askTextLine() {
    ask(Step::editText, cat({newLine, std::to_string(draft_.body.size() + 1), ": "}));
}

// The unit is not trimmed, so a typed line of blanks is stored as text; only a truly empty line
// leads to the command prompt.
void SimBoard::onEditText(const std::string& unit) {
    if (unit.empty()) return ask(Step::editCommand, editorCommand);
    draft_.body.push_back(unit);
    askTextLine();
}

// Aborting leaves draft_ filled but does not post it; the next E at the message menu clears it. An
// unknown letter keeps this prompt waiting.
void SimBoard::onEditCommand(const std::string& unit) {
    switch (choice(unit)) {
    case 'S':
        if (dropsAt(DropStage::folderPrompt)) return hangUp();
        return ask(Step::editFolder, folderPrompt);
    case 'A':
        say(aborted);
        return showMenu(Menu::message);
    case 'C':
        return askTextLine();
    }
}

// Accepts a single letter, kept in the case it was typed. Other answers leave the prompt open
// without a word, so nothing is saved until a valid folder comes.
void SimBoard::onEditFolder(const std::string& unit) {
    std::string folder(trimmed(unit));
    if (folder.size() == 1 && std::isalpha(static_cast<unsigned char>(folder[0])))
        saveMessage(folder);
}

void SimBoard::saveMessage(const std::string& folder) {
    draft_.folder = folder;
    posted_.push_back(draft_);
    say(cat({saved, folder, ".", newLine}));
    showMenu(Menu::message);
}

// ---- files ----------------------------------------------------------------

void SimBoard::onUploadProtocol(const std::string& unit) {
    if (choice(unit) == 'Z') return ask(Step::uploadName, uploadName);
    say(zmodemOnly);
    showMenu(Menu::file);
}

// The name is kept in upper case for the transfer request, which is made four prompts later. A
// blank name cancels the upload.
void SimBoard::onUploadName(const std::string& unit) {
    uploadName_ = upperCase(trimmed(unit));
    if (uploadName_.empty()) return showMenu(Menu::file);
    ask(Step::uploadReply, uploadReply);
}

void SimBoard::onUploadReply(const std::string&) {
    ask(Step::uploadSysopOnly, sysopOnly);
}

void SimBoard::onUploadSysopOnly(const std::string& unit) {
    if (choice(unit) == 'Y' || choice(unit) == 'N') ask(Step::uploadDescription1, description1);
}

void SimBoard::onUploadDescription1(const std::string&) {
    ask(Step::uploadDescription2, description2);
}

// The request names the expected file with empty content, since the file itself comes from the
// caller. The answers about area, sysop and description are not stored.
void SimBoard::onUploadDescription2(const std::string&) {
    say(readyToReceive);
    startTransfer(TransferKind::fileUpload, {{uploadName_, ""}}, DropStage::uploadTransfer);
}

void SimBoard::onUploadComment(const std::string&) {
    showMenu(Menu::file);
}

void SimBoard::onDownloadProtocol(const std::string& unit) {
    if (choice(unit) == 'Z') return ask(Step::downloadName, downloadName);
    say(zmodemOnly);
    showMenu(Menu::file);
}

// Collects files one name at a time; a blank line ends the list and leads to the confirmation, or
// back to the menu if nothing was chosen. Names are compared in upper case on both sides, and
// naming a file twice selects it twice.
void SimBoard::onDownloadName(const std::string& unit) {
    std::string name = upperCase(trimmed(unit));
    if (name.empty()) {
        if (selected_.empty()) {
            say(nothingSelected);
            return showMenu(Menu::file);
        }
        return ask(Step::downloadConfirm,
                   cat({newLine, std::to_string(selected_.size()), downloadConfirm}));
    }
    auto found = std::find_if(config_.files.begin(), config_.files.end(),
                              [&](const OfferedFile& f) { return upperCase(f.name) == name; });
    if (found == config_.files.end()) {
        say(cat({newLine, name, notOffered}));
    } else {
        selected_.push_back(*found);
        say(cat({"\r\n  ", found->name, "  ", std::to_string(found->content.size()), bytesSuffix}));
    }
    ask(Step::downloadName, downloadName);
}

void SimBoard::onDownloadConfirm(const std::string& unit) {
    if (choice(unit) == 'Y') {
        say(readyToSend);
        return startTransfer(TransferKind::fileDownload, selected_, DropStage::downloadTransfer);
    }
    if (choice(unit) == 'N') showMenu(Menu::file);
}

void SimBoard::onNewFilesSince(const std::string&) {
    showNewFiles();
}

// Lists all configured files, whatever date was typed at the prompt.
void SimBoard::showNewFiles() {
    bool drop = dropsAt(DropStage::newFileList);
    say(newFilesHeading);
    const auto& files = config_.files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A list to be cut stops halfway: with 5 files two are printed and the call ends at the
        // third.
        if (drop && i >= files.size() / 2) return hangUp();
        say(cat({"  ", files[i].name, "  ", std::to_string(files[i].content.size()), bytesSuffix,
                 newLine}));
    }
    // Only an empty list gets here with drop set, as the loop above hangs up within any list of
    // one file or more.
    if (drop) return hangUp();
    showMenu(Menu::file);
}

// ---- the door -------------------------------------------------------------

void SimBoard::onDoorNumber(const std::string& unit) {
    std::string number(trimmed(unit));
    if (!number.empty() && number == config_.doorNumber) return enterDoor();
    if (!number.empty()) say(cat({noSuchDoor, number, ".", newLine}));
    showMenu(Menu::main);
}

void SimBoard::enterDoor() {
    say(cat({doorBanner, config_.effectivePacketId(), qwkExtension, ".", newLine}));
    showDoorMenu();
}

void SimBoard::showDoorMenu() {
    if (dropsAt(DropStage::doorMenu)) return hangUp();
    ask(Step::doorMenu, doorMenu);
}

// The door is a program of its own: it reads whole lines whatever the board
// does, and its commands take the protocol letter after them ("DZ").
void SimBoard::onDoorMenu(const std::string& unit) {
    std::string command = upperCase(trimmed(unit));
    switch (command.empty() ? '\0' : command[0]) {
    case 'U': {
        std::string rep = config_.effectivePacketId() + std::string(repExtension);
        say(cat({repStart, rep, repStartEnd}));
        return startTransfer(TransferKind::repPacket, {{rep, ""}}, DropStage::repTransfer);
    }
    case 'D':
        return ask(Step::doorScan, scanPrompt);
    case 'R':
        say(pointersReset);
        break;
    case 'H':
        say(doorHelp);
        break;
    // Goodbye in the door ends the call at once, without the confirmation the board's own menus
    // ask for.
    case 'G':
        return sayGoodbye();
    case 'Q':
        say(doorExit);
        // Leads to the main menu even if the door was entered from the message menu.
        return showMenu(Menu::main);
    }
    showDoorMenu();
}

void SimBoard::onDoorScan(const std::string&) {
    // The break leaves the unfinished scanning line as the last text, as if the door had died
    // while packing.
    if (dropsAt(DropStage::packetPrompt)) {
        say(scanning);
        return hangUp();
    }
    std::string qwk = config_.effectivePacketId() + std::string(qwkExtension);
    // The conferences typed do not matter: the count is that of all configured messages, and the
    // packet's content is chosen later, in onDoorDownload().
    ask(Step::doorDownload,
        cat({scanning, std::to_string(config_.messages.size()), packed, qwk, packetPrompt}));
}

void SimBoard::onDoorDownload(const std::string& unit) {
    char c = choice(unit);
    if (c == 'N') return showDoorMenu();
    if (c != 'Y' && c != 'G') return;
    // Remembered until transferDone(), where G says goodbye after the packet and Y shows the door
    // menu again. It is set for both answers so that an earlier G cannot linger.
    goodbyeAfterPacket_ = c == 'G';
    std::string qwk = config_.effectivePacketId() + std::string(qwkExtension);
    // Without configured content the packet is one line naming the board, so the transfer still
    // has some bytes to carry.
    std::string content = config_.qwkContent.empty() ? cat({qwkPlaceholder, config_.name, newLine})
                                                     : config_.qwkContent;
    say(cat({qwkStart, qwk, qwkStartEnd}));
    startTransfer(TransferKind::qwkPacket, {{qwk, content}}, DropStage::qwkTransfer);
}

} // namespace nrover::sim
