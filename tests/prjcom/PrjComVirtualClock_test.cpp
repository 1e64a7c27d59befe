// PrjCom and the unit served by ecusim on a test's virtual clock, the unit's process held up by the
// machine. (The virtual clock, once on, stays on in the test program: CTest runs each case alone.)
#include "PrjComFixture.h"
#include "platform/Clock.h"
#include "platform/VirtualTime.h"
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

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

// ecusim keeps its books on the line before it names its device: a PrjCom that opens the device the
// moment it is named finds them. (Named first and booked a moment later, on a busy machine the unit's
// first exchanges went uncounted, and PrjCom's next opening waited a minute for answers read long
// before.) ecusim is caught in the act of naming its device: its output is a full pipe, so the name
// waits in that write while the test looks for the books of the pseudo-terminal the process holds.
TEST(EcusimBooks, OnTheVirtualClockAUnitKeepsItsBooksBeforeItNamesItsDevice) {
    ASSERT_TRUE(platform::virtualtime::enable());
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
    for (const size_t chunk : {size_t(4096), size_t(1)}) {
        const std::string filler(chunk, 'x');
        while (::write(out[1], filler.data(), chunk) > 0) {
        }
    }
    ::fcntl(out[1], F_SETFL, 0);   // ecusim's write of its device's name waits for room
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char program[] = ROOT_DIR "/bin/ecusim";
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    struct Reaped {
        pid_t pid;
        int out[2];
        ~Reaped() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(out[0]);
            ::close(out[1]);
        }
    } reaped{pid, {out[0], out[1]}};

    // Where it waits: in the pipe's write, once it has come so far (a guard of minutes, not a deadline).
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    auto waitsOnItsOutput = [&] {
        QFile wchan(proc + QStringLiteral("wchan"));
        return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("pipe");
    };
    const auto start = std::chrono::steady_clock::now();
    while (!waitsOnItsOutput()) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(2)) << "ecusim never came to name its device";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QString device;
    for (const QFileInfo& fd : QDir(proc + QStringLiteral("fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().startsWith(QLatin1String("/dev/pts/"))) device = fd.symLinkTarget();
    ASSERT_FALSE(device.isEmpty());
    EXPECT_NE(platform::virtualtime::LineBooks::forHost(device.toLocal8Bit()), nullptr) << device.toStdString();
}
