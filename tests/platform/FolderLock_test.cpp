// The lock of an installation folder: one holder at a time, free again when its holder dies however
// it dies, and never passed on to the programs the holder starts.
#include "platform/ChildProcess.h"
#include "platform/FolderLock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using platform::FolderLock;

TEST(FolderLock, OneHolderAtATimeAndAKilledHoldersLockIsFree) {
    QTemporaryDir dir;
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        FolderLock lock(dir.path());
        const char held = lock.state() == FolderLock::State::Held ? 'y' : 'n';
        (void)!::write(told[1], &held, 1);
        for (;;) ::pause();   // until it is killed, as a crash ends a program
    }
    char held = 0;
    ASSERT_EQ(::read(told[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    EXPECT_EQ(FolderLock(dir.path()).state(), FolderLock::State::HeldElsewhere);

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    const FolderLock after(dir.path());
    EXPECT_EQ(after.state(), FolderLock::State::Held);
    EXPECT_EQ(FolderLock(dir.path()).state(), FolderLock::State::HeldElsewhere) << "and now this process holds it";
    ::close(told[0]);
    ::close(told[1]);
}

// The program starts its communication program while it holds its installation: were the lock passed
// on, a program that crashed would keep its installation locked for as long as that one still ran.
TEST(FolderLock, AProgramStartedByTheHolderDoesNotHoldIt) {
    QTemporaryDir dir;
    auto lock = std::make_unique<FolderLock>(dir.path());
    ASSERT_EQ(lock->state(), FolderLock::State::Held);
    platform::ChildProcess child;
    ASSERT_TRUE(child.start(QStringLiteral(TESTBIN_DIR "/scripted_prjcom")));
    lock.reset();
    ASSERT_TRUE(child.running());
    EXPECT_EQ(FolderLock(dir.path()).state(), FolderLock::State::Held);
}

TEST(FolderLock, AFolderThatCannotBeOpenedIsUnavailableWithTheReason) {
    const FolderLock lock(QStringLiteral("/no/such/installation"));
    EXPECT_EQ(lock.state(), FolderLock::State::Unavailable);
    EXPECT_FALSE(lock.error().isEmpty());
}
