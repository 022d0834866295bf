#include "platform/error_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover {
namespace {

using Lines = std::vector<std::string>;

// What a transfer program writes on its standard error, and the lines a log
// keeps of it. Each text is also fed one byte at a time: a CR and its LF, or
// a progress line and its CR, may come in different reads.
TEST(ErrorTail, KeepsTheLastWholeLinesWithoutProgress) {
    struct Case {
        const char* name;
        std::string written;
        Lines kept;
    };
    const Case cases[] = {
        {"plain lines",
         "rz waiting to receive.\nTransfer incomplete\n",
         {"rz waiting to receive.", "Transfer incomplete"}},
        {"CR LF ends a line", "one\r\ntwo\r\n", {"one", "two"}},
        {"progress overwritten by CR",
         "Receiving: BIG.ZIP\nBytes received: 1024\rBytes received: 2048\rrz: caught signal 15; "
         "exiting\n",
         {"Receiving: BIG.ZIP", "rz: caught signal 15; exiting"}},
        {"progress at the end is dropped", "Receiving\nBytes received: 3072\r", {"Receiving"}},
        {"an unended last line stands",
         "Retry 0: TIMEOUT\nTransfer incomplete",
         {"Retry 0: TIMEOUT", "Transfer incomplete"}},
        {"blank lines are not kept", "\n  \nend\n\n", {"end"}},
        {"the last five",
         "Retry 0: TIMEOUT\nRetry 1: TIMEOUT\nRetry 2: TIMEOUT\nRetry 3: TIMEOUT\nRetry 4: "
         "TIMEOUT\nRetry 5: TIMEOUT\nTransfer incomplete\n",
         {"Retry 2: TIMEOUT", "Retry 3: TIMEOUT", "Retry 4: TIMEOUT", "Retry 5: TIMEOUT",
          "Transfer incomplete"}},
        {"control characters shown as ?",
         std::string("a\tb\x1b[2Jc\x07\x7f") + '\0' + "d\n",
         {"a b?[2Jc???d"}},
        {"a long line is cut", std::string(400, 'x') + "\n", {std::string(160, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorTail whole;
        whole.take(c.written);
        EXPECT_EQ(whole.lines(), c.kept);
        ErrorTail bytes;
        for (char ch : c.written)
            bytes.take(std::string_view(&ch, 1));
        EXPECT_EQ(bytes.lines(), c.kept);
    }
}

} // namespace
} // namespace nrover
