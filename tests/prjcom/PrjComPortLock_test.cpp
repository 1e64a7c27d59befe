// One program per serial port: PrjCom takes the unit's line (a pseudo-terminal served by ecusim) for
// itself alone, with the lock serial programs honour and the tty's exclusive mode, each of which
// refuses the program it is for; a second PrjCom on it is refused and told so while the first goes on
// talking to the unit, and the port is free for the next one, run by an installer's own account, once
// the first closes it or dies. On the virtual clock: a busy machine delays these exchanges, never
// makes the unit late.
#include "PrjComFixture.h"
#include "platform/VirtualTime.h"
#include "sim/Elements.h"
#include "support/ChildProcesses.h"
#include "support/OtherPrjCom.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace prjcomtest;

namespace {

// Whether the tty is in exclusive mode, so that no further open() of it succeeds (an administrator's
// excepted, and the tests may run as one: the mode is read, not tried).
bool exclusiveMode(const QString& tty) {
    const int fd = ::open(QFile::encodeName(tty).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == EBUSY;
    int on = 0;
    const bool read = ::ioctl(fd, TIOCGEXCL, &on) == 0;
    ::close(fd);
    return read && on != 0;
}

// Waits until `done` holds; false when it never did (a guard of minutes, for a broken run only).
bool eventually(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000) return false;
        QThread::msleep(2);
    }
    return true;
}

// A serial program that ignores locks, run by an installer's own account (see the helper), opening the
// tty as a shell redirection does: what the shell said when it could not, or nothing when it could.
QString openedIgnoringLocks(const QString& tty) {
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    shell.setProcessEnvironment(env);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral(TESTBIN_DIR "/installer_account"),
                {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\""), tty});
    if (!shell.waitForFinished(60000)) return QStringLiteral("the shell did not end");
    const QString said = QString::fromLocal8Bit(shell.readAll()).trimmed();
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 ? QString()
                                                                               : said.isEmpty() ? QStringLiteral("?") : said;
}

class PortLock : public EcusimTest {
protected:
    void SetUp() override {
        EcusimTest::SetUp();
        ASSERT_TRUE(platform::virtualtime::enable());
    }
    // The unit served by ecusim on port 1, its line taken by the PrjCom under test.
    void startFirst() {
        QFile::remove(trace());
        ASSERT_NO_FATAL_FAILURE(startWithEcusim({QStringLiteral("trace=") + trace()}));
        ASSERT_TRUE(openPort(1));
        first = fake::childProcessNamed("PrjCom");
        ASSERT_GT(first, 0);
    }
    QString trace() const { return dir.filePath(QStringLiteral("trace.txt")); }
    // How many identification reads (the frame every opening of the port sends) reached the unit.
    int identificationsReceived() const {
        QFile f(trace());
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return int(f.readAll().trimmed().split('\n').count("41 02 03 21 61"));
    }
    // One value of a block as the unit itself holds it (ecusim's report).
    int unitValue(int block, int element) {
        const QByteArray key = "b" + QByteArray::number(block) + "=";
        for (const QByteArray& field : control("report").toLatin1().split(' '))
            if (field.startsWith(key)) return field.mid(key.size()).split(',').value(element).toInt();
        return -1;
    }

    pid_t first = -1;
};

}  // namespace

TEST_F(PortLock, ASecondPrjComIsRefusedThePortAndTheFirstGoesOnTalkingToTheUnit) {
    ASSERT_NO_FATAL_FAILURE(startFirst());
    EXPECT_TRUE(exclusiveMode(tty));

    fake::OtherPrjCom second;
    const auto status = second.open(1);
    EXPECT_EQ(status[0], 0) << "no unit for the second";
    EXPECT_EQ(status[1], 1) << "told the port is held by another program";
    EXPECT_EQ(status[3], 0) << "it holds no port";
    EXPECT_EQ(status[4], 0) << "not taken for damaged replies";
    EXPECT_EQ(identificationsReceived(), 1) << "nothing of the second reached the unit";

    // The first still owns the line: an edit reaches the unit whole.
    ASSERT_EQ(ModBlck::LeggiBlocco(3), EsitoOk);
    const int temperature = value(3, sim::b3::TemperaturaCommutazione) == 40 ? 45 : 40;
    ModBlck::ApplicaModifiche(ModBlck::Blocchi[3], {{temperature, sim::b3::TemperaturaCommutazione, 0}});
    ASSERT_TRUE(writeBlock(3, EcuScriviBlocco3));
    EXPECT_EQ(unitValue(3, sim::b3::TemperaturaCommutazione), temperature);
    EXPECT_EQ(ModPipe::RispostaStato, 1);
    EXPECT_EQ(ModPipe::RispostaPortaOccupata, 0);
    EXPECT_TRUE(prompts->shown.empty());
}

// The lock that serial programs honour refuses a program the exclusive mode lets through (one that had
// the device open before the port was taken, as the administrator's programs may open it at any time).
TEST_F(PortLock, TheLockRefusesAProgramThatHonoursItWhateverTheExclusiveMode) {
    QFile::remove(trace());
    ASSERT_NO_FATAL_FAILURE(startEcusim({QStringLiteral("trace=") + trace()}));
    const int before = ::open(QFile::encodeName(tty).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(before, 0) << std::strerror(errno);
    writePorts();
    start(QString(), ports());
    ASSERT_TRUE(openPort(1));

    EXPECT_NE(::flock(before, LOCK_EX | LOCK_NB), 0) << "the port's lock was free while PrjCom held the port";
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(before);
    EXPECT_EQ(identificationsReceived(), 1);
}

// The tty's exclusive mode refuses a serial program that ignores locks, run by an installer's own account.
TEST_F(PortLock, TheExclusiveModeRefusesAProgramThatIgnoresLocks) {
    ASSERT_NO_FATAL_FAILURE(startFirst());
    const QString said = openedIgnoringLocks(tty);
    EXPECT_TRUE(said.contains(QLatin1String("busy"))) << "a program ignoring locks got the port: " << said.toStdString();
    // The first still owns the line.
    EXPECT_FALSE(unit(EcuLeggiBlocco2).empty());
    EXPECT_EQ(identificationsReceived(), 1);
}

// The port is free for the next PrjCom, run by an installer's own account, once the first closes it, and
// at once when it dies: a real serial port gives its exclusive mode up at its last close, and the unit on
// a pseudo-terminal does so once nobody has the line open any more, which the next one waits for.
TEST_F(PortLock, ThePortIsFreeForTheNextOnceTheFirstLetsItGo) {
    const struct {
        const char* how;
        std::function<void()> letGo;
    } cases[] = {
        {"the first closes the port", [this] { EXPECT_EQ(send(LineaChiudi), EsitoOk); }},
        {"the first is killed",
         [this] {
             ASSERT_EQ(::kill(first, SIGKILL), 0);
             // Ended: the kernel has closed its files by then.
             EXPECT_TRUE(eventually([this] { return fake::processState(first) == 'Z' || fake::processState(first) == 0; }));
         }},
    };
    qputenv("INSTALLER_ACCOUNT_PROGRAM", prjcomPath().toLocal8Bit());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(startFirst());
        fake::OtherPrjCom second(QStringLiteral(TESTBIN_DIR "/installer_account"));
        ASSERT_EQ(second.open(1)[1], 1) << "refused while the first holds the port";

        c.letGo();
        const auto status = second.open(1);
        EXPECT_EQ(status[0], 1) << "the unit answers the second";
        EXPECT_EQ(status[1], 0);
        EXPECT_EQ(status[3], 1) << "it holds the port";
        EXPECT_TRUE(exclusiveMode(tty));
        EXPECT_EQ(identificationsReceived(), 2);

        stop();
        stopEcusim();
    }
    qunsetenv("INSTALLER_ACCOUNT_PROGRAM");
}
