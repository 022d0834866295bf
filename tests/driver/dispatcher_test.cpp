// Which entry a free line gets: the passes' order, entries in flight and
// those waiting out their redial pause passed over.
#include "driver/dispatcher.h"
#include "session/session_table.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

SessionTable tableOf(int entries) {
    SessionTable table;
    for (int i = 1; i <= entries; ++i)
        table.entry(i).boardName = "Board" + std::to_string(i);
    return table;
}

TEST(Dispatcher, OneLineCallsInTheOrderOfThePasses) {
    SessionTable table = tableOf(3);
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.next(table, {}, 0), 1);
    table.entry(1).status = statusDone;
    EXPECT_EQ(dispatcher.next(table, {}, 0), 2);
    table.entry(2).redialAtMs = 30000; // busy: waits
    EXPECT_EQ(dispatcher.next(table, {}, 0), 3);
    table.entry(3).redialAtMs = 40000;
    EXPECT_EQ(dispatcher.next(table, {}, 1000), 0); // only waiting boards left
    EXPECT_EQ(earliestRedial(table, {}), 2);
    EXPECT_EQ(dispatcher.next(table, {}, 30000), 2); // the next pass
    EXPECT_FALSE(passComplete(table));
    table.entry(2).status = table.entry(3).status = statusDone;
    EXPECT_TRUE(passComplete(table));
    EXPECT_EQ(dispatcher.next(table, {}, 50000), 0);
}

TEST(Dispatcher, AnEntryInFlightIsNotHandedOutAgain) {
    SessionTable table = tableOf(3);
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.next(table, {}, 0), 1);
    EXPECT_EQ(dispatcher.next(table, {1}, 0), 2);
    EXPECT_EQ(dispatcher.next(table, {1, 2}, 0), 3);
    // Entry 2 came back busy while 1 and 3 are still called.
    table.entry(2).redialAtMs = 30000;
    EXPECT_EQ(dispatcher.next(table, {1, 3}, 0), 0);
    EXPECT_EQ(earliestRedial(table, {1, 3}), 2);
    EXPECT_EQ(dispatcher.next(table, {1, 3}, 30000), 2);
}

} // namespace
} // namespace nrover
