#include "vmodem/name_lookup.h"

#include "support/held_name_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>

namespace nrover {
namespace {

constexpr int patienceMs = 5000;

bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

TEST(NameLookup, AnAddressInNumbersIsReadAtOnce) {
    HeldNameServer server; // never released: asking it would hold the test
    for (const char* host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        NameLookup lookup(host, 2323, server.resolver());
        EXPECT_TRUE(lookup.done());
        EXPECT_EQ(lookup.waitFd(), -1);
        const LookupAnswer answer = lookup.take();
        EXPECT_EQ(answer.error, 0);
        ASSERT_EQ(answer.addresses.size(), 1u);
        EXPECT_EQ(answer.addresses[0].family, host[0] == ':' ? AF_INET6 : AF_INET);
    }
}

// The caller goes on while the name server thinks; the descriptor wakes it
// when the answer has come.
TEST(NameLookup, ANameIsLookedUpWithoutHoldingTheCaller) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "no such host" : "found");
        HeldNameServer server;
        NameLookup lookup("bbs.example.org", 2323, server.resolver());
        EXPECT_EQ(server.asked(), "bbs.example.org");
        EXPECT_FALSE(lookup.done());
        ASSERT_GE(lookup.waitFd(), 0);
        EXPECT_FALSE(readable(lookup.waitFd(), 20));

        server.release(fail);
        EXPECT_TRUE(readable(lookup.waitFd(), patienceMs));
        EXPECT_TRUE(lookup.done());
        const LookupAnswer answer = lookup.take();
        EXPECT_EQ(answer.error, fail ? EAI_NONAME : 0);
        ASSERT_EQ(answer.addresses.size(), fail ? 0u : 1u);
        if (!fail) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&answer.addresses[0].storage);
            EXPECT_EQ(ntohs(in->sin_port), 2323);
        }
    }
}

// A call given up while its name is looked up does not wait for the answer;
// the lookup ends on its own once the answer comes, and lets go of all it held.
TEST(NameLookup, ALookupGivenUpEndsOnItsOwn) {
    HeldNameServer server;
    {
        NameLookup lookup("bbs.example.org", 23, server.resolver());
        EXPECT_EQ(server.asked(), "bbs.example.org");
    }
    EXPECT_FALSE(server.allLetGo(20)); // still asking
    server.release();
    EXPECT_TRUE(server.allLetGo(patienceMs));
}

} // namespace
} // namespace nrover
