/*
 * Fills Settings by position from one copy of the file in memory; a failed read or an early end
 * leaves as a StartupError, so no half-filled Settings gets out.
 */
#include "session/settings.h"

#include "platform/files.h"
#include "platform/program_error.h"
#include "session/startup_error.h"
#include "session/value_reader.h"

#include <array>
#include <string>

namespace nrover {

Settings loadSettings(Files& files) {
    std::string content;
    try {
        content = files.readAll(settingsFileName);
    } catch (const ProgramError& e) {
        throw unreadableFileError(settingsFileName, e);
    }

    std::array<std::string, settingCount> v;
    ValueReader reader(content);
    std::string firstCrossing; // a forgotten closing quote shifts every later value
    for (int i = 0; i < settingCount; ++i) {
        // Here i is the number of values already read: a file holding four is reported as ending
        // after "value 4". An empty file gives 0 and no hint, having no value whose quote could be
        // named.
        if (reader.atEnd()) {
            const std::string last = "value " + std::to_string(i);
            throw StartupError(std::string(settingsFileName) + ": ends after " + last + " of " +
                               std::to_string(settingCount) +
                               (i > 0 ? quoteHint(reader, firstCrossing, last) : ""));
        }
        v[i] = reader.readValue();
        // Only the first crossing is kept, since later ones may just follow from it.
        if (firstCrossing.empty() && reader.quoteCrossedLine())
            firstCrossing = "value " + std::to_string(i + 1);
    }
    // Anything after the sixteenth value is left unread.
    return Settings{v[0], v[1], v[2],  v[3],  v[4],  v[5],  v[6],  v[7],
                    v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]};
}

} // namespace nrover
