#pragma once
// Every text the program looks for in the current line, each once, by name.
// The current line is in capitals, so are the texts. The line buffer's
// automaton is built from this table once, and every question about the line
// names its text by id, so no text is looked for that is not listed here.
//
// It sits with the line buffer, below the dialer and the prompts that ask it.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace nrover {

enum class PromptId : std::uint8_t {
    // The automatic answers, in the order they are tried.
    notInUserList,
    noCarrier,
    msg,
    specialBulletin,
    enterInBrackets,
    enterInAngles,
    detailedMessage,
    caution,
    firstName,
    lastName,
    monthDaySlash,
    monthDayYear4,
    monthDayDash,
    dayMonthYear4,
    yearDayDash,
    yearDaySlash,
    yearMonthDash,
    yearMonthSlash,
    phoneNumber,
    correctYesNo,
    lookingUp,
    bulletinMenuQuestion,
    bulletinMenuYesNo,
    nonstop,
    // The dial's result words, from the line's second character.
    dialBusy,
    dialNoCarrier,
    dialConnect,
    dialError,
    // The menus, from the line's second character.
    mainMenu,
    messageMenu,
    fileMenu,
    // The prompts that the tasks and message posting wait for.
    select,
    readyToSend,
    readyToReceive,
    packetConfirm,
    doorMenu,
    enterDoor,
    enterBulletin,
    saveFolder,
    carrierDrop,
};

struct PromptEntry {
    PromptId id;
    std::string_view text; // never empty
};

inline constexpr PromptEntry promptRegistry[] = {
    {PromptId::notInUserList, "WAS NOT FOUND IN THE USER LIST"},
    {PromptId::noCarrier, "NO CARRIER"},
    {PromptId::msg, "MSG "},
    {PromptId::specialBulletin, "SPECIAL BULLETIN"},
    {PromptId::enterInBrackets, "[ENTER]"},
    {PromptId::enterInAngles, "<ENTER>"},
    {PromptId::detailedMessage, "DETAILED MESSAGE"},
    {PromptId::caution, "CAUTION!"},
    {PromptId::firstName, "FIRST NAME? "},
    {PromptId::lastName, "LAST NAME? "},
    {PromptId::monthDaySlash, "MM/DD"},
    {PromptId::monthDayYear4, "MM-DD-YYYY"},
    {PromptId::monthDayDash, "MM-DD"},
    {PromptId::dayMonthYear4, "DD-MM-YYYY"},
    {PromptId::yearDayDash, "YY-DD"},
    {PromptId::yearDaySlash, "YY/DD"},
    {PromptId::yearMonthDash, "YY-MM"},
    {PromptId::yearMonthSlash, "YY/MM"},
    {PromptId::phoneNumber, "XXX-"},
    {PromptId::correctYesNo, "CORRECT [Y/N]"},
    {PromptId::lookingUp, "LOOKING UP"},
    {PromptId::bulletinMenuQuestion, "BULLETIN MENU? [Y/N]"},
    {PromptId::bulletinMenuYesNo, "BULLETIN MENU [Y/N]?"},
    {PromptId::nonstop, "]ONSTOP"},
    {PromptId::dialBusy, "BU"},
    {PromptId::dialNoCarrier, "NO"},
    {PromptId::dialConnect, "CO"},
    {PromptId::dialError, "ERR"},
    {PromptId::mainMenu, "MAIN MENU"},
    {PromptId::messageMenu, "MESSAGE MENU"},
    {PromptId::fileMenu, "FILE MENU"},
    {PromptId::select, "SELECT:"},
    {PromptId::readyToSend, "READY TO SEND"},
    {PromptId::readyToReceive, "READY TO RECEIVE"},
    {PromptId::packetConfirm, "[Y/N/G]?"},
    {PromptId::doorMenu, "TOMCAT MENU [D U R H G Q]:"},
    {PromptId::enterDoor, "ENTER DOOR"},
    {PromptId::enterBulletin, "ENTER BULLETIN"},
    {PromptId::saveFolder, "SAVE TO WHICH FOLDER"},
    {PromptId::carrierDrop, "NO C"},
};

inline constexpr std::size_t promptCount = std::size(promptRegistry);

constexpr std::size_t promptIndex(PromptId id) {
    return static_cast<std::size_t>(id);
}

constexpr std::string_view promptText(PromptId id) {
    return promptRegistry[promptIndex(id)].text;
}

// Each entry stands at its id's place, so a text is found by its id alone.
inline constexpr bool promptRegistryInIdOrder = [] {
    for (std::size_t i = 0; i < promptCount; ++i)
        if (promptIndex(promptRegistry[i].id) != i || promptRegistry[i].text.empty()) return false;
    return promptIndex(PromptId::carrierDrop) + 1 == promptCount;
}();
static_assert(promptRegistryInIdOrder, "the registry lists every id once, in id order");
// The line buffer keeps one bit per text for what the line holds.
static_assert(promptCount <= 64, "the line buffer's mask holds 64 texts");

} // namespace nrover
