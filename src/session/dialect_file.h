#pragma once
// Dialect files: "NAME.dialect", lines of "key = value" with "#" comments
// (outside quotes) and three sections, read over the built-in dialect so
// that a file names only what its board does otherwise:
//
//     match = screen                 # or line (the default)
//     packet = any                   # or id (the default)
//     [waits]
//     main_menu = screen "MAIN MENU" # [test] "TEXT", or none
//     [keys]
//     log_off = "G" CR               # keys.h's notation
//     [answers]
//     newscan = row "GLOBAL NEWSCAN?" => "N" CR show "Skipping the newscan"
//     caution = off                  # a built-in row taken out
//
// An answer with a built-in row's name takes that row's place; a new name is
// tried after the built-in rows, in the file's order. Every fault is told
// with the file's name and line.
#include "session/dialect.h"
#include "session/program_conf.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class Files;

inline constexpr std::string_view dialectSuffix = ".dialect";
inline constexpr std::string_view dialectFolder = "dialects";

struct DialectReading {
    Dialect dialect;
    std::vector<std::string> problems; // "FILE: line N: ...", in file order
};

// fileName names the file in the problems; the dialect is named name.
DialectReading readDialect(std::string_view fileName, std::string_view name, std::string_view text);
// The whole dialect as a file that readDialect reads back as the same.
std::string writeDialect(const Dialect& dialect);

// Where the dialect of that name is looked for: the working directory's
// "dialects/" first, then the installed share folder.
std::vector<std::string> dialectPlaces(std::string_view name);
// The dialect of that name, read from the first place that has it. A missing
// file and a faulty one are problems, and the dialect is then the built-in.
DialectReading loadDialect(Files& files, std::string_view name);

// Every dialect the board sections name, by name, each read once; the
// problems of each, a missing file told with its section.
std::map<std::string, Dialect> loadBoardDialects(Files& files, const ProgramConf& conf,
                                                 std::vector<std::string>& problems);
// For start-up: the dialects, or StartupError with the first problem.
std::map<std::string, Dialect> loadBoardDialects(Files& files, const ProgramConf& conf);

} // namespace nrover
