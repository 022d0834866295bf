/*
 * Uses a real pipe to check that ownership of a descriptor can move or be released, and that
 * destruction or reset closes only what is still held.
 */
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

namespace nrover {
namespace {

// F_GETFD only reads the descriptor's flags, failing once it is closed.
bool isOpenFd(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesWhatItHoldsAndNothingElse) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        UniqueFd read(fds[0]);
        UniqueFd moved = std::move(read);
        EXPECT_FALSE(read.isOpen());
        EXPECT_EQ(moved.get(), fds[0]);
        UniqueFd write(fds[1]);
        EXPECT_EQ(write.release(), fds[1]); // given away: stays open
        EXPECT_FALSE(write.isOpen());
    }
    EXPECT_FALSE(isOpenFd(fds[0]));
    EXPECT_TRUE(isOpenFd(fds[1]));

    // Released above, the write end needs a new owner to close it.
    UniqueFd held(fds[1]);
    held.reset();
    EXPECT_FALSE(isOpenFd(fds[1]));
    EXPECT_FALSE(held.isOpen());
}

} // namespace
} // namespace nrover
