#pragma once
// One simulated board behind the modem: from the greeting after CONNECT
// through the login, the main, message and file menus, the bulletins, the
// editor and the TOMCAT mail door to the good-bye. It reads its input as a
// type-ahead queue and acts on each line or key in order, so commands typed
// ahead of its prompts work as they do on a real board.
//
// The board never looks at a clock of its own: each call says what time it
// is, and everything the board sends is stamped with the time it goes out
// (never before the time it was given). The modem collects that output with
// takeOutput() after every call.
//
// What the board records (its transcript) is every unit it read while a call
// was up, in order, across all calls:
//   - at a prompt that takes a line (every prompt of a board without hot
//     keys, and the name, number and text prompts of one with them): the
//     bytes up to the CR, without the CR; a lone CR is an empty unit;
//   - at a prompt that takes a key (menus and one-letter questions of a board
//     with hot keys): each byte is a unit of its own; a CR that directly
//     follows a key belongs to that key and is no unit, any other CR is an
//     empty unit.
// Line feeds are dropped everywhere. Bytes still waiting in the type-ahead
// queue when the call ends were never read and are not recorded, nor are
// those that came during the pause before the first prompt; neither are
// the answers that a line mode menu command carries after ";" (as in "g;y"),
// which are part of their command's unit.
#include "sim/board_config.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace nrover::sim {

struct PostedMessage {
    std::string to;
    std::string subject;
    std::vector<std::string> body;
    std::string folder;
    bool isPrivate = false;
};

enum class TransferKind { qwkPacket, repPacket, fileDownload, fileUpload };

// A ZMODEM transfer the board starts. For the board's sends (the QWK packet,
// a file batch) the files hold names and contents; for its receives (the REP
// packet, an upload) the name it expects and no content.
struct TransferRequest {
    std::string boardName;
    TransferKind kind = TransferKind::qwkPacket;
    std::vector<OfferedFile> files;
    bool cutShort = false; // the carrier drops in the middle of it
    int sendRate = 0;      // bytes a second the board's sends trickle at; 0: as fast as they go

    bool boardSends() const {
        return kind == TransferKind::qwkPacket || kind == TransferKind::fileDownload;
    }
};

// Something the board puts on the line, in order.
struct LineEvent {
    enum class Kind { text, transfer, carrierDrop };
    Kind kind = Kind::text;
    std::int64_t atMs = 0;
    std::string bytes;        // text
    TransferRequest transfer; // transfer
};

class SimBoard {
public:
    explicit SimBoard(BoardConfig config);

    const BoardConfig& config() const { return config_; }

    // A dial of this board's number: counts it and says how the line answers.
    enum class DialAnswer { busy, noAnswer, connect };
    DialAnswer answerDial();

    // The modem has connected; the board greets the caller at atMs.
    void connect(std::int64_t atMs);
    // Bytes from the caller. Ignored outside a call.
    void receive(std::string_view bytes, std::int64_t nowMs);
    // The transfer the board started (the last transfer event) has ended;
    // until then the board reads nothing.
    void transferDone(std::int64_t nowMs);
    // The caller hung up: the call is over, unread input is gone.
    void lineCut();
    // True from connect() until the board hangs up or the line is cut.
    bool inCall() const { return inCall_; }

    std::vector<LineEvent> takeOutput();

    const std::vector<std::string>& transcript() const { return transcript_; }
    const std::vector<PostedMessage>& posted() const { return posted_; }
    const std::vector<TransferRequest>& transfers() const { return transfers_; }
    int connects() const { return connects_; }

private:
    enum class Step {
        none, // not reading: no call, hung up, fallen silent or in a transfer
        firstName,
        lastName,
        notFound,
        correct,
        password,
        date,
        phone,
        pressEnter,
        more,
        bulletinMenu,
        mainMenu,
        bulletinNumber,
        doorNumber,
        logoffConfirm,
        messageMenu,
        readWhich,
        editTo,
        editConfirm,
        editReceipt,
        editCarbons,
        editSubject,
        editPrivate,
        editText,
        editCommand,
        editFolder,
        fileMenu,
        uploadProtocol,
        uploadName,
        uploadReply,
        uploadSysopOnly,
        uploadDescription1,
        uploadDescription2,
        uploadComment,
        downloadProtocol,
        downloadName,
        downloadConfirm,
        newFilesSince,
        doorMenu,
        doorScan,
        doorDownload,
        // a full-screen board (screen_style.cpp)
        lightbar,
        formName,
        formPassword,
        screenPause,
        oneliner,
        newscan,
        screenMain,
        screenMessage,
        screenFile,
        screenLogoff,
        offlineMail,
        downloadManager,
        protocolSelect, // the last; ruleOf() has a row for each step, in this order
    };
    enum class LoginPhase {
        lastName,
        correct,
        userCheck,
        lookingUp,
        password,
        passwordCheck,
        date,
        phone,
        pressEnter,
        news,
        bulletinMenu,
        done,
    };
    enum class Menu { main, message, file };

    // What the board does at each step: whether the step takes a key (on a
    // board with hot keys; otherwise every step takes a line) and which
    // member acts on the unit read there. The table is in ruleOf().
    using Handler = void (SimBoard::*)(const std::string& unit);
    struct StepRule {
        Step step;
        bool takesKey;
        Handler onUnit; // none at Step::none
    };
    static const StepRule& ruleOf(Step step);

    // Input.
    bool readsKey() const;
    void dropTerminalReports();
    bool takeUnit(std::string& unit);
    void pump();
    void handle(const std::string& unit);
    std::string menuCommand(const std::string& unit);
    bool isCommand(const std::string& command, std::string_view expected) const;
    char choice(const std::string& unit) const;

    // Output.
    void say(std::string_view text);
    void ask(Step step, std::string_view prompt);
    bool dropsAt(DropStage stage);
    void hangUp();
    void startTransfer(TransferKind kind, std::vector<OfferedFile> files, DropStage stage);

    // Login.
    void askFirstName();
    void continueLogin();
    void failedTry();
    void onFirstName(const std::string& unit);
    void onLoginPrompt(const std::string& unit);
    void onNotFound(const std::string& unit);
    void onCorrect(const std::string& unit);
    void onPassword(const std::string& unit);
    void onDate(const std::string& unit);
    void onPhone(const std::string& unit);
    void onBulletinMenu(const std::string& unit);

    // Menus.
    void showMenu(Menu menu);
    void showHelp();
    void onMainMenu(const std::string& unit);
    void onMessageMenu(const std::string& unit);
    void onFileMenu(const std::string& unit);
    void askLogoff(Menu from);
    void onLogoffConfirm(const std::string& unit);
    void sayGoodbye();

    // Bulletins and messages.
    void showBulletinList();
    void onBulletinNumber(const std::string& unit);
    void showBulletin(const Bulletin& bulletin);
    void onReadWhich(const std::string& unit);
    void showMessages(const std::string& which);

    // The editor.
    void onEditTo(const std::string& unit);
    void onEditConfirm(const std::string& unit);
    void onEditReceipt(const std::string& unit);
    void onEditCarbons(const std::string& unit);
    void onEditSubject(const std::string& unit);
    void onEditPrivate(const std::string& unit);
    void beginText();
    void askTextLine();
    void onEditText(const std::string& unit);
    void onEditCommand(const std::string& unit);
    void onEditFolder(const std::string& unit);
    void saveMessage(const std::string& folder);

    // Files.
    void onUploadProtocol(const std::string& unit);
    void onUploadName(const std::string& unit);
    void onUploadReply(const std::string& unit);
    void onUploadSysopOnly(const std::string& unit);
    void onUploadDescription1(const std::string& unit);
    void onUploadDescription2(const std::string& unit);
    void onUploadComment(const std::string& unit);
    void onDownloadProtocol(const std::string& unit);
    void onDownloadName(const std::string& unit);
    void onDownloadConfirm(const std::string& unit);
    void onNewFilesSince(const std::string& unit);
    void showNewFiles();

    // The door.
    void onDoorNumber(const std::string& unit);
    void enterDoor();
    void showDoorMenu();
    void onDoorMenu(const std::string& unit);
    void onDoorScan(const std::string& unit);
    void onDoorDownload(const std::string& unit);

    // A full-screen board.
    void screenConnect();
    void onLightbar(const std::string& unit);
    void onFormName(const std::string& unit);
    void onFormPassword(const std::string& unit);
    void screenPause(Step next);
    void onScreenPause(const std::string& unit);
    void onOneliner(const std::string& unit);
    void onNewscan(const std::string& unit);
    void showScreenMenu(Menu menu);
    void onScreenMenu(const std::string& unit);
    void onScreenLogoff(const std::string& unit);
    void menuDrawn();
    void showOfflineMail();
    void exportPacket();
    void onOfflineMail(const std::string& unit);
    void onDownloadManager(const std::string& unit);
    void showProtocols();
    void onProtocolSelect(const std::string& unit);
    void screenTransferDone();

    BoardConfig config_;
    std::mt19937 noise_;
    std::vector<std::string> transcript_;
    std::vector<PostedMessage> posted_;
    std::vector<TransferRequest> transfers_;
    std::vector<LineEvent> output_;
    int dials_ = 0;
    int connects_ = 0;
    int passwordsRefused_ = 0;

    // The call in progress.
    bool inCall_ = false;
    bool silent_ = false; // fell silent at its drop stage: reads and says nothing more
    std::int64_t clockMs_ = 0;
    std::int64_t deafUntilMs_ = 0; // what arrives before this is not read (the login pause)
    Step step_ = Step::none;
    std::string input_;
    std::vector<std::string> stacked_; // answers carried by a menu command after ";"
    bool afterKey_ = false;
    bool awaitingTransfer_ = false;
    TransferKind transferKind_ = TransferKind::qwkPacket;
    bool cutShort_ = false;
    bool goodbyeAfterPacket_ = false;
    std::map<DropStage, int> visits_;
    LoginPhase login_ = LoginPhase::lastName;
    std::size_t pressEnterIndex_ = 0;
    int tries_ = 0;
    std::string callerName_;
    std::string callerPassword_;
    bool passwordGiven_ = false;
    bool expert_ = false;
    Menu logoffFrom_ = Menu::main;
    PostedMessage draft_;
    std::vector<OfferedFile> selected_;
    std::string uploadName_;
    Step afterPause_ = Step::none;
    Menu screenMenu_ = Menu::main;
    int menusShown_ = 0;
    bool packetQueued_ = false;
    bool exported_ = false;   // this call's packet is made: a second export finds nothing new
    bool nahFocused_ = false; // the oneliner's yes / no lightbar
    int protocolFocus_ = 0;   // the protocol list's lightbar
    int downloadsEver_ = 0;   // the first download earns an achievement
};

} // namespace nrover::sim
