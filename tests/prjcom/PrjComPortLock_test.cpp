// One program per serial port: PrjCom takes the unit's line (a pseudo-terminal served by ecusim) for
// itself alone, a second PrjCom on it is refused and told so while the first goes on talking to the
// unit, and the port is free for the next one once the first closes it or dies.
#include "PrjComFixture.h"
#include "sim/Elements.h"
#include "support/ChildProcesses.h"
#include "support/OtherPrjCom.h"
#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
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

class PortLock : public EcusimTest {
protected:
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

TEST_F(PortLock, ThePortIsFreeForTheNextOnceTheFirstLetsItGo) {
    const struct {
        const char* how;
        std::function<void()> letGo;
        bool exclusiveModeGivenUp;   // a pseudo-terminal keeps it past a crash: only a close gives it up
    } cases[] = {
        {"the first closes the port", [this] { EXPECT_EQ(send(LineaChiudi), EsitoOk); }, true},
        {"the first is killed",
         [this] {
             ASSERT_EQ(::kill(first, SIGKILL), 0);
             // Ended: the kernel has closed its files by then.
             for (int i = 0; i < 3000 && fake::processState(first) != 'Z' && fake::processState(first) != 0; ++i)
                 ::usleep(10000);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(startFirst());
        fake::OtherPrjCom second;
        ASSERT_EQ(second.open(1)[1], 1) << "refused while the first holds the port";

        c.letGo();
        if (c.exclusiveModeGivenUp) {
            EXPECT_FALSE(exclusiveMode(tty));
        }
        const auto status = second.open(1);
        EXPECT_EQ(status[0], 1) << "the unit answers the second";
        EXPECT_EQ(status[1], 0);
        EXPECT_EQ(status[3], 1) << "it holds the port";
        EXPECT_TRUE(exclusiveMode(tty));
        EXPECT_EQ(identificationsReceived(), 2);

        stop();
        stopEcusim();
    }
}
