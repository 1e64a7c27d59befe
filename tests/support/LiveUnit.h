// The program's main window against the real communication process and its simulated unit, in a
// temporary installation, on the real clock or on a virtual one the test drives. Header-only: only
// the window tests include it.
#pragma once
#include "comm/MDIFrm.h"
#include "comm/PortPanel.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "pages/service/FrmFirmware.h"
#include "platform/Clock.h"
#include "platform/Ports.h"
#include "platform/Timer.h"
#include "platform/VirtualTime.h"
#include "startup/ModMain.h"
#include "support/ChildProcesses.h"
#include "support/FakeLink.h"
#include "support/TestWindow.h"
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace live {

enum class Clock { Real, Virtual };

class LiveUnit {
public:
    // Lays out the installation (settings, scale file, dictionary, image, trace files) and loads it as start-up
    // does. On the virtual clock, PrjCom started later shares the test's time.
    explicit LiveUnit(Clock clock = Clock::Real) : clock_(clock) {
        if (clock == Clock::Virtual) EXPECT_TRUE(platform::virtualtime::enable());
        EXPECT_TRUE(fake::RadiceDiProva(root));
        for (const char* f : {"bin/SetCom.ini", "bin/Flash.ini", "bin/Tessil560.frh", "lng/Dm3.diz",
                              "lng/ConfigScale.ini", "lng/selvo.xar", "lng/selvocng.xar", "lng/OsciSetUp.ini",
                              "lng/OsciList.ini"})
            QFile::copy(QStringLiteral(ROOT_DIR "/") + QString::fromLatin1(f), path(f));
        write("lng/Dm3.con", "0\r\n");
        write("control.txt", "");
        ModMain::StatoComunicazione = StatoNonConnesso;
        ModMain::FlagUscita = 0;
        ModMain::FlagLavoraScollegato = 0;
        ModMain::RichiestaPendente = RicNessuna;
        ModMain::IdFirmwareImmagine = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
        ModBlck::CaricaSetCom(ModMain::PathSetCom);
        ModMain::CaricaFileRighe(ModMain::PathConfigScale, ModMain::RigheConfigScale);
        ModBlck::LeggiTipo_Inj_SensLevel_Lambda(ModMain::RigheConfigScale);
        ModMain::LeggiCostantiFiltro(ModMain::RigheConfigScale);
        Lingue.SetPathDizionario(path("lng/Dm3.diz"));
        Lingue.SetPathAttualeLingua(path("lng/Dm3.con"));
        EXPECT_TRUE(Lingue.LoadDizionario());
        prompts = fake::ScriptedPrompt::install();
        ModPipe::OsservatoreRichieste = [this](const ByteString& frame) { requests.push_back(frame); };
    }

    ~LiveUnit() {
        mdi.reset();
        if (ecusim_) {
            ecusim_->kill();
            ecusim_->waitForFinished(5000);
        }
        ModPipe::OsservatoreRichieste = nullptr;
        ModPipe::ImpostaTrasporto(nullptr);
        prompt::setPresenter(nullptr);
        prompt::setNotifier(nullptr);
    }

    LiveUnit(const LiveUnit&) = delete;
    LiveUnit& operator=(const LiveUnit&) = delete;

    QString path(const char* relative) const { return root.filePath(QString::fromLatin1(relative)); }

    void write(const char* relative, const QByteArray& content, bool append = false) const {
        QFile f(path(relative));
        EXPECT_TRUE(f.open(append ? QIODevice::Append : QIODevice::WriteOnly));
        f.write(content);
    }

    // The port map PrjCom and the port panel use: `simPort` is the simulated unit (with its options and
    // the control file), every other port a device that does not exist.
    void mapPorts(int simPort = 0, const QByteArray& simOptions = {}) {
        QByteArray map;
        for (int n = 0; n <= 19; ++n) {
            map += QByteArray::number(n) + "=";
            if (n == simPort) {
                map += "sim:control=" + path("control.txt").toLocal8Bit();
                if (!simOptions.isEmpty()) map += "," + simOptions;
            } else {
                map += "/nonexistent/tty" + QByteArray::number(n);
            }
            map += "\r\n";
        }
        write("bin/Ports.ini", map);
        qputenv("PRJCOM_PORTS", path("bin/Ports.ini").toLocal8Bit());
    }

    // Serves the simulated unit from ecusim, a process of its own on a pseudo-terminal mapped to `port`
    // (every other port a device that does not exist), so that it outlives a killed PrjCom as a real
    // unit does. On the virtual clock it shares the test's time.
    void serveFromEcusim(int port = 0, const QStringList& options = {}) {
        ecusim_ = std::make_unique<QProcess>();
        ecusim_->start(QStringLiteral(ROOT_DIR "/bin/ecusim"), QStringList{QStringLiteral("--root"), root.path()} + options);
        ASSERT_TRUE(ecusim_->waitForStarted(5000));
        ASSERT_TRUE(ecusim_->waitForReadyRead(5000)) << ecusim_->readAllStandardError().toStdString();
        const QByteArray tty = ecusim_->readLine().trimmed();
        ASSERT_TRUE(tty.startsWith("/dev/")) << tty.toStdString();
        QByteArray map;
        for (int n = 0; n <= 19; ++n)
            map += QByteArray::number(n) + "=" + (n == port ? tty : "/nonexistent/tty" + QByteArray::number(n)) + "\r\n";
        write("bin/Ports.ini", map);
        qputenv("PRJCOM_PORTS", path("bin/Ports.ini").toLocal8Bit());
    }

    // A line for the simulated unit's control surface ("rpm=3000", "mutecmd=11"...); it acts before
    // the next frame reaches the unit.
    void control(const QByteArray& line) const {
        if (ecusim_) EXPECT_EQ(ecusimSays(line), QByteArray("ok")) << line.toStdString();
        else write("control.txt", line + "\n", true);
    }

    // What the unit served by ecusim holds now, field by field ("b3" its block 3 values, "map", "id",
    // "programming"... as ecusim's report gives them).
    std::map<QByteArray, QByteArray> unitReport() const {
        std::map<QByteArray, QByteArray> fields;
        for (const QByteArray& field : ecusimSays("report").split(' ')) {
            const int eq = field.indexOf('=');
            if (eq > 0) fields[field.left(eq)] = field.mid(eq + 1);
        }
        return fields;
    }

    // Kills the communication process as a crash would (the unit, served by ecusim, goes on).
    static void killPrjCom() {
        const pid_t pid = prjcomPid();
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
    }

    // Starts PrjCom and the main window as the program's start-up does.
    void start(const QString& prjcom = QStringLiteral(ROOT_DIR "/bin/PrjCom")) {
        QString why;
        startError = ModPipe::AvviaProcessoCom(prjcom, &why) ? QString() : why;
        ModMain::PrimoAvvio = 1;
        mdi = std::make_unique<MDIFrm>();
        mdi->AttesaUnitaTrovata_usec = 50000;
        mdi->AttesaLampeggio_usec = 10000;
        // The port panel lists the ports of this installation's map, as PrjCom opens them.
        const QString bin = path("bin");
        mdi->frmFirmware->FrmCom->PortaEsiste = [bin](int32_t n) { return ports::portExists(n, bin); };
        mdi->show();
    }

    // The program ends (its window goes; its communication program sees the end of its input and exits)
    // and is started again on the same installation, holding what a program starting afresh holds.
    void restart() {
        mdi.reset();
        ModPipe::ImpostaTrasporto(nullptr);
        QElapsedTimer t;
        t.start();
        while (prjcomPid() > 0 && t.elapsed() < 30000) QThread::msleep(5);
        EXPECT_LE(prjcomPid(), 0) << "the last communication program is still running";
        ModMain::StatoComunicazione = StatoNonConnesso;
        ModMain::FlagUscita = 0;
        ModMain::FlagLavoraScollegato = 0;
        ModMain::RichiestaPendente = RicNessuna;
        start();
    }

    // Runs the program until `done` holds or `seconds` have passed (on the test's clock).
    bool waitFor(const std::function<bool()>& done, double seconds) {
        if (clock_ == Clock::Virtual) return platform::virtualtime::runUntil(done, seconds * 1e6);
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > seconds * 1000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // Work the test does from inside the program's own waits (a search or a request runs inside one
    // tick, so a condition on what happens meanwhile is only seen from a timer): `fn` runs every `ms`
    // on the test's clock until the returned timer is dropped.
    std::unique_ptr<platform::Timer> every(int ms, std::function<void()> fn) const {
        auto t = std::make_unique<platform::Timer>();
        QObject::connect(t.get(), &platform::Timer::timeout, std::move(fn));
        t->start(ms);
        return t;
    }

    bool waitConnected(double seconds = 20) {
        return waitFor([] { return ModMain::StatoComunicazione == StatoConnesso; }, seconds);
    }

    // The link commands and unit commands written from request `from` on.
    std::vector<int> portsOpened(size_t from = 0) const {
        std::vector<int> v;
        for (size_t i = from; i < requests.size(); ++i)
            if (requests[i].size() > 8 && static_cast<uint8_t>(requests[i][2]) == LineaApriPorta)
                v.push_back(static_cast<uint8_t>(requests[i][8]));
        return v;
    }
    size_t unitFrames(uint8_t unitCommand, size_t from = 0) const {
        size_t n = 0;
        for (size_t i = from; i < requests.size(); ++i)
            if (requests[i].size() > 11 && static_cast<uint8_t>(requests[i][2]) == LineaTrama &&
                static_cast<uint8_t>(requests[i][11]) == unitCommand)
                ++n;
        return n;
    }

    // The communication process this test started (a child of ours named PrjCom), or -1.
    static pid_t prjcomPid() { return fake::childProcessNamed("PrjCom"); }

    QTemporaryDir root;
    std::shared_ptr<fake::ScriptedPrompt> prompts;
    std::vector<ByteString> requests;   // every request frame the program wrote, in order
    std::unique_ptr<MDIFrm> mdi;
    QString startError;   // why PrjCom could not be started, if it could not

private:
    // One control line to ecusim and its one-line answer.
    QByteArray ecusimSays(const QByteArray& line) const {
        ecusim_->write(line + '\n');
        while (!ecusim_->canReadLine())
            if (!ecusim_->waitForReadyRead(5000)) return QByteArray();
        return ecusim_->readLine().trimmed();
    }

    Clock clock_;
    std::unique_ptr<QProcess> ecusim_;
};

}  // namespace live
