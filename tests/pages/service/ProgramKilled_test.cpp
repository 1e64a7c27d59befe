// The program killed in the middle of a firmware update (a crash, a laptop's flat battery) and started
// again, with the unit served by ecusim outliving it as a real one on its cable does. The program runs
// in a process of its own, this same test program started again for the program's side, and dies
// there by SIGKILL: its pipes close, its communication process ends, nothing of it runs any more.
#include "LiveUpdate.h"
#include "ReflashFixture.h"
#include "pages/service/Reflash.h"
#include "support/LiveUnit.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <array>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using live::LiveUnit;
using reflashtest::Clic;

// Names the installation of the program's side; it runs only when set.
constexpr const char* InstallazioneDelProgramma = "GASTOOL_KILLED_PROGRAM_ROOT";

// The program's side: connected to the unit, it updates it and dies as the fourth block write goes
// out, three blocks into the programming.
TEST(ProgramKilledDuringTheUpdate, TheProgramsSide) {
    const QString installazione = qEnvironmentVariable(InstallazioneDelProgramma);
    if (installazione.isEmpty()) GTEST_SKIP() << "the program's side of ProgramKilledDuringTheUpdate, run by it";
    LiveUnit unit(live::Clock::Virtual, installazione);
    unit.start();
    ASSERT_TRUE(unit.waitConnected(60));
    FrmFirmware* pagina = unit.mdi->frmFirmware;
    Clic(pagina->CmdUpdate);
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
    int blocchi = 0;
    ModPipe::OsservatoreRichieste = [&blocchi](const ByteString& f) {
        if (f.size() > 11 && uint8_t(f[2]) == LineaTrama && uint8_t(f[11]) == EcuScriviFlash && ++blocchi == 4)
            ::kill(::getpid(), SIGKILL);
    };
    Clic(pagina->CmdOk);
    FAIL() << "the update ended with class " << pagina->UltimoEsito().classe << ": " << pagina->LblMsg->text().toStdString();
}

// The children of this process named `name`, zombies too.
std::vector<pid_t> Figli(const std::string& name) {
    std::vector<pid_t> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const int pid = entry.toInt(&numero);
        std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
        std::string pidText, comm, state;
        int parent = 0;
        if (numero && stat >> pidText >> comm >> state >> parent && parent == ::getpid() && comm == "(" + name + ")")
            out.push_back(pid);
    }
    return out;
}

TEST(ProgramKilledDuringTheUpdate, StartedAgainItSaysSoAndFinishesTheUpdate) {
    if (qEnvironmentVariableIsSet(InstallazioneDelProgramma)) GTEST_SKIP() << "this is the program's side";
    // The killed program's communication process comes to this process when its parent dies, so that
    // it is seen to end before the program starts again.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QStringLiteral("stamp=older"), QStringLiteral("key=off"),
                                                     QStringLiteral("rpm=0"), QStringLiteral("production=77:5:12:10")}));
    const auto primaDellaUccisione = unit.unitReport();
    const auto prima = reflashtest::DatiDaConservare(primaDellaUccisione);

    QProcess programma;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(InstallazioneDelProgramma), unit.root.path());
    programma.setProcessEnvironment(ambiente);
    programma.setProcessChannelMode(QProcess::MergedChannels);
    programma.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ProgramKilledDuringTheUpdate.TheProgramsSide")});
    ASSERT_TRUE(programma.waitForFinished(120000));
    const std::string uscita = programma.readAll().toStdString();
    ASSERT_EQ(programma.exitStatus(), QProcess::CrashExit) << uscita;
    // Its communication process ends with it (its input closed).
    for (int i = 0; i < 3000 && !Figli("PrjCom").empty(); ++i) {
        for (pid_t p : Figli("PrjCom")) ::waitpid(p, nullptr, WNOHANG);
        QThread::msleep(10);
    }
    ASSERT_TRUE(Figli("PrjCom").empty());

    // Left behind: a unit erased and partly written, waiting in its loader, and on disk the record of
    // the update, naming the unit's port, its identification and production data, and its saved data.
    const auto lasciata = unit.unitReport();
    EXPECT_EQ(lasciata.at("programming"), "1");
    EXPECT_EQ(lasciata.at("incomplete"), "1");
    const std::optional<Reflash::Sospeso> registro = Reflash::LeggiSospeso();
    ASSERT_TRUE(registro.has_value());
    EXPECT_EQ(registro->ripresa, Reflash::Inizio::Programmazione);
    EXPECT_EQ(registro->porta, 0);
    EXPECT_EQ(registro->centralina.produzione, (std::array<int32_t, 4>{77, 5, 12, 10}));
    EXPECT_EQ(QByteArray::fromStdString(registro->centralina.firmware).toHex().toUpper(), primaDellaUccisione.at("id"));
    EXPECT_TRUE(QFileInfo::exists(registro->backup)) << registro->backup.toStdString();

    // Started again on the same installation: the update is announced, naming the unit, before any
    // search, and finished on the unit's own port.
    unit.prompts->answers.push_back(prompt::Answer::Yes);
    unit.start();
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
    ASSERT_EQ(unit.prompts->shown.size(), 1u);
    EXPECT_EQ(unit.prompts->shown[0].text,
              Reflash::Messaggio(Reflash::Testo::AnnuncioProgrammazione).arg(QDir::toNativeSeparators(registro->backup)) +
                  QLatin1Char(' ') + Reflash::Messaggio(Reflash::Testo::BottoniAvvio) + QStringLiteral("\n\n") +
                  Reflash::Messaggio(Reflash::Testo::CentralinaDelRecord).arg(QStringLiteral("serial number 77 of batch 5, week 12 of 2010")));
    EXPECT_EQ(unit.portsOpened(), std::vector<int>{0});
    FrmFirmware* pagina = unit.mdi->frmFirmware;
    Clic(pagina->CmdOk);
    EXPECT_EQ(pagina->UltimoEsito().classe, Reflash::NessunErrore) << pagina->LblMsg->text().toStdString();
    EXPECT_FALSE(Reflash::LeggiSospeso().has_value());
    const auto dopo = unit.unitReport();
    EXPECT_EQ(dopo.at("incomplete"), "0");
    EXPECT_EQ(dopo.at("programming"), "0");
    EXPECT_EQ(dopo.at("flash"), reflashtest::HashFlash(ModMain::ImmagineFlash));
    EXPECT_EQ(reflashtest::DatiDaConservare(dopo), prima);
    ASSERT_TRUE(unit.waitConnected(60));
    EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, ModMain::IdFirmwareImmagine);
}

}  // namespace
