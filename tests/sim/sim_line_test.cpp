#include "support/sim_line.h"

#include <gtest/gtest.h>

namespace nrover::test {
namespace {

sim::BoardConfig alpha() {
    sim::BoardConfig c;
    c.name = "Alpha";
    c.phone = "555-1234";
    c.userName = "JOHN SMITH";
    c.password = "SECRET";
    return c;
}

std::string readAll(FakeSerial& serial) {
    std::string got;
    while (std::size_t n = serial.available())
        got += serial.read(n);
    return got;
}

// The modem answers through the fake line on the fake clock, and what was
// due when the port was closed is lost with it.
TEST(SimLine, ConnectsTheFakeLineToTheModem) {
    FakePlatform fake;
    sim::SimModem modem({alpha()});
    SimLine line(fake, modem);
    fake.serial.open("COM1:2400,N,8,1");
    fake.serial.send("ATDT555-1234\r");
    EXPECT_EQ(readAll(fake.serial), "ATDT555-1234\r");
    fake.clock.advance(1000);
    EXPECT_EQ(readAll(fake.serial), "\r\nCONNECT 2400");
    EXPECT_EQ(modem.connects("Alpha"), 1);

    fake.clock.advance(1000); // the greeting is due, but the port is reopened first
    fake.serial.close();
    fake.serial.open("COM1:2400,N,8,1");
    fake.serial.send("\r");
    std::string after = readAll(fake.serial);
    EXPECT_EQ(after.find("Welcome"), std::string::npos);
    EXPECT_NE(after.find("FIRST NAME? "), std::string::npos);
    EXPECT_EQ(modem.transcript("Alpha"), std::vector<std::string>{""});
}

} // namespace
} // namespace nrover::test
