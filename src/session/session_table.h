#pragma once
// The session being run: up to 50 entries of board name, status and a
// two-character count of failed dial attempts.
#include "session/yes_setting.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace nrover {

class Files;

inline constexpr int maxEntries = 50;
inline constexpr const char* givenUpFileName = "ZOZEDED.SES";
inline constexpr const char* inProgressFileName = "s-i-p.ses";

inline constexpr const char* statusPending = "Pend";
inline constexpr const char* statusBusy = "Busy";
inline constexpr const char* statusNoCarrier = "NoCa";
// The board answered, but the call ended before its main menu came.
inline constexpr const char* statusNoLogin = "NoLg";
inline constexpr const char* statusDone = "OK";

struct SessionEntry {
    std::string boardName;
    std::string status;
    std::string attempts;
    // The same count as a number, which does not wrap after 99: the redial
    // limit is compared with this one.
    long failedAttempts = 0;
    // After a failed attempt: the earliest moment (the clock's monotonicMs())
    // of the next one; -1 for none.
    std::int64_t redialAtMs = -1;
    bool done() const { return status == statusDone; }
};

class SessionTable {
public:
    // Entry i, 1 to 50; entries not read from the file are all-empty.
    SessionEntry& entry(int i) { return entries_.at(i - 1); }
    const SessionEntry& entry(int i) const { return entries_.at(i - 1); }
    // Non-empty names read from the file (at most 50 are held).
    int numbersToCall() const { return numbersToCall_; }
    // Non-empty names read beyond the 50th, which are not used.
    int unusedNames() const { return unusedNames_; }

    // Loads the session file. Throws ProgramError when it cannot be read.
    // When it is "ZOZEDED.SES" the boards that fail again are collected anew:
    // the file is replaced by them at finishGivenUp.
    static SessionTable load(Files& files, const std::string& fileName);

    // Counts a failed attempt ("Busy", "NoCa" or "NoLg"); returns true when the
    // redial limit is reached, or at once for a permanent failure (one no
    // redial can mend), in which case the status is already "OK".
    bool countFailedAttempt(int i, std::string_view status, const CountSetting& redialLimit,
                            bool permanent = false);
    void markDone(int i) { entry(i).status = statusDone; }
    // Appends the entry's name to "ZOZEDED.SES", unless the file lists that
    // board already (names compared as the directory compares them).
    void appendToGivenUp(Files& files, int i);
    // At the end of a session run from "ZOZEDED.SES": the file becomes the
    // boards given up in this run and those whose entries are not done (an
    // abort came first); none: it is deleted. Until then it keeps
    // what it held, with this run's boards appended, so that a run killed at
    // any moment loses none of them. Nothing to do for any other session.
    void finishGivenUp(Files& files) const;
    // Writes "s-i-p.ses": entries 1 to numbersToCall that are not "OK", and
    // the entries of cutEntries whatever their status, the boards whose calls
    // the abort cut short, so that their mail is fetched when the rest is.
    // The file is replaced whole or not at all; throws ProgramError when it
    // cannot be written.
    void saveInProgress(Files& files, const std::set<int>& cutEntries = {}) const;

private:
    std::array<SessionEntry, maxEntries> entries_{};
    bool collectingGivenUpAnew_ = false;
    std::string givenUpThisRun_; // the names given up, as the file holds them
    int numbersToCall_ = 0;
    int unusedNames_ = 0;
};

// The two-character attempt count after one more failed attempt: " 3" after
// " 2", "10" after " 9", "00" after "99".
std::string nextAttemptCount(std::string_view attempts);

} // namespace nrover
