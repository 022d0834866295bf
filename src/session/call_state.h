#pragma once
// How far the call being made has come, which decides what its end means:
// before the board's main menu first came it was a failed attempt, after it
// the board was reached, and once the log-off began nothing was cut short.
#include <cstdint>

namespace nrover {

enum class CallStage {
    dialling,   // until the modem's CONNECT
    connected,  // the login: until the first wait for the main menu returns
    loggedIn,   // the board's jobs
    loggingOff, // the good-bye is sent: the call ends as it should
};

struct CallState {
    CallStage stage = CallStage::dialling;
    // Login lines sent in this call; a board that asks again after two
    // refuses the login.
    int loginsSent = 0;
    // The call's end is one that no redial can mend: the board is given up
    // at once.
    bool permanentFailure = false;
    // When the board last sent a byte, or the call last began to listen for
    // one (monotonicMs()); the idle limit counts from here.
    std::int64_t lastHeardMs = 0;

    bool online() const { return stage != CallStage::dialling; }
    bool loggedIn() const { return stage == CallStage::loggedIn || stage == CallStage::loggingOff; }
};

} // namespace nrover
