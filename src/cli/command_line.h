#pragma once
// The program's command line: options first, then the session name. The
// session name is the first word that is not an option, with the words after
// it (a name may hold blanks); "--" ends the options, so a name may begin
// with "-".
#include <string>
#include <vector>

namespace nrover {

enum class CommandAction {
    run,     // a mail run of the session named (or typed at the prompt)
    check,   // read the files as a run would and report what is wrong
    help,    // the usage and what the program reads and writes
    version, // the program's version and the libraries it runs with
    refused, // an option the program does not know
};

struct CommandLine {
    CommandAction action = CommandAction::run;
    // The session name as given: the words from the first that is not an
    // option, joined by blanks; empty when there is none.
    std::string sessionTail;
    std::string refusedOption; // the unknown option, for CommandAction::refused
    // --lines N: the lines the session calls on (0: not given, nrover.conf's).
    int lines = 0;
    // What is wrong with the value of an option, for CommandAction::refused;
    // empty when the option itself is unknown.
    std::string refusedValue;
};

// Reads the words after the program's name. --help and --version win over
// any other option; an unknown option, or --lines without a number of lines
// from 1 to 16, wins over everything.
CommandLine readCommandLine(const std::vector<std::string>& words);

} // namespace nrover
