// Every reader of the user's data files on arbitrary bytes: the value reader
// itself, "nrover.cfg", "nrover.conf", "bbsinfo.nr" and a session file (both as a session of
// the user's and as "ZOZEDED.SES"). A start-up error that names the file is a
// fine outcome; a crash, undefined behaviour or a leak is not. What the
// program writes back (the directory rewrite, "s-i-p.ses") must load back to
// what it was written from.
#include "check.h"
#include "platform/program_error.h"
#include "session/bbs_directory.h"
#include "session/conf_file.h"
#include "session/session_table.h"
#include "session/settings.h"
#include "session/startup_error.h"
#include "session/value_reader.h"
#include "support/fake_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace nrover;
using fuzz::require;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

void readValuesAndLines(std::string_view bytes) {
    ValueReader values(bytes);
    while (!values.atEnd()) {
        const std::size_t before = values.position();
        const std::string value = values.readValue();
        require(values.position() > before, "every value read moves the reader on");
        require(value.size() <= maxValueLength, "a value holds at most 255 characters");
        const std::string_view full = values.fullValue();
        require(full.substr(0, value.size()) == value &&
                    (full.size() == value.size() || value.size() == maxValueLength),
                "a value is the first 255 characters of its full text");
    }
    ValueReader lines(bytes);
    while (!lines.atEnd()) {
        const std::size_t before = lines.position();
        const std::string line = lines.readLine();
        require(lines.position() > before, "every line read moves the reader on");
        require(line.find_first_of("\r\n") == std::string::npos, "a line holds no line end");
    }
}

void loadSettingsFrom(std::string_view bytes) {
    test::FakeFiles files;
    files.put(settingsFileName, std::string(bytes));
    try {
        const Settings s = loadSettings(files);
        for (const std::string* value :
             {&s.userName, &s.redialLimit.text(), &s.comPort, &s.packetDirectory})
            require(value->size() <= maxValueLength, "a setting holds at most 255 characters");
    } catch (const StartupError& error) {
        require(startsWith(error.what(), "nrover.cfg: "), "a settings error names nrover.cfg");
    }
    require(files.all().size() == 1 && files.content(settingsFileName) == bytes,
            "loading the settings writes nothing");
}

// Every problem names the file and a line of it; a reading that finds none
// took every setting, each within its bounds, and each board section once.
void readConfFrom(std::string_view bytes) {
    const ConfReading reading = readConf(bytes);
    const long lines = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    for (const std::string& problem : reading.problems) {
        require(startsWith(problem, "nrover.conf: line "), "a problem names nrover.conf's line");
        const long line = std::atol(problem.c_str() + std::strlen("nrover.conf: line "));
        require(line >= 1 && line <= lines, "the line named is one of the file's");
    }
    const ProgramConf& conf = reading.conf;
    require(conf.redialPause >= 0 && conf.redialPause <= 86400, "redial_pause within its bounds");
    require(conf.idleLimit >= 0 && conf.idleLimit <= 86400, "idle_limit within its bounds");
    for (const BoardSection& section : conf.boards) {
        require(!section.name.empty(), "a board section has a name");
        require(conf.board(section.name) == &section, "each board has one section");
    }
}

void loadDirectoryFrom(std::string_view bytes) {
    test::FakeFiles files;
    files.put(directoryFileName, std::string(bytes));
    BbsDirectory directory;
    try {
        directory = BbsDirectory::load(files);
    } catch (const StartupError& error) {
        require(startsWith(error.what(), "bbsinfo.nr: "), "a directory error names bbsinfo.nr");
        return;
    }
    // A packet ID with a folder part loads (a run refuses it for the boards
    // it calls); the refusal names exactly those.
    for (std::size_t i = 0; i < directory.records().size(); ++i) {
        const std::string& id = directory.records()[i].packetId();
        const bool plain = id.find('/') == std::string::npos && id.find('\0') == std::string::npos;
        require(packetIdProblem(directory.records()[i], static_cast<int>(i) + 1).empty() == plain,
                "a packet ID is refused exactly when it is no plain file name");
    }
    require(directory.records().size() <= static_cast<std::size_t>(maxBoards),
            "the table holds at most 50 records");
    for (const BoardRecord& record : directory.records())
        for (int n = 1; n <= boardFieldCount; ++n)
            require(record.field(n).size() <= maxValueLength,
                    "a field holds at most 255 characters");

    directory.save(files);
    const std::string written = files.content(directoryFileName);
    require(written == directory.serialize(), "the rewrite writes the serialized table");
    require(written.size() >= directory.overflow().size() &&
                written.compare(written.size() - directory.overflow().size(), std::string::npos,
                                directory.overflow()) == 0,
            "records beyond the 50th reach the rewrite byte for byte");

    BbsDirectory again;
    try {
        again = BbsDirectory::load(files);
    } catch (const StartupError&) {
        require(false, "a rewritten directory loads");
    }
    require(again.records() == directory.records(), "a rewritten directory loads the same records");
    require(again.serialize() == written, "a second rewrite changes nothing");
}

void loadSessionFrom(std::string_view bytes, const std::string& fileName) {
    test::FakeFiles files;
    files.put(fileName, std::string(bytes));
    const SessionTable table = SessionTable::load(files, fileName);
    require(table.numbersToCall() <= maxEntries, "at most 50 names are held");
    require(files.has(fileName), "loading keeps the session file");

    int named = 0;
    for (int i = 1; i <= maxEntries; ++i) {
        const SessionEntry& e = table.entry(i);
        require(e.boardName.size() <= maxValueLength, "a name holds at most 255 characters");
        if (!e.boardName.empty()) ++named;
    }
    require(named == table.numbersToCall(), "numbersToCall counts the non-empty names held");

    // Nothing is done yet, so the session in progress lists every entry up to
    // numbersToCall, and must load back to the same names.
    table.saveInProgress(files);
    const SessionTable saved = SessionTable::load(files, inProgressFileName);
    for (int i = 1; i <= table.numbersToCall(); ++i)
        require(saved.entry(i).boardName == table.entry(i).boardName,
                "s-i-p.ses loads back to the names it was written from");

    // Ended before any call (an abort): a given-up session keeps its names.
    const bool givenUpSession = fileName == givenUpFileName;
    table.finishGivenUp(files);
    require(files.has(fileName) == (!givenUpSession || table.numbersToCall() > 0),
            "ZOZEDED.SES keeps the boards an abort left uncalled");
    // Every board came to its end and none was given up again: it goes.
    SessionTable ended = table;
    for (int i = 1; i <= ended.numbersToCall(); ++i)
        ended.markDone(i);
    ended.finishGivenUp(files);
    require(files.has(fileName) == !givenUpSession,
            "only ZOZEDED.SES goes at the end, when nothing was given up again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readValuesAndLines(bytes);
    loadSettingsFrom(bytes);
    readConfFrom(bytes);
    loadDirectoryFrom(bytes);
    loadSessionFrom(bytes, "FUZZ.SES");
    loadSessionFrom(bytes, givenUpFileName);
    return 0;
}
