// The virtual clock: timers fire in time order, a wait inside a handler lets the others fire while
// the time moves on, a pause that does not run the message loop lets none fire, and a run ends when
// its condition holds.
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/VirtualTime.h"
#include "startup/ModLingue.h"

#include "platform/PlatformApp.h"
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platformtest::App;

// A timer that notes "<name>@<ms since t0>" each time it fires, then runs `then`.
struct Noted {
    Noted(const char* name, int ms, double t0, std::vector<std::string>& log, std::function<void()> then = {}) {
        QObject::connect(&timer, &platform::Timer::timeout, [=, &log] {
            log.push_back(std::string(name) + "@" + std::to_string(int((platform::monotonicMicros() - t0) / 1000)));
            if (then) then();
        });
        timer.start(ms);
    }
    platform::Timer timer;
};

}  // namespace

TEST(VirtualTime, TimersFireInTimeOrderAndTheRunEndsOnTime) {
    App app;
    ASSERT_TRUE(platform::virtualtime::enable());
    const double t0 = platform::monotonicMicros();
    std::vector<std::string> log;
    Noted a("a", 50, t0, log), b("b", 120, t0, log);
    platform::virtualtime::runFor(250'000);
    EXPECT_EQ(log, (std::vector<std::string>{"a@50", "a@100", "b@120", "a@150", "a@200", "b@240", "a@250"}));
    EXPECT_EQ(platform::monotonicMicros() - t0, 250'000);
}

TEST(VirtualTime, AWaitInsideAHandlerLetsOtherTimersFireButAPauseDoesNot) {
    App app;
    ASSERT_TRUE(platform::virtualtime::enable());
    const double t0 = platform::monotonicMicros();
    std::vector<std::string> log;
    int round = 0;
    Noted slow("slow", 100, t0, log, [&] {
        ++round;
        if (round == 1) ModLingue::Attesa_usec(200'000);       // serves the event loop: "fast" fires inside
        if (round == 2) platform::sleepMicros(200'000);        // does not: nothing fires meanwhile
    });
    slow.timer.setSingleShot(false);
    Noted fast("fast", 60, t0, log);
    platform::virtualtime::runFor(330'000);
    // slow@100 waits until 300: fast fires at 120, 180, 240; then slow@300 pauses 200 ms with nothing
    // running, and the run's time (330) has long passed when it ends at 500.
    EXPECT_EQ(log, (std::vector<std::string>{"fast@60", "slow@100", "fast@120", "fast@180", "fast@240",
                                             "fast@300", "slow@300"}));
    EXPECT_EQ(platform::monotonicMicros() - t0, 500'000);
}

TEST(VirtualTime, RunUntilStopsWhenItsConditionHoldsOrItsTimeIsUp) {
    App app;
    ASSERT_TRUE(platform::virtualtime::enable());
    const double t0 = platform::monotonicMicros();
    int ticks = 0;
    platform::Timer t;
    QObject::connect(&t, &platform::Timer::timeout, [&ticks] { ++ticks; });
    t.start(50);
    EXPECT_TRUE(platform::virtualtime::runUntil([&] { return ticks == 3; }, 10e6));
    EXPECT_EQ(platform::monotonicMicros() - t0, 150'000);
    EXPECT_FALSE(platform::virtualtime::runUntil([&] { return ticks == 100; }, 1e6));
    EXPECT_EQ(platform::monotonicMicros() - t0, 1'150'000);
    EXPECT_EQ(ticks, 23);
    t.stop();
    EXPECT_FALSE(platform::virtualtime::runUntil([] { return false; }, 5e6));   // nothing armed: the time just passes
    EXPECT_EQ(platform::monotonicMicros() - t0, 6'150'000);
}
