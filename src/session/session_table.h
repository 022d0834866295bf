#pragma once
// The session being run: up to 50 entries of board name, status and a
// two-character count of failed dial attempts.
#include <array>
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
inline constexpr const char* statusDone = "OK";

struct SessionEntry {
    std::string boardName;
    std::string status;
    std::string attempts;
    // The same count as a number, which does not wrap after 99: the redial
    // limit is compared with this one.
    long failedAttempts = 0;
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

    // Loads the session file; deletes it afterwards when it is "ZOZEDED.SES".
    // Throws ProgramError when it cannot be read.
    static SessionTable load(Files& files, const std::string& fileName);

    // Counts a failed attempt ("Busy" or "NoCa"); returns true when the redial
    // limit is reached, in which case the status is already "OK".
    bool countFailedAttempt(int i, std::string_view status, std::string_view redialLimit);
    void markDone(int i) { entry(i).status = statusDone; }
    // Appends the entry's name to "ZOZEDED.SES".
    void appendToGivenUp(Files& files, int i) const;
    // Writes "s-i-p.ses": entries 1 to numbersToCall that are not "OK".
    void saveInProgress(Files& files) const;

private:
    std::array<SessionEntry, maxEntries> entries_{};
    int numbersToCall_ = 0;
    int unusedNames_ = 0;
};

// The two-character attempt count after one more failed attempt: " 3" after
// " 2", "10" after " 9", "00" after "99".
std::string nextAttemptCount(std::string_view attempts);

} // namespace nrover
