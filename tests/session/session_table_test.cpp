/*
 * Checks the table of boards a session calls, from loading the names to the files that carry
 * unfinished boards over to another run. Each test loads a table from in-memory files, drives its
 * entries as a session would by counting failures, giving boards up and marking them done, and
 * then compares entries or file contents. Entries are numbered from 1. A given-up board is
 * appended to its list at once, but a session run from that list has it rewritten only by
 * finishGivenUp, so the entries must be marked done before that call.
 */
#include "session/session_table.h"

#include "platform/program_error.h"
#include "support/fake_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace nrover {
namespace {

using test::FakeFiles;

// The name matters as well as the content: a table loaded from the given-up file treats that file
// differently at the end of the session.
SessionTable loadFrom(FakeFiles& files, const std::string& content,
                      const std::string& name = "mail.ses") {
    files.put(name, content);
    return SessionTable::load(files, name);
}

// Asking for more names than were loaded is allowed and yields empty strings for the rest, so a
// full-length comparison also shows up surplus entries.
std::vector<std::string> names(const SessionTable& table, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(table.entry(i).boardName);
    return out;
}

TEST(SessionTable, LoadsNamesWhateverSeparatesThem) {
    const struct {
        const char* content;
        std::vector<std::string> names;
        int numbersToCall;
    } cases[] = {
        {"Alpha,Beta,Gamma", {"Alpha", "Beta", "Gamma"}, 3},
        {"Alpha\r\nBeta\r\nGamma\r\n", {"Alpha", "Beta", "Gamma"}, 3},
        {"  Alpha\rBeta\nGamma", {"Alpha", "Beta", "Gamma"}, 3},
        // An empty line is an entry, but not a number to call.
        {"Alpha\r\n\r\nBeta\r\n", {"Alpha", "", "Beta"}, 2},
        {"\"  Spaced, Board\"\r\nX", {"  Spaced, Board", "X"}, 2},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.content)));
        FakeFiles files;
        const SessionTable table = loadFrom(files, c.content);
        const int count = static_cast<int>(c.names.size());
        EXPECT_EQ(names(table, count), c.names);
        // Only entries with a name count here: "Alpha", "" and "Beta" make three entries but two
        // numbers to call.
        EXPECT_EQ(table.numbersToCall(), c.numbersToCall);
        for (int i = 1; i <= count; ++i) {
            EXPECT_EQ(table.entry(i).status, "Pend");
            EXPECT_EQ(table.entry(i).attempts, " 0");
        }
        // The entry just past the last one read can be looked up and has all its texts empty, not
        // "Pend" and " 0".
        const SessionEntry& unread = table.entry(count + 1);
        EXPECT_EQ(unread.boardName + unread.status + unread.attempts, "");
        EXPECT_TRUE(files.has("mail.ses"));
    }
}

TEST(SessionTable, HoldsFiftyNamesAndCountsTheRest) {
    std::string content;
    // The extra line end after B51 makes an empty entry beyond the fiftieth. B51, B52 and B53 are
    // counted as unused but the empty one is not, hence 3.
    for (int i = 1; i <= 53; ++i)
        content += "B" + std::to_string(i) + (i == 51 ? "\r\n\r\n" : "\r\n");
    FakeFiles files;
    const SessionTable table = loadFrom(files, content);
    EXPECT_EQ(table.entry(maxEntries).boardName, "B50");
    EXPECT_EQ(table.numbersToCall(), maxEntries);
    EXPECT_EQ(table.unusedNames(), 3);
}

TEST(SessionTable, GivenUpSessionIsCollectedAnewWithoutLosingItsNamesBeforeTheEnd) {
    // Only the bare file name with its extension, in either case, marks the given-up session. The
    // same name without the extension or inside another directory is an ordinary session file.
    const struct {
        const char* name;
        bool anew;
    } cases[] = {
        {"ZOZEDED.SES", true}, {"zozeded.ses", true}, {"Zozeded.Ses", true},
        {"ZOZEDED", false},    {"s-i-p.ses", false},  {"old/ZOZEDED.SES", false},
    };
    for (const auto& c : cases) {
        for (bool failsAgain : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (failsAgain ? ", Beta fails again" : ""));
            FakeFiles files;
            files.makeDirectory("old");
            SessionTable table = loadFrom(files, "Alpha\r\nBeta\r\n", c.name);
            EXPECT_EQ(names(table, 2), (std::vector<std::string>{"Alpha", "Beta"}));
            // Until the session ends a kill may come at any moment: the file
            // still holds every name it held, and those given up since.
            EXPECT_EQ(files.content(c.name), "Alpha\r\nBeta\r\n");
            if (failsAgain) {
                // For an ordinary session this goes to the separate given-up file, so the file it
                // was loaded from stays as it was.
                table.appendToGivenUp(files, 2);
                if (c.anew) {
                    EXPECT_EQ(files.content(c.name), "Alpha\r\nBeta\r\n"); // listed already
                }
            }
            table.markDone(1); // the session ran to its end
            // Beta is marked done even when it was given up. It stays listed because it was
            // appended during this run, not because it is unfinished.
            table.markDone(2);
            table.finishGivenUp(files);
            if (!c.anew)
                EXPECT_EQ(files.content(c.name), "Alpha\r\nBeta\r\n");
            else if (failsAgain)
                EXPECT_EQ(files.content(c.name), "Beta\r\n");
            else
                EXPECT_FALSE(files.exists(c.name));
            EXPECT_EQ(files.openFiles(), 0);
        }
    }
}

TEST(SessionTable, MissingFileIsAFileNotFoundError) {
    FakeFiles files;
    try {
        // Any other type of exception would escape the handler below and fail the test as well.
        SessionTable::load(files, "nothere.ses");
        FAIL() << "loaded a missing file";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.number(), errFileNotFound);
    }
}

TEST(SessionTable, AttemptCountTextWrapsAfter99ButTheLimitDoesNot) {
    // The text is two characters wide, padded with a blank below ten. After "99" comes "00", and
    // the next step gives " 1" again.
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {" 0", " 1"}, {" 2", " 3"}, {" 9", "10"}, {"10", "11"},
        {"98", "99"}, {"99", "00"}, {"00", " 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(nextAttemptCount(c.before), c.after);
    }

    // Only the text wraps: a limit above 99 is still reached at its value.
    FakeFiles files;
    SessionTable table = loadFrom(files, "Alpha");
    // Sampled around the places where the text changes: the 100th failure shows "00" and the 149th
    // "49".
    const std::map<int, std::string> seen{{9, " 9"},   {10, "10"},  {99, "99"},
                                          {100, "00"}, {101, " 1"}, {149, "49"}};
    for (int n = 1; n < 150; ++n) {
        SCOPED_TRACE(n);
        ASSERT_FALSE(table.countFailedAttempt(1, statusBusy, "150"));
        ASSERT_EQ(table.entry(1).status, "Busy");
        if (auto it = seen.find(n); it != seen.end()) {
            EXPECT_EQ(table.entry(1).attempts, it->second);
        }
    }
    // The 150th failure reaches the limit although the text then reads "50". A comparison with the
    // two-digit text could never get to 150.
    EXPECT_TRUE(table.countFailedAttempt(1, statusNoCarrier, "150"));
    // "OK" means that the entry needs no more calls, so a board given up gets it just like one
    // that was reached.
    EXPECT_EQ(table.entry(1).status, "OK");
    EXPECT_EQ(table.entry(1).attempts, "50");
}

// A limit that is empty, zero, negative or without a leading number gives up at the first failure,
// while " 3 times" counts as 3.
TEST(SessionTable, RedialLimitIsReachedAtItsLeadingNumber) {
    const struct {
        const char* limit;
        int failuresToGiveUp;
        const char* attemptsThen;
    } cases[] = {
        {"0", 1, " 1"}, {"", 1, " 1"},  {"abc", 1, " 1"},      {"-3", 1, " 1"},  {"1", 1, " 1"},
        {"2", 2, " 2"}, {"3", 3, " 3"}, {" 3 times", 3, " 3"}, {"12", 12, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.limit + "\"");
        FakeFiles files;
        SessionTable table = loadFrom(files, "Alpha,Beta");
        for (int n = 1; n < c.failuresToGiveUp; ++n) {
            // Alternating the two statuses shows that they share one count. With a limit of 3, the
            // first failure is no carrier, the second busy, and the third gives up.
            const char* status = n % 2 ? statusNoCarrier : statusBusy;
            ASSERT_FALSE(table.countFailedAttempt(1, status, c.limit)) << "attempt " << n;
            EXPECT_EQ(table.entry(1).status, status);
            EXPECT_FALSE(table.entry(1).done());
        }
        EXPECT_TRUE(table.countFailedAttempt(1, statusBusy, c.limit));
        EXPECT_EQ(table.entry(1).status, "OK");
        EXPECT_EQ(table.entry(1).attempts, c.attemptsThen);
        // The count belongs to one entry; failures of the first leave the second alone.
        EXPECT_EQ(table.entry(2).attempts, " 0");
    }
}

TEST(SessionTable, APermanentFailureGivesUpAtTheFirstAttempt) {
    FakeFiles files;
    SessionTable table = loadFrom(files, "Alpha,Beta");
    // The last argument marks the failure as permanent and overrides the limit of 5. Without it,
    // the same status below is merely counted and the entry stays open.
    EXPECT_TRUE(table.countFailedAttempt(1, statusNoLogin, "5", true));
    EXPECT_EQ(table.entry(1).status, "OK");
    EXPECT_EQ(table.entry(1).attempts, " 1");
    EXPECT_FALSE(table.countFailedAttempt(2, statusNoLogin, "5"));
    EXPECT_EQ(table.entry(2).status, "NoLg");
}

// Three failed nights of the same session, then a night run from ZOZEDED.SES
// itself: each board is listed once, whatever the case of its name.
TEST(SessionTable, GivenUpFileKeepsEachBoardOnce) {
    FakeFiles files;
    for (int night = 1; night <= 3; ++night) {
        SCOPED_TRACE(night);
        SessionTable table = loadFrom(files, "Alpha,Beta,alpha");
        table.appendToGivenUp(files, 1);
        table.appendToGivenUp(files, 2);
        table.appendToGivenUp(files, 3); // the same board under another spelling
        for (int i = 1; i <= 3; ++i)
            table.markDone(i);
        // This table came from an ordinary session file, so finishing leaves the list alone
        // although every entry is done.
        table.finishGivenUp(files);
        EXPECT_EQ(files.content(givenUpFileName), "Alpha\r\nBeta\r\n");
    }
    // Now the list itself is the session. Alpha is done without being given up again and drops out
    // at the end, while Beta was appended and stays.
    SessionTable table = SessionTable::load(files, givenUpFileName);
    table.appendToGivenUp(files, 2);
    EXPECT_EQ(files.content(givenUpFileName), "Alpha\r\nBeta\r\n"); // until the session ends
    table.markDone(1);
    table.markDone(2);
    table.finishGivenUp(files);
    EXPECT_EQ(files.content(givenUpFileName), "Beta\r\n");
}

// A run from ZOZEDED.SES that ends before it came to every board (Esc, a
// signal): the boards it never reached stay listed, after those it gave up.
TEST(SessionTable, GivenUpFileKeepsTheBoardsAnAbortLeftUncalled) {
    FakeFiles files;
    files.put(givenUpFileName, "Alpha\r\nBeta\r\nGamma\r\nDelta\r\n");
    SessionTable table = SessionTable::load(files, givenUpFileName);
    table.markDone(1);               // Alpha reached
    table.appendToGivenUp(files, 2); // Beta given up again
    table.markDone(2);
    // The status is set directly, without marking the entry done, so Gamma counts as unfinished
    // just like Delta, which is still "Pend".
    table.entry(3).status = statusBusy; // Gamma busy once, then the abort
    table.finishGivenUp(files);
    EXPECT_EQ(files.content(givenUpFileName), "Beta\r\nGamma\r\nDelta\r\n");
}

TEST(SessionTable, GivenUpBoardsAreAppendedInOrder) {
    FakeFiles files;
    SessionTable table = loadFrom(files, "Alpha,Beta,Gamma");
    // The list already exists under a lower-case name. It must be extended, not replaced, and no
    // second file may be started beside it.
    files.put("zozeded.ses", "Older\r\n");
    table.appendToGivenUp(files, 3);
    // The order of the calls decides, not the order in the table: entry 3 was given up first, so
    // Gamma precedes Alpha.
    table.appendToGivenUp(files, 1);
    EXPECT_EQ(files.content(givenUpFileName), "Older\r\nGamma\r\nAlpha\r\n");
    EXPECT_EQ(files.openFiles(), 0);
}

TEST(SessionTable, InProgressFileListsUnfinishedEntriesUpToNumbersToCall) {
    const struct {
        int done; // 0: none
        const char* expected;
    } cases[] = {
        // C stands beyond numbersToCall (3); the empty entry is still "Pend".
        {0, "A\r\nB\r\n\r\n"},
        {1, "B\r\n\r\n"},
        {2, "A\r\n\r\n"},
        {4, "A\r\nB\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.done);
        FakeFiles files;
        // Left from an earlier run, this text must be gone after saving, since the file is
        // replaced and not extended.
        files.put(inProgressFileName, "stale\r\n");
        SessionTable table = loadFrom(files, "A\r\nB\r\n\r\nC\r\n");
        // Four entries, one of them empty, give three numbers to call. Saving therefore looks at
        // entries 1 to 3, which are A, B and the empty one, and marking entry 4 done changes
        // nothing.
        ASSERT_EQ(table.numbersToCall(), 3);
        if (c.done) table.markDone(c.done);
        table.saveInProgress(files);
        EXPECT_EQ(files.content(inProgressFileName), c.expected);
        // The entry whose call the abort cut is kept even when it is "OK".
        if (c.done == 1) {
            // Entry 1 is done, yet naming it here puts it back in its place at the front: "A" and
            // then what the first save wrote.
            table.saveInProgress(files, {1});
            EXPECT_EQ(files.content(inProgressFileName), std::string("A\r\n") + c.expected);
        }
        EXPECT_EQ(files.openFiles(), 0);
    }
}

TEST(SessionTable, NamesTheProgramWritesLoadBackTheSame) {
    // Names that only quotes can carry are written quoted; plain ones, even with
    // a double quote inside, stay unquoted.
    const struct {
        // A comma, leading blanks or a line end inside a name call for quotes, because reading
        // would otherwise split or trim it. Trailing blanks survive without them, and so does a
        // quote that is not the first character.
        const char* content;
        const char* written;
    } cases[] = {
        {"Plain Name ,Joe's \"BBS\"", "Plain Name \r\nJoe's \"BBS\"\r\n"},
        {"\"Smith, Jones\"", "\"Smith, Jones\"\r\n"},
        {"\"  Indented\"", "\"  Indented\"\r\n"},
        {"\"Two\r\nlines\"", "\"Two\r\nlines\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        FakeFiles files;
        SessionTable table = loadFrom(files, c.content);
        table.saveInProgress(files);
        EXPECT_EQ(files.content(inProgressFileName), c.written);
        for (int i = 1; i <= table.numbersToCall(); ++i)
            table.appendToGivenUp(files, i);
        for (const char* name : {inProgressFileName, givenUpFileName}) {
            SCOPED_TRACE(name);
            // A separate set of files makes sure that the names come from the written text alone.
            FakeFiles again;
            const SessionTable reloaded = loadFrom(again, files.content(name), name);
            // All the places are compared, so a name split in two on reading would show up as an
            // extra entry.
            EXPECT_EQ(names(reloaded, maxEntries), names(table, maxEntries));
        }
    }
}

} // namespace
} // namespace nrover
