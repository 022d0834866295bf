#pragma once
// How one board speaks: the texts the program waits for, the keystrokes of
// each step of the task sequence, the automatic answers, where texts are
// looked for (the current line, or the board's screen) and how the mail
// packet is named. The built-in dialect is the program's own dialogue; a
// dialect file (dialect_file.h) starts from it and replaces parts by name.
#include "session/keys.h"
#include "session/line_buffer.h"
#include "session/prompt_registry.h"
#include "session/prompt_set.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

// The steps of the task sequence whose keystrokes a dialect gives.
enum class Step : std::uint8_t {
    login,         // after the connection, before the first main menu
    setUp,         // at the main menu, once logged in
    bulletin,      // one bulletin request: {command} and {request}
    bulletinLeave, // at the bulletin prompt
    read,          // the read command with {arguments}
    postStart,     // a message's start at the message menu
    postSave,      // a message's end, before the folder prompt
    doorByLetter,  // to the message menu that lists the door
    doorByNumber,  // to the door list
    doorSelect,    // the door itself: {door}
    doorUpload,    // the reply packet's upload
    doorDownload,  // the mail packet's download
    doorConfirm,   // at the packet confirmation
    doorLeave,     // back to the main menu
    upload,        // at the file menu
    uploadDetails, // {file} {reply} {description1} {description2}
    uploadDone,    // after the transfer
    download,      // at the file menu
    downloadStart, // before the names
    downloadName,  // each name: {name}
    downloadEnd,   // after the names
    downloadDone,  // after the transfer
    newFiles,      // at the file menu
    logOff,        // at the main menu, after the log-off settings' keys
};
inline constexpr std::size_t stepCount = static_cast<std::size_t>(Step::logOff) + 1;

// The waits a dialect may change, by the prompt registry's ids.
inline constexpr std::array waitIds = {
    PromptId::mainMenu,    PromptId::messageMenu,    PromptId::fileMenu,      PromptId::select,
    PromptId::readyToSend, PromptId::readyToReceive, PromptId::packetConfirm, PromptId::doorMenu,
    PromptId::enterDoor,   PromptId::enterBulletin,  PromptId::saveFolder,    PromptId::carrierDrop,
};

// Where texts are looked for when an entry does not say.
enum class MatchPlace : std::uint8_t { line, screen };
// The mail packet: named by the packet ID, or any single *.QWK that arrives.
enum class PacketName : std::uint8_t { id, any };

struct Wait {
    PromptTest test = PromptTest::contains;
    bool skipped = false; // "none": the step goes on without waiting
    bool operator==(const Wait&) const = default;
};

struct AnswerRow {
    std::string name;
    PromptQuestion question; // its text at question.id's place of the dialect's texts
    Keys reply;
    bool hangUp = false;    // the line has dropped: end the call, nothing sent
    std::string activity;   // shown before the reply, when not empty
    bool loginOnly = false; // answers only until the login has worked
    // Whether the reply types the password (alone or in the login line):
    // a board that asks for it a third time has refused it.
    bool sendsLogin() const;
    bool operator==(const AnswerRow&) const = default;
};

// The texts the answer rows look for, by how: bit i for the text at place i.
// A line that starts with a text contains it too. Once logged in the login's
// rows are left out.
struct AnswerMasks {
    PromptAutomaton::Mask contains = 0;
    PromptAutomaton::Mask endsWith = 0;
};

// What is worked out from a dialect on first use. A copy starts without it,
// as the copy may then be changed.
template <typename T>
struct Derived {
    Derived() = default;
    Derived(const Derived&) {}
    Derived& operator=(const Derived&) {
        value.reset();
        return *this;
    }
    mutable std::shared_ptr<const T> value;
};

struct Dialect {
    std::string name; // "built-in", or the file's name without ".dialect"
    MatchPlace match = MatchPlace::line;
    PacketName packet = PacketName::id;
    std::vector<std::string> texts;        // at the registry's places, then the rows' own
    std::array<Wait, promptCount> waits{}; // at the registry's places; only waitIds count
    std::vector<AnswerRow> answers;
    std::array<Keys, stepCount> steps{};

    const Wait& wait(PromptId id) const { return waits[promptIndex(id)]; }
    const Keys& keys(Step step) const { return steps[static_cast<std::size_t>(step)]; }
    std::string_view text(PromptId id) const { return texts[promptIndex(id)]; }

    // The texts with their automaton, made at the first call: the program's
    // own set while the texts are the registry's.
    const PromptSet& promptSet() const;

    const AnswerMasks& answerMasks(bool loggedIn) const;

    // Whether any wait or answer looks at the board's screen.
    bool looksAtScreen() const;

    // Equal in everything but the name.
    bool sameAs(const Dialect& other) const;

private:
    Derived<PromptSet> set_;
    Derived<AnswerMasks> masks_;         // during the login
    Derived<AnswerMasks> loggedInMasks_; // after it
};

const Dialect& builtInDialect();

// The names a dialect file uses.
std::string_view stepName(Step step);
std::optional<Step> stepNamed(std::string_view name);
std::string_view waitName(PromptId id);
std::optional<PromptId> waitNamed(std::string_view name);
// A wait for a menu title (tested from the line's second character) or a prompt.
bool isMenuWait(PromptId id);
std::string_view testName(PromptTest test);
std::optional<PromptTest> testNamed(std::string_view name);

// The placeholders a key text may hold, and what each stands for.
struct Placeholder {
    std::string_view name;
    std::string_view meaning;
};
std::span<const Placeholder> placeholders();
bool isPlaceholder(std::string_view name);

} // namespace nrover
