#pragma once
// The command side of a Hayes modem, with no line behind it: it takes what the
// computer types in command mode and gives back the echo, the framed result
// words and the things the modem has to do (dial, hang up, go online, reset).
// It holds the settings E, V, Q, X, M, L and the S-registers; S7 is the carrier
// wait, S2 the escape character and S12 the escape guard time in 1/50 s.
//
// Commands: E V Q X M L H Z O D S&=/? &F, and &C &D &K &W taken and ignored so
// that common init strings are not refused. Anything else is ERROR, and the
// commands before it on the line stay done, as on a real modem. Characters
// before "AT" are skipped, so "+++ATH0" in command mode is a hang-up. A dial
// string that is no address (see dial_address.h) is ERROR too, with the
// reason in HayesOutput. The password of an ssh:// URL is never echoed nor
// put in a reason: from the "://" of a line on, the echo waits for the line's
// CR and shows the password as "***".
//
// Result sets: X0 gives CONNECT without speed and turns BUSY and NO DIALTONE
// into NO CARRIER; X1 adds the speed; X2 adds NO DIALTONE; X3 adds BUSY but not
// NO DIALTONE; X4 gives everything. V0 gives the numeric codes followed by CR,
// V1 the words framed by CR LF; Q1 gives nothing.
//
// The escape from online data back to command mode is watched by EscapeGuard,
// which the modem's data path feeds with what the computer sends.
#include "vmodem/dial_address.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

enum class ModemResult { ok, connect, ring, noCarrier, error, noDialtone, busy };

// The numeric (V0) code of CONNECT at a line speed: 5, 10, 11, 12 for 1200 to
// 9600, 1 for any other.
int connectResultCode(long speed);

struct ModemAction {
    enum class Kind { hangUp, reset, dial, online };
    Kind kind;
    DialAddress address = {}; // dial only
};

struct HayesOutput {
    std::string text; // echo and result words, in the order the computer gets them
    std::vector<ModemAction> actions;
    // Why a dial was refused ("Bad address 'host:x': port is not a number"), else empty.
    std::string reason;
};

class HayesInterpreter {
public:
    // guardTime is the factory value of S12, in 1/50 s: what Z and &F restore.
    explicit HayesInterpreter(int guardTime = 50) : factoryGuardTime_(guardTime) {
        restoreDefaults();
    }

    // Takes command-mode bytes and returns how many it took. It stops after a
    // line that dials or goes online: what follows is not for the command
    // interpreter. The result of such a line is the modem's to give, through
    // result(). Every other line's result is already in out.text.
    std::size_t feed(std::string_view bytes, HayesOutput& out);

    // A result as the modem frames it under the current V, Q and X settings;
    // speed is the line speed that CONNECT reports.
    std::string result(ModemResult r, long speed = 0) const;

    // The kind a bare dial string is dialled as (telnet unless set): its
    // default port, and whether it may name a user. Kept over ATZ and AT&F.
    void setPortKind(LineKind kind) { portKind_ = kind; }

    int sRegister(int n) const { return n >= 0 && n < int(s_.size()) ? s_[n] : 0; }
    bool echo() const { return echo_; }
    bool verbose() const { return verbose_; }
    int resultSet() const { return resultSet_; }
    int carrierWaitSeconds() const { return s_[7]; }
    char escapeChar() const { return static_cast<char>(s_[2]); }
    int guardTimeMs() const { return s_[12] * 20; }

private:
    enum class Scan { seekA, seekT, line };

    void restoreDefaults();
    void executeLine(HayesOutput& out);
    // Reads the dial string into action; returns why it is no address, or "".
    std::string parseDial(std::string_view rest, ModemAction& action) const;

    int factoryGuardTime_;
    Scan scan_ = Scan::seekA;
    std::string line_; // what follows "AT", as typed
    bool lineTooLong_ = false;
    bool echo_ = true;
    bool verbose_ = true;
    bool quiet_ = false;
    int resultSet_ = 4;
    LineKind portKind_ = LineKind::telnet;
    bool holdingEcho_ = false; // the line has a "://": its echo waits for the CR
    std::string heldEcho_;
    int speaker_ = 1;
    int volume_ = 1;
    std::array<int, 256> s_{};
};

// Watches what the computer sends while online for the escape: three escape
// characters in a row and then the guard time with nothing more sent.
class EscapeGuard {
public:
    void sent(std::string_view bytes, char escapeChar, std::int64_t nowMs);
    bool due(std::int64_t nowMs, int guardMs) const;
    // When the escape will be due if nothing more is sent, or -1.
    std::int64_t deadline(int guardMs) const;
    void clear() { run_ = 0; }

private:
    int run_ = 0; // escape characters at the end of what was sent; 4 means "too many"
    std::int64_t lastMs_ = 0;
};

} // namespace nrover
