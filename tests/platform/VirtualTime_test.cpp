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
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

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

// ---------------------------------------------------------------- the books of a line

namespace {

using platform::virtualtime::LineBooks;

// The turn of the unit that ends in the middle of the host's look.
std::function<void()> g_turnDuringLook;
void turnDuringLook() {
    if (g_turnDuringLook) std::exchange(g_turnDuringLook, nullptr)();
}

}  // namespace

// A turn of the unit that ends while the host looks at the books is seen whole or not at all: never
// half, which could show an idle unit with nothing to come, on which the host would move the time on
// to its deadline with the answer unread or never sent.
TEST(LineBooks, ATurnOfTheUnitEndingDuringALookIsSeenWholeOrNotAtAll) {
    ASSERT_TRUE(platform::virtualtime::enable());
    struct Case {
        const char* name;
        const char* device;
        std::function<void(LineBooks& unit, LineBooks& host, double now)> before;   // up to the look
        std::function<void(LineBooks& unit, double now)> turn;                      // during it
    };
    const Case cases[] = {
        {"the unit reads the request, its answer due in 5 ms", "/dev/test-line-request",
         [](LineBooks&, LineBooks& host, double) { host.sent(5); },
         [](LineBooks& unit, double now) { unit.served(5, 0, now + 5000); }},
        {"the unit sends the answer due now", "/dev/test-line-answer",
         [](LineBooks& unit, LineBooks& host, double now) {
             host.sent(5);
             unit.served(5, 0, now);
         },
         [](LineBooks& unit, double) { unit.served(0, 20, std::nullopt); }},
        {"the unit sends the first piece of its answer, the second due in 20 ms", "/dev/test-line-split",
         [](LineBooks& unit, LineBooks& host, double now) {
             host.sent(5);
             unit.served(5, 0, now);
         },
         [](LineBooks& unit, double now) { unit.served(0, 10, now + 20000); }},
    };
    LineBooks::duringLook = turnDuringLook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineBooks* unit = LineBooks::forUnit(c.device);
        LineBooks* host = LineBooks::forHost(c.device);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(host, unit);
        const double now = platform::virtualtime::now();
        c.before(*unit, *host, now);
        const LineBooks::Look before = host->look(now);
        g_turnDuringLook = [&] { c.turn(*unit, now); };
        const LineBooks::Look during = host->look(now);
        ASSERT_FALSE(g_turnDuringLook) << "the turn took place";
        const LineBooks::Look after = host->look(now);
        EXPECT_NE(before, after);
        EXPECT_TRUE(during == before || during == after)
            << "seen state " << static_cast<int>(during.unit) << ", next answer "
            << (during.nextAnswer ? std::to_string(*during.nextAnswer - now) + " us on" : std::string("none"));
    }
    LineBooks::duringLook = nullptr;
}

// The unit moves the time to its own answer only where the host would: while the host, still there,
// waits for it at least that long, with nothing crossing the line either way.
TEST(LineBooks, TheUnitMovesTheTimeToItsAnswerOnlyWhereTheWaitingHostWould) {
    ASSERT_TRUE(platform::virtualtime::enable());
    const double now = platform::virtualtime::now();
    struct Case {
        const char* name;
        std::function<void(LineBooks&)> lineAsItStands;
        bool mayMove;
    };
    auto waitsHere = [now](double ms) { return [now, ms](LineBooks& b) { b.hostWaits(now + ms * 1000); }; };
    const Case cases[] = {
        {"the host waits 100 ms", waitsHere(100), true},
        {"the host waits 4 ms", waitsHere(4), false},
        {"the host waits no more", [](LineBooks& b) { b.hostWaits(std::nullopt); }, false},
        {"the host sent more than the unit has read",
         [&](LineBooks& b) {
             waitsHere(100)(b);
             b.sent(3);
         },
         false},
        {"the unit's bytes are crossing",
         [&](LineBooks& b) {
             waitsHere(100)(b);
             b.served(0, 7, std::nullopt);
         },
         false},
        {"the host died waiting",
         [&](LineBooks& b) {
             const pid_t host = ::fork();
             if (host == 0) {
                 waitsHere(100)(b);
                 ::_exit(0);
             }
             ::waitpid(host, nullptr, 0);
         },
         false},
    };
    int line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray device = "/dev/test-line-move-" + QByteArray::number(++line);
        LineBooks* books = LineBooks::forUnit(device);
        ASSERT_NE(books, nullptr);
        c.lineAsItStands(*books);
        EXPECT_EQ(books->unitMayMoveTimeTo(now + 5000), c.mayMove);   // its answer due in 5 ms
    }
}
