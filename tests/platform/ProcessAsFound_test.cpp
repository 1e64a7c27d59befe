// A test program run whole hands each test the real clock, whatever the test before it left on: the
// suite runs every test in a process of its own, so only this program run on two tests in one process shows it.
#include "platform/VirtualTime.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A test that turns the virtual clock on and never turns it off, as many window tests do...
TEST(ClockLeftOn, ATestTurnsTheVirtualClockOnAndLeavesIt) { ASSERT_TRUE(platform::virtualtime::enable()); }

// ...and the test after it in the same process: on the real clock, and so are the children it starts.
TEST(ClockLeftOn, TheNextTestRunsOnTheRealClock) {
    EXPECT_FALSE(platform::virtualtime::enabled());
    EXPECT_TRUE(qgetenv(platform::virtualtime::EnvironmentVariable).isEmpty());
}

TEST(ProcessAsFound, ThisProgramRunOnTwoTestsHandsTheSecondTheRealClock) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The two tests above, in their order, in one process of this very program.
        ::execl(self, self, "--gtest_filter=ClockLeftOn.ATestTurnsTheVirtualClockOnAndLeavesIt:"
                            "ClockLeftOn.TheNextTestRunsOnTheRealClock",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second test found the clock the first one left on (its output is above)";
}
