// The clock and the wait: dispatching, duration, no spinning, with and without an application.
#include "platform/Clock.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModLingue.h"

#include "platform/PlatformApp.h"
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using platformtest::App;

}  // namespace

TEST(Clock, RunsForwardInMicroseconds) {
    const double t0 = ModGlobFunct::TempoAttuale_usec();
    ModLingue::Attesa_usec(20'000);
    const double elapsed = ModGlobFunct::TempoAttuale_usec() - t0;
    EXPECT_GE(elapsed, 20'000);
    EXPECT_LT(elapsed, 2'000'000);
}

TEST(Wait, ZeroAndNegativeStillDispatchPendingEventsOnce) {
    App app;
    for (const double usec : {0.0, -5000.0}) {
        int ran = 0;
        QTimer::singleShot(0, &app.app, [&ran] { ++ran; });
        ModLingue::Attesa_usec(usec);
        EXPECT_EQ(ran, 1) << "wait of " << usec;
    }
}

TEST(Wait, TimersRunInsideTheWaitAndTheWaitStillLastsItsTime) {
    App app;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    const double t0 = platform::monotonicMicros();
    // Long enough for a busy machine to let the process run several times within it: a wait that served
    // the events only as it began and ended would see the timer twice at the most.
    ModLingue::Attesa_usec(400'000);
    const double elapsed = platform::monotonicMicros() - t0;
    EXPECT_GE(elapsed, 400'000);
    EXPECT_LT(elapsed, 3'000'000);
    EXPECT_GE(ticks, 3);
}

TEST(Wait, DoesNotSpinACore) {
    for (const bool withApplication : {true, false}) {
        std::unique_ptr<App> app;
        if (withApplication) app = std::make_unique<App>();
        const double cpu0 = platform::processCpuMicros();
        const double wall0 = platform::monotonicMicros();
        // Many short waits, as the link's polling does, and one long one.
        for (int i = 0; i < 100; ++i) ModLingue::Attesa_usec(1000);
        ModLingue::Attesa_usec(100'000);
        const double cpu = platform::processCpuMicros() - cpu0;
        const double wall = platform::monotonicMicros() - wall0;
        EXPECT_GE(wall, 200'000) << "with application: " << withApplication;
        EXPECT_LT(cpu, 0.25 * wall) << "with application: " << withApplication;
    }
}

// A reply that comes while a handler run inside the reply wait waits in turn (a held key's loop inside a
// transaction): the inner wait blocks as any wait does, and the reply wait ends as soon as it is over.
TEST(Wait, ANestedWaitAfterTheReplyCameNeitherSpinsNorKeepsTheReplyWaitWaiting) {
    App app;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    double nestedCpu = -1, nestedWall = -1, nestedEnd = 0;
    QTimer::singleShot(20, &app.app, [&] {
        ASSERT_EQ(::write(pipeFds[1], "r", 1), 1);   // the reply is there from now on
        const double cpu0 = platform::processCpuMicros(), wall0 = platform::monotonicMicros();
        ModLingue::Attesa_usec(200'000);
        nestedCpu = platform::processCpuMicros() - cpu0;
        nestedEnd = platform::monotonicMicros();
        nestedWall = nestedEnd - wall0;
    });
    platform::waitReadableMicros(pipeFds[0], 30'000'000);
    const double returned = platform::monotonicMicros();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ASSERT_GE(nestedWall, 200'000) << "the handler never ran inside the reply wait";
    EXPECT_LT(nestedCpu, 0.25 * nestedWall) << "the nested wait spun on the reply already there";
    EXPECT_LT(returned - nestedEnd, 10'000'000) << "the reply wait went on waiting after the reply came";
}

TEST(Wait, WorksWithoutAnApplication) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const double t0 = platform::monotonicMicros();
    ModLingue::Attesa_usec(30'000);
    EXPECT_GE(platform::monotonicMicros() - t0, 30'000);
}
