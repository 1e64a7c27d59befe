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
#include "support/BoxShots.h"
#include "support/ChildProcesses.h"
#include "support/FakeLink.h"
#include "support/TestWindow.h"
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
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
    // does; or, given the folder of one another process laid out, loads that one (a program started again on
    // it). On the virtual clock, PrjCom started later shares the test's time.
    explicit LiveUnit(Clock clock = Clock::Real, const QString& installazione = QString())
        : clock_(clock), own_(installazione.isEmpty() ? std::make_unique<QTemporaryDir>() : nullptr),
          root(own_ ? own_->path() : installazione) {
        if (clock == Clock::Virtual) {
            EXPECT_TRUE(platform::virtualtime::enable());
        }
        if (own_) {
            EXPECT_TRUE(fake::RadiceDiProva(*own_));
            for (const char* f : {"bin/SetCom.ini", "bin/Flash.ini", "bin/Tessil560.frh", "lng/Dm3.diz",
                                  "lng/ConfigScale.ini", "lng/selvo.xar", "lng/selvocng.xar", "lng/OsciSetUp.ini",
                                  "lng/OsciList.ini", "lng/about.rtf"})
                QFile::copy(QStringLiteral(ROOT_DIR "/") + QString::fromLatin1(f), path(f));
            write("lng/Dm3.con", "0\r\n");
            write("control.txt", "");
        } else {
            ModMain::ImpostaPercorsi(root.path());
            ModMain::MaxPortaCom = 19;
            ModMain::PrimoAvvio = 1;
        }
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
        ForgetRecording();
        for (const auto& ecusim : ecusims_) {
            ecusim->kill();
            ecusim->waitForFinished(5000);
        }
        ModPipe::OsservatoreRichieste = nullptr;
        ModPipe::ImpostaTrasporto(nullptr);
        prompt::setPresenter(nullptr);
        prompt::setNotifier(nullptr);
        trovato_.Ripristina();
    }

    // The logger's recording lives as long as the program's process, not its window: a program that
    // ends takes it along.
    static void ForgetRecording() {
        ModBlck::StatoLogger = 0;
        ModBlck::TrameRegistrate.Svuota();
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
    // unit does. On the virtual clock it shares the test's time. Called again, it serves another unit
    // and plugs that one into the port instead (another car on the same cable); the units are numbered
    // from 0 in the order they were served.
    void serveFromEcusim(int port = 0, const QStringList& options = {}) {
        auto ecusim = std::make_unique<QProcess>();
        ecusim->start(QStringLiteral(ROOT_DIR "/bin/ecusim"), QStringList{QStringLiteral("--root"), root.path()} + options);
        ASSERT_TRUE(ecusim->waitForStarted(5000));
        ASSERT_TRUE(ecusim->waitForReadyRead(5000)) << ecusim->readAllStandardError().toStdString();
        const QByteArray tty = ecusim->readLine().trimmed();
        ASSERT_TRUE(tty.startsWith("/dev/")) << tty.toStdString();
        ecusims_.push_back(std::move(ecusim));
        ttys_.push_back(tty);
        plugIn(ecusims_.size() - 1, port);
    }
    // Plugs unit `which` into `port`: the communication process finds it there from its next opening
    // of the port. The control surface and the report speak to the unit plugged in.
    void plugIn(size_t which, int port = 0) {
        QByteArray map;
        for (int n = 0; n <= 19; ++n)
            map += QByteArray::number(n) + "=" + (n == port ? ttys_.at(which) : "/nonexistent/tty" + QByteArray::number(n)) + "\r\n";
        write("bin/Ports.ini", map);
        qputenv("PRJCOM_PORTS", path("bin/Ports.ini").toLocal8Bit());
        plugged_ = which;
    }

    // Takes the unit off the port, as a cable pulled out: from its next opening of the port the communication
    // process finds no unit there (plugIn puts one back).
    void unplug() const {
        QByteArray map;
        for (int n = 0; n <= 19; ++n) map += QByteArray::number(n) + "=/nonexistent/tty" + QByteArray::number(n) + "\r\n";
        write("bin/Ports.ini", map);
    }

    // A line for the simulated unit's control surface ("rpm=3000", "mutecmd=11"...); it acts before
    // the next frame reaches the unit.
    void control(const QByteArray& line) const {
        if (!ecusims_.empty()) EXPECT_EQ(ecusimSays(line), QByteArray("ok")) << line.toStdString();
        else write("control.txt", line + "\n", true);
    }

    // What the unit served by ecusim holds now, field by field ("b3" its block 3 values, "map", "id",
    // "programming"... as ecusim's report gives them): the unit plugged in, or unit `which`.
    std::map<QByteArray, QByteArray> unitReport() const { return unitReport(plugged_); }
    std::map<QByteArray, QByteArray> unitReport(size_t which) const {
        std::map<QByteArray, QByteArray> fields;
        for (const QByteArray& field : ecusimSays("report", which).split(' ')) {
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

    // Puts the program itself (GasTool, and the PrjCom it starts) into this installation's bin folder, so
    // that a test can run it as a process of its own: it finds its installation as the folder above its own.
    void installProgram() const {
        for (const char* nome : {"GasTool", "PrjCom"}) {
            const QByteArray da = QByteArray(ROOT_DIR "/bin/") + nome, a = path("bin/").toLocal8Bit() + nome;
            EXPECT_TRUE(::link(da.constData(), a.constData()) == 0 ||
                        QFile::copy(QString::fromLocal8Bit(da), QString::fromLocal8Bit(a)));
        }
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
        ForgetRecording();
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
            // Serves the program's events as they come, and looks again a few milliseconds later at the
            // latest (what the unit or another process does comes with no event): no core is spun.
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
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

private:
    // The main window's shared state as the process had it before this program ran (first: taken before
    // the constructor sets its own), given back when the program ends.
    const fake::StatoPrincipale trovato_;
    Clock clock_;
    std::unique_ptr<QTemporaryDir> own_;   // the installation this test laid out, when it did

public:
    QDir root;
    std::shared_ptr<fake::ScriptedPrompt> prompts;
    std::vector<ByteString> requests;   // every request frame the program wrote, in order
    std::unique_ptr<MDIFrm> mdi;
    QString startError;   // why PrjCom could not be started, if it could not

private:
    // One control line to an ecusim (the unit plugged in unless said) and its one-line answer.
    QByteArray ecusimSays(const QByteArray& line) const { return ecusimSays(line, plugged_); }
    QByteArray ecusimSays(const QByteArray& line, size_t which) const {
        QProcess& ecusim = *ecusims_.at(which);
        ecusim.write(line + '\n');
        while (!ecusim.canReadLine())
            if (!ecusim.waitForReadyRead(5000)) return QByteArray();
        return ecusim.readLine().trimmed();
    }

    std::vector<std::unique_ptr<QProcess>> ecusims_;
    std::vector<QByteArray> ttys_;
    size_t plugged_ = 0;
};

// The program connected to the simulated unit, the frames the unit receives traced in "trace.txt", its
// main window the active one: where the tests with real keys start, as the installer finds it.
inline void StartedInFront(LiveUnit& unit) {
    unit.mapPorts(0, "trace=" + unit.path("trace.txt").toLocal8Bit());
    unit.start();
    ASSERT_TRUE(unit.startError.isEmpty()) << unit.startError.toStdString();
    ASSERT_TRUE(unit.waitConnected());
    unit.mdi->activateWindow();
    ASSERT_TRUE(unit.waitFor([&unit] { return unit.mdi->isActiveWindow(); }, 5));
}

// The program in language `language` (0 English, 1 Italian, each with its decimal separator), its window at
// the screen's top left with this client size, started against the simulated unit run by PrjCom with
// `simOptions` (not yet connected): where pictures of a running car in both languages start.
inline void StartedInLanguage(LiveUnit& unit, int language, const QSize& client, const QByteArray& simOptions = {}) {
    unit.write("lng/Dm3.con", QByteArray::number(language) + "\r\n");
    ASSERT_TRUE(Lingue.LoadDizionario());
    ModMain::SeparatoreDecimale = language ? QStringLiteral(",") : QStringLiteral(".");
    unit.mapPorts(0, simOptions);
    unit.start();
    unit.mdi->move(0, 0);
    unit.mdi->resize(client);
}

// The program in language `language` (0 English, 1 Italian), its window at the screen's top left with
// this client size, connected to a unit served from ecusim: where pictures in both languages start.
inline void ConnectedInLanguage(LiveUnit& unit, int language, const QSize& client) {
    unit.write("lng/Dm3.con", QByteArray::number(language) + "\r\n");
    ASSERT_TRUE(Lingue.LoadDizionario());
    unit.serveFromEcusim(0);
    unit.start();
    unit.mdi->move(0, 0);
    unit.mdi->resize(client);
    ASSERT_TRUE(unit.waitConnected());
}

// The screen's top left, `schermo` pixels, as the installer sees it once the program's notices are up, saved
// as `file`; then the notices are closed.
inline void FotografaSchermoConAvvisi(LiveUnit& unit, const QSize& schermo, const QString& file) {
    unit.waitFor([] { return false; }, 0.3);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->grabWindow(0, 0, 0, schermo.width(), schermo.height()).save(file)) << file.toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->close();
}

// Pictures of the box whose text contains `nelTesto`, over the program connected in English and Italian,
// its window 1024 x 740 and 1920 x 1050: "<dir>/<nome>-<size>-<en|it>.png". `scenario` brings the box up;
// every other box is closed unanswered.
inline void FotografaBoxInOgniLinguaEMisura(const QString& dir, const QString& nome, const QString& nelTesto,
                                            const std::function<void(LiveUnit&)>& scenario) {
    for (int lingua : {0, 1}) {
        for (const QSize finestra : {QSize(1024, 740), QSize(1920, 1050)}) {
            LiveUnit unit(Clock::Virtual);
            ASSERT_NO_FATAL_FAILURE(ConnectedInLanguage(unit, lingua, finestra));
            const QString foto = QStringLiteral("%1/%2-%3x%4-%5.png")
                                     .arg(dir, nome)
                                     .arg(finestra.width())
                                     .arg(finestra.height())
                                     .arg(lingua ? "it" : "en");
            bool vista = false;
            auto box = fake::FotografaBox([&](const QMessageBox& b) {
                if (!b.text().contains(nelTesto)) return fake::RispostaBox{{}, QMessageBox::Cancel};
                vista = true;
                return fake::RispostaBox{foto, QMessageBox::Ok};
            });
            scenario(unit);
            EXPECT_TRUE(vista) << foto.toStdString();
            box.reset();
            prompt::setPresenter(nullptr);
        }
    }
}

}  // namespace live
