#include "session/settings.h"

#include "platform/files.h"
#include "platform/program_error.h"
#include "session/startup_error.h"
#include "session/value_reader.h"

#include <array>
#include <string>

namespace nrover {

namespace {
constexpr int settingCount = 16;
} // namespace

Settings loadSettings(Files& files) {
    std::string content;
    try {
        content = files.readAll(settingsFileName);
    } catch (const ProgramError& e) {
        throw unreadableFileError(settingsFileName, e);
    }

    Settings s;
    const std::array<std::string*, settingCount> order{
        &s.userName,    &s.phoneNumber,         &s.birthDate,         &s.killRepFiles,
        &s.redialLimit, &s.downloadCommand,     &s.uploadCommand,     &s.modemInit,
        &s.dialPrefix,  &s.reserved10,          &s.reserved11,        &s.sessionReportFile,
        &s.comPort,     &s.extraLogoffCommands, &s.singleKeyCommands, &s.packetDirectory,
    };
    ValueReader reader(content);
    std::string firstCrossing; // a forgotten closing quote shifts every later value
    for (int i = 0; i < settingCount; ++i) {
        if (reader.atEnd()) {
            const std::string last = "value " + std::to_string(i);
            throw StartupError(std::string(settingsFileName) + ": ends after " + last + " of " +
                               std::to_string(settingCount) +
                               (i > 0 ? quoteHint(reader, firstCrossing, last) : ""));
        }
        *order[i] = reader.readValue();
        if (firstCrossing.empty() && reader.quoteCrossedLine())
            firstCrossing = "value " + std::to_string(i + 1);
    }
    // Anything after the sixteenth value is left unread.
    return s;
}

} // namespace nrover
