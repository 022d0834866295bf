#pragma once
// A Run on the fake platform in the middle of a call, as callEntry leaves it
// once the board "Alpha" has answered: session and record in place, the port
// open, the capture log "LOG" open and the error trap armed.
#include "modem/serial_link.h"
#include "screen/run_screen.h"
#include "session/run.h"
#include "support/fake_platform.h"

#include <string>

namespace nrover::fuzz {

struct ConnectedCall {
    test::FakePlatform fake;
    Run run{fake.platform};

    ConnectedCall() {
        Settings& s = run.settings;
        s.userName = "JOHN DOE";
        s.phoneNumber = "555-0000";
        s.birthDate = "071565";
        s.killRepFiles = "N";
        s.redialLimit = "3";
        s.comPort = "1";
        s.packetDirectory = "mail";
        fake.files.put("FUZZ.SES", "Alpha\r\n");
        run.sessionName = "FUZZ.SES";
        run.table = SessionTable::load(fake.files, run.sessionName);
        BoardRecord record;
        record.field(1) = "Alpha";
        record.field(3) = "2400";
        record.field(4) = "SECRET";
        record.field(55) = "ALPHA";
        run.directory.records().push_back(record);
        run.board = &run.directory.records()[0];
        run.portDescription = portDescriptionFor(run.settings, *run.board);
        run.loginLine = s.userName + ";" + run.board->password();
        run.cmdEnd = "\r";
        fake.screen.setColors(14, 1);
        fake.screen.clear();
        drawStatusScreen(run);
        openPort(run);
        run.capture.open();
        run.errorTrapArmed = true;
        run.call.stage = CallStage::connected; // answered, the login still to come
        run.call.lastHeardMs = fake.clock.monotonicMs();
    }
};

} // namespace nrover::fuzz
