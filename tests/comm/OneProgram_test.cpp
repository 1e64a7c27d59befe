// One program per serial port, end to end: the real program running on an installation, a second
// one started there (a double click too many) told so before it starts anything of its own, the
// next one starting normally once the first was killed, and the port search naming a port that
// another program's communication process holds.
#include "comm/FrmRicercaPorta.h"
#include "platform/FolderLock.h"
#include "platform/Ports.h"
#include "startup/OneProgram.h"
#include "support/LiveUnit.h"
#include "support/OtherPrjCom.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using live::LiveUnit;

// How many identification reads (the frame every opening of a port sends) a unit's trace holds.
int Identificazioni(const QString& traccia) {
    QFile f(traccia);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().trimmed().split('\n').count("41 02 03 21 61"));
}

// The program itself (GasTool, with its own PrjCom beside it) run as a process of its own on the
// installation a LiveUnit laid out; start-up in this process stands for one more program started there.
class OneProgramPerInstallation : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("GASTOOL_SKIP_SPLASH", "1");
        unit.installProgram();
    }
    void TearDown() override {
        for (const auto& p : programmi) {
            p->kill();
            p->waitForFinished(10000);
        }
    }

    // Starts the program; the simulated unit in its communication process traces what it receives
    // in `traccia` (a file of the installation).
    QProcess& Avvia(const char* traccia) {
        unit.mapPorts(0, "trace=" + unit.path(traccia).toLocal8Bit());
        programmi.push_back(std::make_unique<QProcess>());
        QProcess& p = *programmi.back();
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(unit.path("bin/GasTool"), {});
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }
    // Whether the unit tracing in `traccia` keeps receiving frames: a program talks to it.
    bool Parla(const char* traccia) {
        const qint64 prima = QFileInfo(unit.path(traccia)).size();
        QElapsedTimer t;
        t.start();
        // Only a broken run waits this long: a program connects in a few seconds on a busy machine.
        while (t.elapsed() < 60000) {
            if (QFileInfo(unit.path(traccia)).size() > prima + 200) return true;
            QThread::msleep(20);
        }
        return false;
    }

    LiveUnit unit;
    std::vector<std::unique_ptr<QProcess>> programmi;
};

TEST_F(OneProgramPerInstallation, ASecondProgramIsToldAndEndsBeforeStartingAnythingAndTheFirstGoesOn) {
    QProcess& primo = Avvia("trace.txt");
    ASSERT_TRUE(Parla("trace.txt")) << primo.readAll().toStdString();

    EXPECT_FALSE(ModMain::Avvio(unit.root.path()));
    ASSERT_EQ(unit.prompts->shown.size(), 1u);
    const prompt::Box& box = unit.prompts->shown[0];
    EXPECT_EQ(box.text, OneProgram::TestoGiaInEsecuzione(unit.root.path()));
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(unit.root.path()))) << box.text.toStdString();
    EXPECT_EQ(box.buttons, prompt::Buttons::Ok);
    EXPECT_EQ(ModPipe::Trasporto(), nullptr) << "no communication program of its own";
    EXPECT_EQ(LiveUnit::prjcomPid(), -1);

    EXPECT_EQ(primo.state(), QProcess::Running);
    EXPECT_TRUE(Parla("trace.txt")) << "the first still talks to its unit";
}

TEST_F(OneProgramPerInstallation, AfterTheFirstIsKilledTheNextStartsNormally) {
    QProcess& primo = Avvia("trace.txt");
    ASSERT_TRUE(Parla("trace.txt")) << primo.readAll().toStdString();
    primo.kill();
    ASSERT_TRUE(primo.waitForFinished(10000));

    QProcess& secondo = Avvia("trace2.txt");
    EXPECT_TRUE(Parla("trace2.txt")) << "it connects to its unit: " << secondo.readAll().toStdString();
    EXPECT_EQ(platform::FolderLock(unit.root.path()).state(), platform::FolderLock::State::HeldElsewhere)
        << "and holds the installation in its turn";
}

// Another program's communication process holds the port the installer chose (COM 3): the search
// names it with its device, sends nothing on it, and connects there once that program lets it go.
TEST(PortInUse, TheSearchNamesThePortAnotherProgramHoldsAndConnectsOnceItIsFree) {
    LiveUnit unit;
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(3, {QStringLiteral("trace=") + unit.path("trace.txt")}));
    unit.write("bin/PortCom.ini", "3\r\n");
    auto altro = std::make_unique<fake::OtherPrjCom>();
    ASSERT_EQ(altro->open(3)[0], 1) << "the other program found the unit";

    const QString nota =
        OneProgram::TestoPortaInUso(QStringLiteral("COM 3"), ports::readMap(unit.path("bin/Ports.ini")).value(3));
    QString visto;
    int identificazioniIntanto = -1;
    QElapsedTimer guardia;
    guardia.start();
    // The search runs inside one tick: what it shows is read from a timer within its waits.
    const auto osserva = unit.every(20, [&] {
        if (!altro || !unit.mdi) return;
        // A search that never names the port is stopped, so that the test fails instead of hanging.
        if (guardia.elapsed() > 60000) ModMain::FlagLavoraScollegato = 1;
        if (unit.mdi->frmRicercaPorta->LblNote->text() != nota) return;
        visto = unit.mdi->frmRicercaPorta->LblTitolo->text();
        identificazioniIntanto = Identificazioni(unit.path("trace.txt"));
        altro.reset();   // the other program ends, and its communication process with it
    });
    unit.start();
    ASSERT_TRUE(unit.waitConnected(60)) << unit.mdi->frmRicercaPorta->LblNote->text().toStdString();

    EXPECT_EQ(visto, Lingue.Voce(48) + QStringLiteral(": COM 3")) << "named while COM 3 is being tried";
    EXPECT_EQ(identificazioniIntanto, 1) << "only the other program's opening reached the unit";
    EXPECT_EQ(ModPipe::RispostaPorta, 3);
    EXPECT_EQ(ModPipe::RispostaPortaOccupata, 0);
}

}  // namespace
