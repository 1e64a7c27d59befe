// PrjCom on a real serial path: the simulated unit served by ecusim on a pseudo-terminal, with
// garbage and split replies on the line, control through ecusim's input, and the device vanishing.
#include "PrjComFixture.h"
#include "support/ChildProcesses.h"
#include "platform/Clock.h"
#include "sim/Elements.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <utility>
#include <vector>

using namespace prjcomtest;

TEST_F(EcusimTest, APortOnASerialLineReadsEverything) {
    startWithEcusim();
    ASSERT_TRUE(openPort(1));
    EXPECT_EQ(ModPipe::RispostaPorta, 1);
    for (int block = 0; block < 12; ++block) EXPECT_EQ(ModBlck::LeggiBlocco(block), EsitoOk) << block;
    Mappa map{};
    ParametriMappaT params{};
    EXPECT_EQ(ModBlck::LeggiMappa(map, params), EsitoOk);
    ModBlck::AggiornaCostanteGiri();
    EXPECT_NEAR(value(1, sim::b1::Giri), 800, 60);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);
}

TEST_F(EcusimTest, GarbageAndSplitRepliesOnTheLineAreReadWhole) {
    const QStringList variants[] = {{QStringLiteral("garbage=all")},
                                    {QStringLiteral("split=all"), QStringLiteral("splitms=30")},
                                    {QStringLiteral("garbage=all"), QStringLiteral("split=all"), QStringLiteral("splitms=10")}};
    for (const QStringList& options : variants) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        startWithEcusim(options);
        ASSERT_TRUE(openPort(1));
        for (int block : {1, 2, 3, 11}) EXPECT_EQ(ModBlck::LeggiBlocco(block), EsitoOk) << block;
        Mappa map{};
        ParametriMappaT params{};
        EXPECT_EQ(ModBlck::LeggiMappa(map, params), EsitoOk);
        stop();
        stopEcusim();
    }
}

TEST_F(EcusimTest, AWrongChecksumOnTheLineIsASilentUnitForThatExchangeOnly) {
    startWithEcusim({QStringLiteral("badsum=3")});
    ASSERT_TRUE(openPort(1));
    EXPECT_EQ(ModBlck::LeggiBlocco(2), EsitoOk);
    EXPECT_TRUE(unit(EcuLeggiBlocco3).empty());
    EXPECT_EQ(ModPipe::RispostaStato, 0);
    EXPECT_FALSE(unit(EcuLeggiBlocco3).empty());
    EXPECT_EQ(ModPipe::RispostaStato, 1);
}

TEST_F(EcusimTest, EcusimTakesControlCommandsWhileServing) {
    startWithEcusim();
    ASSERT_TRUE(openPort(1));
    ASSERT_EQ(ModBlck::LeggiBlocco(1), EsitoOk);
    EXPECT_EQ(value(1, sim::b1::StatoEcu) & sim::b1::BitChiave, sim::b1::BitChiave);
    EXPECT_EQ(control("key=off"), QStringLiteral("ok"));
    EXPECT_TRUE(control("key=sideways").startsWith(QLatin1String("error:")));
    ASSERT_EQ(ModBlck::LeggiBlocco(1), EsitoOk);
    EXPECT_EQ(value(1, sim::b1::StatoEcu) & sim::b1::BitChiave, 0);
}

// The control file takes what the input takes: a report asked for there is answered on the output, as on
// the input, after the lines before it.
TEST_F(EcusimTest, AReportAskedForInTheControlFileIsAnsweredOnTheOutput) {
    const QString file = dir.filePath(QStringLiteral("control"));
    QFile(file).open(QIODevice::WriteOnly);
    startWithEcusim({QStringLiteral("control=") + file});
    ASSERT_TRUE(openPort(1));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("key=off\nreport\n");
    }
    ASSERT_EQ(ModBlck::LeggiBlocco(1), EsitoOk);   // the file's lines are taken before the next request
    ASSERT_TRUE(ecusim->canReadLine() || ecusim->waitForReadyRead(5000));
    const QByteArray report = ecusim->readLine().trimmed();
    QByteArray live;
    for (const QByteArray& field : report.split(' '))
        if (field.startsWith("b1=")) live = field.mid(3);
    ASSERT_FALSE(live.isEmpty()) << report.toStdString() << ecusim->readAllStandardError().toStdString();
    EXPECT_EQ(live.split(',').value(sim::b1::StatoEcu).toInt() & sim::b1::BitChiave, 0) << "the key went off first";
    EXPECT_TRUE(report.contains(" map=")) << report.toStdString();
}

TEST_F(EcusimTest, AVanishedDeviceGivesStatusZeroAndTheNextOpenFindsTheNewOne) {
    startWithEcusim();
    ASSERT_TRUE(openPort(1));
    stopEcusim();   // the unit is unplugged

    const double t0 = platform::monotonicMicros();
    EXPECT_TRUE(unit(EcuLeggiBlocco2).empty());
    EXPECT_EQ(ModPipe::RispostaStato, 0);
    EXPECT_EQ(ModPipe::RispostaPorta, 0) << "the port is released";
    EXPECT_FALSE(openPort(1));
    EXPECT_LT(platform::monotonicMicros() - t0, 2e6);
    EXPECT_TRUE(prompts->shown.empty());

    // Plugged in again (on another pseudo-terminal): the next open finds it.
    startEcusim({});
    writePorts();
    EXPECT_TRUE(openPort(1));
    EXPECT_FALSE(unit(EcuLeggiBlocco2).empty());
}

namespace {

// PrjCom started as the program starts its own (so that it is started again when it dies), on a
// unit served by ecusim that outlives it, with the settings a long operation gives it.
class RestartedPrjCom : public EcusimTest {
protected:
    void SetUp() override {
        EcusimTest::SetUp();
        startEcusim({});
        writePorts();
        setOrClear("PRJCOM_PORTS", ports());
        QString why;
        ASSERT_TRUE(ModPipe::AvviaProcessoCom(prjcomPath(), &why)) << why.toStdString();
        ModPipe::OsservatoreRichieste = [this](const ByteString& frame) { written.push_back(frame); };
        ASSERT_EQ(send(LineaParametri, Baud), EsitoOk);
        ASSERT_EQ(send(LineaAttesa, Wait), EsitoOk);
        ASSERT_TRUE(openPort(1));
        ASSERT_EQ(send(LineaImpostaModo, ByteString(1, '\x02')), EsitoOk);
    }
    void TearDown() override {
        ModPipe::OsservatoreRichieste = nullptr;
        EcusimTest::TearDown();
    }

    // Kills PrjCom; the next exchange finds it dead (told once) and starts it again.
    void killAndNotice() {
        const pid_t pid = fake::childProcessNamed("PrjCom");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        const size_t boxes = prompts->shown.size();
        EXPECT_TRUE(unit(EcuLeggiBlocco3).empty()) << "the exchange the process died in fails";
        EXPECT_EQ(prompts->shown.size(), boxes + 1) << "the stop is told once";
        ASSERT_GT(fake::childProcessNamed("PrjCom"), 0) << "started again";
        ASSERT_NE(fake::childProcessNamed("PrjCom"), pid);
    }

    // The link commands (not unit frames) written from `from` on, with their payloads.
    std::vector<std::pair<int, ByteString>> settingsWritten(size_t from) const {
        std::vector<std::pair<int, ByteString>> v;
        for (size_t i = from; i < written.size(); ++i) {
            const int command = uint8_t(written[i][2]);
            if (command != LineaTrama) v.emplace_back(command, written[i].substr(8));
        }
        return v;
    }
    std::vector<std::pair<int, ByteString>> everySetting() const {
        return {{LineaParametri, Baud}, {LineaAttesa, Wait}, {LineaApriPorta, ByteString(1, '\x01')},
                {LineaImpostaModo, ByteString(1, '\x02')}};
    }

    const ByteString Baud{"\x00\xE1\x00\x00", 4};   // 57600
    const ByteString Wait{"\xE8\x03\x00\x00", 4};   // 1000 ms
    std::vector<ByteString> written;
};

}  // namespace

TEST_F(RestartedPrjCom, DuringALongOperationTheNewProcessGetsPortModeWaitAndLineSettingBeforeTheNextExchange) {
    ModPipe::OperazioneLunga operation;
    killAndNotice();
    const size_t from = written.size();
    EXPECT_TRUE(ModPipe::ProcessoDaPreparare());
    EXPECT_FALSE(unit(EcuLeggiBlocco3).empty()) << "the unit, which outlived the process, answers";
    EXPECT_EQ(settingsWritten(from), everySetting());
    EXPECT_EQ(ModPipe::RispostaModo, 2);
    EXPECT_EQ(ModPipe::RispostaPorta, 1);
    EXPECT_FALSE(ModPipe::ProcessoDaPreparare());
    EXPECT_EQ(prompts->shown.size(), 1u);
}

TEST_F(RestartedPrjCom, OutsideALongOperationNothingIsReplayedUntilOneStarts) {
    killAndNotice();
    size_t from = written.size();
    EXPECT_TRUE(unit(EcuLeggiBlocco3).empty()) << "no port on the new process: the main window reconnects";
    EXPECT_TRUE(settingsWritten(from).empty());
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);

    // An operation started afterwards (the update run again) still finds the process made ready.
    from = written.size();
    ModPipe::OperazioneLunga operation;
    EXPECT_FALSE(unit(EcuLeggiBlocco3).empty());
    EXPECT_EQ(settingsWritten(from), everySetting());
}

TEST_F(RestartedPrjCom, APortTheProgramOpensItselfOnTheNewProcessEndsTheNeed) {
    killAndNotice();
    ASSERT_TRUE(openPort(1));   // the main window's search found the unit
    EXPECT_FALSE(ModPipe::ProcessoDaPreparare());
    const size_t from = written.size();
    ModPipe::OperazioneLunga operation;
    EXPECT_FALSE(unit(EcuLeggiBlocco3).empty());
    EXPECT_TRUE(settingsWritten(from).empty());
}
