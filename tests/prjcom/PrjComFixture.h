// The program's side of the link against the built PrjCom, started on two pipes as the program
// starts it, with the simulated unit in it (or on a serial line), and scripted message boxes.
#pragma once
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QString>
#include <cstdlib>
#include <memory>
#include <utility>

namespace prjcomtest {

inline QString prjcomPath() { return QStringLiteral(ROOT_DIR "/bin/PrjCom"); }

class PrjComTest : public ::testing::Test {
protected:
    void SetUp() override {
        prompts = fake::ScriptedPrompt::install();
        ModBlck::CaricaSetCom(QStringLiteral(ROOT_DIR "/bin/SetCom.ini"));
        ASSERT_EQ(ModBlck::Blocchi.size(), 12u);
        ModMain::StatoComunicazione = StatoConnesso;
        ModMain::FlagCollegamentoPerso = 0;
        pauseScale = ModBlck::PauseScale;
    }
    void TearDown() override {
        stop();
        // A test that shortened the transactions' pauses leaves the next one the pauses it found.
        ModBlck::PauseScale = pauseScale;
    }

    // Starts PrjCom; simOptions go to the simulated unit, portsFile replaces root/bin/Ports.ini.
    void start(const QString& simOptions = QString(), const QString& portsFile = QString()) {
        setOrClear("KSIM_OPTIONS", simOptions);
        setOrClear("PRJCOM_PORTS", portsFile);
        QString why;
        auto t = ModPipe::CreaTrasportoProcesso(prjcomPath(), &why);
        ASSERT_TRUE(t) << why.toStdString();
        ModPipe::ImpostaTrasporto(std::move(t));
    }
    // Drops the pipes: PrjCom reads end of file and ends.
    void stop() { ModPipe::ImpostaTrasporto(nullptr); }

    int32_t send(uint8_t command, const ByteString& payload = {}) {
        return ModPipe::InviaComando(command, payload, ModBlck::AttesaPipe_usec);
    }
    // Opens a port: true when PrjCom found the unit there.
    bool openPort(int port) { return send(LineaApriPorta, ByteString(1, char(port))) == EsitoOk && ModPipe::RispostaStato == 1; }
    // One frame to the unit; its reply frame (empty when none came).
    ByteString unit(uint8_t command, const ByteString& payload = {}) {
        if (send(LineaTrama, ModBlck::CreaTrama(0x41, 0x02, command, payload)) != EsitoOk) return {};
        return ModPipe::RispostaDati;
    }
    // Writes a block from the table's values, as the block writers do.
    bool writeBlock(int block, uint8_t command) {
        ByteString data;
        ModBlck::CodificaMessaggio(data, ModBlck::Blocchi[size_t(block)]);
        return !unit(command, data).empty();
    }
    // The store at the end of a write the unit must keep: long wait, store, normal wait.
    bool store() {
        auto wait = [](double ms) {
            const int v = int(ms);
            return ByteString{char(v & 0xFF), char((v >> 8) & 0xFF), '\0', '\0'};
        };
        const double normal = ModBlck::AttesaGlobale_usec / 1000.0;
        return send(LineaAttesa, wait(normal * ModBlck::MolAttesaGlobale)) == EsitoOk && !unit(EcuMemorizza).empty() &&
               send(LineaAttesa, wait(normal)) == EsitoOk;
    }
    int32_t value(int block, int element) { return ModBlck::Blocchi[size_t(block)].Val.at(size_t(element)); }

    // A port map file in `dir` with the given lines.
    static QString portMap(const QTemporaryDir& dir, const QByteArray& lines) {
        const QString path = dir.filePath(QStringLiteral("Ports.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
        return path;
    }

    static void setOrClear(const char* name, const QString& value) {
        if (value.isEmpty()) ::unsetenv(name);
        else ::setenv(name, value.toLocal8Bit().constData(), 1);
    }

    std::shared_ptr<fake::ScriptedPrompt> prompts;
    double pauseScale = 1.0;
};

// PrjCom on a serial path: the simulated unit served by ecusim on a pseudo-terminal.
class EcusimTest : public PrjComTest {
protected:
    void TearDown() override {
        PrjComTest::TearDown();
        stopEcusim();
    }

    // Starts ecusim with unit options and maps port 1 to its pseudo-terminal; PrjCom then starts.
    void startWithEcusim(const QStringList& options = {}) {
        startEcusim(options);
        writePorts();
        start(QString(), ports());
        // A pseudo-terminal and another process in between: allow for a busy machine.
        ModMain::StatoComunicazione = StatoNonConnesso;   // no unit yet: status 0 is no lost link
        ASSERT_EQ(send(LineaAttesa, ByteString("\xE8\x03\x00\x00", 4)), EsitoOk);   // 1000 ms
        ModMain::StatoComunicazione = StatoConnesso;
    }
    void startEcusim(const QStringList& options) {
        ecusim = std::make_unique<QProcess>();
        ecusim->start(QStringLiteral(ROOT_DIR "/bin/ecusim"), options);
        ASSERT_TRUE(ecusim->waitForStarted(5000));
        ASSERT_TRUE(ecusim->waitForReadyRead(5000)) << ecusim->readAllStandardError().toStdString();
        tty = QString::fromLocal8Bit(ecusim->readLine()).trimmed();
        ASSERT_TRUE(tty.startsWith(QLatin1String("/dev/"))) << tty.toStdString();
    }
    void stopEcusim() {
        if (!ecusim) return;
        ecusim->kill();
        ecusim->waitForFinished(5000);
        ecusim.reset();
    }
    QString ports() const { return dir.filePath(QStringLiteral("Ports.ini")); }
    void writePorts() {
        QFile f(ports());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("1=") + tty.toLocal8Bit() + "\r\n");
    }
    // A control command through ecusim's input, answered "ok".
    QString control(const QByteArray& line) {
        ecusim->write(line + '\n');
        if (!ecusim->waitForReadyRead(5000)) return QString();
        return QString::fromLocal8Bit(ecusim->readLine()).trimmed();
    }

    QTemporaryDir dir;
    std::unique_ptr<QProcess> ecusim;
    QString tty;
};

}  // namespace prjcomtest
