/*
 * Turns the argument words into one CommandLine in a single pass: options are consumed up to the
 * first word that is none, and the rest is joined into the session name. Where several options are
 * given, the one of greater weight sets the action.
 */
#include "cli/command_line.h"

#include "session/program_conf.h"

#include <string_view>

namespace nrover {

namespace {

constexpr std::string_view endOfOptions = "--";

struct OptionWord {
    std::string_view word;
    CommandAction action;
};

constexpr OptionWord options[] = {
    {"--help", CommandAction::help},       {"-h", CommandAction::help},
    {"--version", CommandAction::version}, {"-V", CommandAction::version},
    {"--check", CommandAction::check},
};

// Which of two options given together decides what the program does.
int weight(CommandAction action) {
    // Only the order of the weights matters. Equal weights keep the earlier option, so "--help
    // --version" gives help.
    switch (action) {
    case CommandAction::refused:
        return 3;
    case CommandAction::help:
    case CommandAction::version:
        return 2;
    case CommandAction::check:
        return 1;
    case CommandAction::run:
        break;
    }
    return 0;
}

// A lone "-" is not an option and begins the session name.
bool isOptionWord(std::string_view word) {
    return word.size() > 1 && word[0] == '-';
}

constexpr std::string_view linesOption = "--lines";

} // namespace

CommandLine readCommandLine(const std::vector<std::string>& words) {
    CommandLine line;
    std::size_t i = 0;
    for (; i < words.size() && isOptionWord(words[i]); ++i) {
        if (words[i] == endOfOptions) {
            ++i;
            break;
        }
        if (words[i] == linesOption) {
            line.lines = i + 1 < words.size() ? readLineCount(words[i + 1]) : 0;
            // A line count of 0 stands for a missing or unusable number. Only the first refusal is
            // recorded, so the option and the text about its value stay a pair.
            if (line.lines == 0 && line.refusedOption.empty()) {
                line.refusedOption = words[i];
                line.refusedValue = "needs a number of lines from 1 to " + std::to_string(maxLines);
                line.action = CommandAction::refused;
            }
            // The value is skipped even when refused; otherwise it would be read as an option or
            // as the session name.
            if (i + 1 < words.size()) ++i;
            continue;
        }
        CommandAction action = CommandAction::refused;
        for (const OptionWord& option : options)
            if (words[i] == option.word) action = option.action;
        // An action still refused after the search means that no table entry matched.
        if (action == CommandAction::refused && line.refusedOption.empty())
            line.refusedOption = words[i];
        if (weight(action) > weight(line.action)) line.action = action;
    }
    for (std::size_t first = i; i < words.size(); ++i)
        line.sessionTail += (i > first ? " " : "") + words[i];
    return line;
}

} // namespace nrover
