#pragma once
// What one simulated board is like: how its modem line answers a dial, what
// its login asks, which menu commands it takes, what it offers (bulletins,
// messages, the mail packet, files) and how it misbehaves. Plain data with
// usable defaults: a config with a name, a phone number, a user name and a
// password is a well-behaved board with line-oriented menus.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nrover::sim {

struct OfferedFile {
    std::string name;
    std::string content;
};

struct Bulletin {
    std::string id; // what the caller types at the bulletin prompt, e.g. "3"
    std::string title;
    std::vector<std::string> lines;
};

struct BoardMessage {
    std::string from;
    std::string to;
    std::string subject;
    std::vector<std::string> lines;
};

// Where a board can drop the carrier. Login prompts and menus drop where the
// board would show them (the prompt never appears); the job stages drop in
// the middle of what the job shows; the transfer stages cut the transfer short.
enum class DropStage {
    never,
    // login
    firstNamePrompt,
    lastNamePrompt,
    correctPrompt,
    passwordPrompt,
    datePrompt,
    phonePrompt,
    pressEnterPrompt,
    morePrompt,
    bulletinMenuPrompt,
    // menus
    mainMenu,
    messageMenu,
    fileMenu,
    doorMenu,
    // inside the jobs
    bulletinText,
    messageReading,
    doorList,
    packetPrompt,
    uploadPrompts,
    downloadPrompts,
    newFileList,
    editor,
    folderPrompt,
    // transfers
    repTransfer,
    qwkTransfer,
    uploadTransfer,
    downloadTransfer,
};

// The stage's name in a config file ("main-menu"), and back.
std::string_view dropStageName(DropStage stage);
std::optional<DropStage> dropStageFromName(std::string_view name);

std::vector<Bulletin> sampleBulletins();
std::vector<BoardMessage> sampleMessages();
std::vector<OfferedFile> sampleFiles();

struct BoardConfig {
    // The telephone side.
    std::string name;
    std::string phone; // dial string; blanks, dashes, brackets and commas are not significant
    int connectSpeed = 2400;
    int answerDelayMs = 1000; // from the dial to BUSY or CONNECT
    int busyCount = 0;        // the first n dials get BUSY
    int noAnswerCount = 0;    // the next n ring out: NO CARRIER after the modem's S7
    bool alwaysBusy = false;
    bool neverAnswer = false;

    // The login. The first-name prompt expects "NAME;PASSWORD" (a name
    // without a password part is asked for it).
    std::string userName;
    std::string password;
    std::vector<std::string> welcomeLines; // before the first-name prompt; empty: one greeting
    // A pause between the welcome and the first-name prompt, as a real board
    // takes to look the line over; what the caller types meanwhile is cleared,
    // unread, before the prompt is shown.
    int loginPauseMs = 0;
    bool lastNamePrompt = false;
    bool correctPrompt = false; // "... is that CORRECT [Y/N]? " after the name
    bool lookingUp = false;     // "Looking up ..." while the record is found
    std::string dateForm;       // e.g. "MM-DD-YYYY": ask the birth date in that form
    std::string dateAnswer;     // the reply the board accepts; empty: any
    bool phonePrompt = false;   // "(XXX-XXX-XXXX)"
    std::string phoneAnswer;    // empty: any
    std::vector<std::string> pressEnterPrompts; // each shown in turn, answered by Enter
    std::vector<std::string> newsLines;         // shown after the checks
    bool morePrompt = false;                    // the news ends with a "[N]onstop" more prompt
    std::string bulletinMenuPrompt;             // e.g. "View the BULLETIN MENU? [Y/N]"
    int maxLoginTries = 3;

    // The menus. With hot keys every menu and every one-letter question
    // takes a single key; name, number and text prompts always take lines.
    bool hotKeys = false;
    std::string bulletinCommand = "B";
    std::string fileMenuCommand = "F";
    std::string messageMenuCommand = "M";
    std::string mainMenuCommand = "Q"; // from the message or file menu back to the main menu
    std::string doorLetter;            // message-menu letter of the mail door; empty: none
    std::string doorNumber = "1";      // its number in the main menu's door list; empty: no list
    bool fullEditorHeader = false;     // the editor also asks receipt, carbon copies, private
    // Full-screen ANSI screens (screen_style.cpp) in place of the line menus:
    // a terminal detection, a lightbar, a login form, pauses, yes / no
    // lightbars, menus "MAIN MENU", "MESSAGE AREA", "FILE BASE" with a "cmd:"
    // prompt that lose keys typed while they draw, and offline mail on the
    // message menu ("O": E exports the packet, D A and the protocol list's
    // second entry download it).
    bool ansiScreens = false;
    bool randomPacketName = false; // the mail packet comes as XXXXXXXX.QWK

    // Over telnet, before its first screen, as boards on today's telnet scene
    // do (terminal_questions.h): ask the caller's terminal type and window
    // size (DO TTYPE, DO NAWS), and where its cursor is (ESC[6n), each
    // question waiting up to askWaitMs for its answer.
    bool askTerminal = false;
    bool askCursor = false;
    int askWaitMs = 3000;

    // What it offers.
    std::vector<Bulletin> bulletins = sampleBulletins();
    std::vector<BoardMessage> messages = sampleMessages();
    std::string packetId; // base name of its QWK and REP packets; empty: from the name
    std::string qwkContent;
    std::vector<OfferedFile> files = sampleFiles();
    // Sent unasked along with every packet and download (a hostile board); a
    // name may hold folders ("mail/OTHER.REP").
    std::vector<OfferedFile> extraSends;
    int sendRate = 0; // bytes a second its sends trickle at (a stalling board); 0: full speed

    // Misbehaviour.
    bool refusePassword = false; // every password is wrong
    int refusePasswordTimes = 0; // the first n right passwords are refused all the same
    bool neverShowMenu = false;  // falls silent after the login
    int fullCount = 0; // the first n calls answered are told all nodes are busy, then hung up
    bool alwaysFull = false;
    DropStage dropAt = DropStage::never;
    int dropOnVisit = 1;       // the nth time the stage comes in a call
    bool dropSilently = false; // at dropAt the board keeps the line but falls silent for good
    double noiseRate = 0;      // chance per byte the board sends that it is garbled or doubled
    std::uint32_t noiseSeed = 1;

    // packetId, or one made from the name (letters and digits, at most 8, upper case).
    std::string effectivePacketId() const;
};

// Reads boards from the text of a config file. One "key = value" per line;
// blank lines and lines starting with "#" are skipped; keys are case-blind;
// values are trimmed. "name" starts a new board; the other keys set fields of
// the board started last. Lists are built by repeating a key; the first
// bulletin, message or file of a board replaces the samples. Yes/no keys take
// yes/no, y/n, true/false, on/off or 1/0.
//
//   name = Alpha                   phone = 555-1234        speed = 2400
//   answer_delay_ms = 1000         busy = 2                no_answer = 1
//   always_busy = yes              never_answer = yes
//   user = JOHN SMITH              password = SECRET
//   welcome = <line>               login_pause_ms = 2000
//   last_name_prompt = yes         correct_prompt = yes
//   looking_up = yes               date_prompt = MM-DD-YYYY date_answer = 01021965
//   phone_prompt = yes             phone_answer = 555-0000
//   press_enter = <prompt text>    news = <line>           more_prompt = yes
//   bulletin_menu_prompt = <text>  max_login_tries = 3
//   hot_keys = yes                 bulletin_command = B    file_menu_command = F
//   message_menu_command = M       main_menu_command = Q
//   door_letter = T                door_number = 7         full_editor_header = yes
//   screens = ansi                 random_packet_name = yes
//   ask_terminal = yes             ask_cursor = yes        ask_wait_ms = 3000
//   bulletin = <id> | <title> | <line> | <line> ...
//   message = <from> | <to> | <subject> | <line> | <line> ...
//   packet_id = ALPHA              qwk = <packet content>  file = <name> | <content>
//   qwk_file = <path>              file_path = <name> | <path>
//   extra_send = <name> | <content>  send_rate = <bytes a second>
//   refuse_password = yes | <n>    never_show_menu = yes
//   full = <n>                     always_full = yes
//   drop_at = <stage> [<visit>]    (stage names as dropStageName gives them)
//   fall_silent_at = <stage> [<visit>]   (as drop_at, but the line stays up)
//   noise = <rate> [<seed>]
//
// qwk_file and file_path take the content from the bytes of a file, read
// through readFile (which throws std::runtime_error when it cannot); without a
// reader they are refused.
//
// Throws std::invalid_argument naming the line for an unknown key, a bad
// value, a file that cannot be read, or a key before the first "name".
using FileReader = std::function<std::string(const std::string& path)>;
std::vector<BoardConfig> parseBoardConfigs(std::string_view text, const FileReader& readFile = {});

// Reads the config file at path; the paths in it are relative to its directory.
// Throws std::invalid_argument when it cannot be read or parsed.
std::vector<BoardConfig> loadBoardConfigs(const std::string& path);

} // namespace nrover::sim
