#pragma once
// A line of the session and the session it belongs to, passed by reference to
// every part of a call. main builds it on the real platform; a test builds it
// on fakes.
#include "platform/platform.h"
#include "session/call_state.h"
#include "session/capture_log.h"
#include "session/dialect.h"
#include "session/port_input.h"
#include "session/receive_state.h"
#include "session/session.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace nrover {

// One line of a session: the call it makes and everything that belongs to
// that call (its port and modem through its platform, the board and entry,
// the receive state, the serial link's input, the capture log, the call's
// timer through its clock, the disconnect reason), with the session's data
// reached through references of the same names. A session on one line is
// one Run that owns its Session; each line of a session on several shares
// the session's.
struct Run {
    explicit Run(Platform& p) : Run(p, std::make_unique<Session>(), nullptr, captureFileName) {}
    // A line of the session given, with its own capture log and report (the
    // report's lines are led by the board's name).
    Run(Platform& p, Session& shared, std::string captureName)
        : Run(p, nullptr, &shared, std::move(captureName)) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

private:
    std::unique_ptr<Session> ownSession_;
    Session& session_;
    SessionReport lineReport_;

    Run(Platform& p, std::unique_ptr<Session> own, Session* shared, std::string captureName)
        : ownSession_(std::move(own)), session_(shared ? *shared : *ownSession_),
          lineReport_(shared ? shared->report.forLine() : SessionReport{}), platform(p),
          settings(session_.settings), conf(session_.conf), dialects(session_.dialects),
          directory(session_.directory), table(session_.table), sessionName(session_.sessionName),
          counters(session_.counters), report(shared ? lineReport_ : session_.report),
          results(session_.results), stopRequested(session_.stopRequested),
          stopSignal(session_.stopSignal), interactive(session_.interactive),
          closingError(session_.closingError), errorNote(session_.errorNote),
          inProgressFailure(session_.inProgressFailure), summary(session_.summary),
          cutEntries(session_.cutEntries), capture(p.files, p.clock, std::move(captureName)) {}

public:
    Platform& platform;
    Session& session() { return session_; }
    const Session& session() const { return session_; }
    // One of several lines: the session, not the call, saves s-i-p.ses.
    bool sharesSession() const { return ownSession_ == nullptr; }

    // Session data.
    Settings& settings;
    ProgramConf& conf;
    std::map<std::string, Dialect>& dialects;
    BbsDirectory& directory;
    SessionTable& table;
    std::string& sessionName;
    SessionCounters& counters;
    SessionReport& report;
    BoardResults& results;
    const std::atomic<bool>*& stopRequested;
    const std::atomic<int>*& stopSignal;
    bool& interactive;
    std::string& closingError;
    std::string& errorNote;
    std::string& inProgressFailure;
    std::string& summary;
    std::set<int>& cutEntries;
    bool abortPending() const { return stopRequested && stopRequested->load(); }

    // The line's own.
    BoardRecord* board = nullptr; // the record selected for the current entry
    CaptureLog capture;
    int entryIndex = 1;
    bool captureOn = true;
    bool fullScreenMode = false;
    bool maxTimeExceeded = false;
    std::string disconnectReason;
    bool inCall = false; // from the board's lookup to the end of its hang-up path
    CallState call;      // the call being made, fresh for each
    bool errorTrapArmed = false;
    // The last activity shown, for the line's panel on a screen of several.
    std::string lastActivity;

    // The call's derived values.
    std::string portDescription;
    std::string loginLine;
    std::string cmdEnd;
    const Dialect* dialect = &builtInDialect(); // how the board of the call speaks

    // What the receive step keeps between passes.
    ReceiveState receive;
    // What the serial link (modem/serial_link.h) has read ahead of its batches.
    PortInput input;

    SessionEntry& currentEntry() { return table.entry(entryIndex); }
    BoardResult& currentResult() { return results.entry(entryIndex); }
};

} // namespace nrover
