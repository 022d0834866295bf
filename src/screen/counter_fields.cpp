/*
 * Puts the session's start time and counters into the places the caller's layout names, so that
 * the positions stay with each screen; writeField does the cutting and formatNumber the spacing.
 */
#include "screen/counter_fields.h"

#include "session/session_counters.h"

namespace nrover {

void writeCounterFields(TextScreen& screen, const CounterFields& fields,
                        const SessionCounters& counters) {
    writeField(screen, fields.startTime, counters.startTime);
    writeField(screen, fields.downloaded, formatNumber(counters.filesDownloaded));
    writeField(screen, fields.uploaded, formatNumber(counters.filesUploaded));
    writeField(screen, fields.messages, formatNumber(counters.messagesSent));
    writeField(screen, fields.newLogs, formatNumber(counters.newLogsCreated));
}

} // namespace nrover
