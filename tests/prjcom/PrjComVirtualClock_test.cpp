// PrjCom and the unit served by ecusim on a test's virtual clock, the unit's process held up by the
// machine. (The virtual clock, once on, stays on in the test program: CTest runs each case alone.)
#include "PrjComFixture.h"
#include "platform/Clock.h"
#include "platform/VirtualTime.h"
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>

using namespace prjcomtest;

// On a test's virtual clock the unit's process may be kept waiting by a busy machine for any real time:
// the exchanges it serves still take the same virtual time and get their replies, as when it ran at once.
// Here it is stopped outright while it is asked, and let go a while later from another thread.
TEST_F(EcusimTest, OnTheVirtualClockAUnitKeptWaitingByTheMachineStillAnswersOnTime) {
    ASSERT_TRUE(platform::virtualtime::enable());
    startEcusim({QStringLiteral("delayms=5")});
    writePorts();
    start(QString(), ports());   // PrjCom's own wait for the unit: 100 ms
    ASSERT_TRUE(openPort(1));
    auto exchange = [this] {
        const double t0 = platform::monotonicMicros();
        const ByteString reply = unit(EcuLeggiBlocco2);
        return std::make_pair(reply, platform::monotonicMicros() - t0);
    };
    const auto [atOnce, timeAtOnce] = exchange();
    ASSERT_FALSE(atOnce.empty());
    ASSERT_GE(timeAtOnce, 5000) << "the unit's own delay";

    for (const int pausedMs : {150, 400}) {
        SCOPED_TRACE(pausedMs);
        const pid_t pid = static_cast<pid_t>(ecusim->processId());
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        std::thread letGo([pid, pausedMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(pausedMs));
            ::kill(pid, SIGCONT);
        });
        const auto [kept, timeKept] = exchange();
        letGo.join();
        EXPECT_EQ(kept, atOnce);
        EXPECT_EQ(timeKept, timeAtOnce);
        EXPECT_EQ(ModPipe::RispostaStato, 1);
    }
}

// However long a wait for the unit, the time goes to its end in one step: a minute of a unit that
// answers nothing costs the two processes no more hand-offs, counted in the line's books, than an
// exchange does (the request, the unit reading it, the time moved to its answer, the answer: about four;
// a busy machine may wake one side once or twice more, never once per millisecond as a clock that steps
// the time would).
TEST_F(EcusimTest, OnTheVirtualClockAWaitForTheUnitCostsTheSameHandOffsHoweverLong) {
    constexpr uint32_t HandOffsOfAnExchange = 12;
    ASSERT_TRUE(platform::virtualtime::enable());
    startEcusim({QStringLiteral("delayms=5"), QStringLiteral("mutecmd=0E")});
    writePorts();
    start(QString(), ports());
    ASSERT_TRUE(openPort(1));
    const platform::virtualtime::LineBooks* books = platform::virtualtime::LineBooks::forHost(tty.toLocal8Bit());
    ASSERT_NE(books, nullptr);
    struct Cost {
        bool answered;
        double usec;
        uint32_t handOffs;
    };
    auto exchange = [&](uint8_t command) {
        const double t0 = platform::monotonicMicros();
        const uint32_t h0 = books->handOffs();
        const bool answered = !unit(command).empty();
        return Cost{answered, platform::monotonicMicros() - t0, books->handOffs() - h0};
    };
    const Cost answered = exchange(EcuLeggiBlocco2);
    ASSERT_TRUE(answered.answered);
    EXPECT_EQ(answered.usec, 5000);
    EXPECT_LE(answered.handOffs, HandOffsOfAnExchange);
    for (const uint32_t waitMs : {100u, 60000u}) {
        SCOPED_TRACE(waitMs);
        const ByteString wait{char(waitMs & 0xFF), char((waitMs >> 8) & 0xFF), '\0', '\0'};
        ASSERT_EQ(send(LineaAttesa, wait), EsitoOk);
        const Cost silent = exchange(EcuLeggiBlocco3);
        EXPECT_FALSE(silent.answered);
        EXPECT_EQ(silent.usec, waitMs * 1000.0);
        EXPECT_LE(silent.handOffs, HandOffsOfAnExchange);
    }
}
