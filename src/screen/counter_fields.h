#pragma once
// The session's start time and the four counters its calls raise, written
// into the fields a screen has for them.
#include "screen/field_format.h"

namespace nrover {

struct SessionCounters;

struct CounterFields {
    Field startTime;
    Field downloaded;
    Field uploaded;
    Field messages;
    Field newLogs;
};

// Writes the start time as kept and each counter as formatNumber gives it,
// each cut to its field's room, in the colours in effect.
void writeCounterFields(TextScreen& screen, const CounterFields& fields,
                        const SessionCounters& counters);

} // namespace nrover
