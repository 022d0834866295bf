#pragma once
// A Run ready to call its first session entry against a scripted modem, with
// the call and its hang-up made as the driver makes them.
#include "support/run_fixture.h"

#include <string>

namespace nrover::test {

class CallFixture : public RunFixture {
protected:
    void SetUp() override;
    // callEntry and its end, as the driver makes them (makeCall).
    void call();
    // What the modem says, one piece per character, starting at the given time.
    void modemSays(const std::string& text, std::int64_t atMs = 0) {
        fake.serial.deliverSlowly(text, atMs);
    }
    std::string activity() const { return fake.screen.rowText(9).substr(13, 36); }
    // The session report's lines so far.
    std::vector<std::string> reportLines() const;
};

} // namespace nrover::test
