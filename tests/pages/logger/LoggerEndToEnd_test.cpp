// The logger against the real communication process and its simulated unit: record a few seconds
// of live frames, stop, save (the log, its table and the unit's configuration beside it), open the
// saved log again, which switches to unconnected work, and find the same samples and the
// configuration loaded.
#include "LoggerFixture.h"
#include "LoggerSupport.h"
#include "comm/FileNotices.h"
#include "comm/FrmSchermate.h"
#include "comm/MDIFrm.h"
#include "support/LiveUnit.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/logger/FrmLogger.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/service/FrmFirmware.h"
#include "startup/ModMain.h"
#include "ui/FileDialogs.h"
#include "ui/TwoRowTabStrip.h"
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace loggertest;

namespace {

class LoggerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { Avvia(); }
    void TearDown() override { dialogs::setChooser(nullptr); }

    // The installation's trace files (written by the page), the simulated unit on port 0, the
    // program started.
    void Avvia() {
        for (const char* f : {"lng/OsciSetUp.ini", "lng/OsciList.ini"}) ASSERT_TRUE(QFile::exists(unit.path(f))) << f;
        QFile::setPermissions(unit.path("lng/OsciSetUp.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        unit.mapPorts(0);
        unit.start();
    }

    // Saves the stopped recording as `log` through the page's button and its dialog.
    void Salva(FrmLogger* page, const QString& log) {
        dialogs::setChooser([log](const dialogs::FileRequest& req) {
            EXPECT_TRUE(req.save);
            EXPECT_EQ(req.folder, ModMain::PathAcquisizioni);
            return log;
        });
        Clicca(page->CmdSaveLogOsc);
    }

    live::LiveUnit unit{live::Clock::Virtual};
};

// The machine has been up for almost 2^31 ms (24.86 days) when the program starts.
class LoggerEndToEndLongUptime : public LoggerEndToEnd {
protected:
    static constexpr double Wrap_usec = 2147483648.0 * 1000;
    void SetUp() override {
        platform::virtualtime::advanceTo(Wrap_usec - 20e6);
        Avvia();
    }
};

TEST_F(LoggerEndToEnd, ARecordingSavedAndOpenedAgainGivesTheSameSamplesAndTheUnitsConfiguration) {
    ASSERT_TRUE(unit.waitConnected());
    unit.mdi->frmSchermate->SSTab1->setTab(10);
    FrmLogger* page = unit.mdi->frmLogger;
    auto& prompts = unit.prompts;
    ASSERT_TRUE(page->isVisible());

    Clicca(page->OptRun[0]);
    ASSERT_EQ(ModBlck::StatoLogger, 1);
    ASSERT_TRUE(unit.waitFor([] { return ModBlck::NumTrameRegistrate() >= 40; }, 5));
    Clicca(page->OptRun[1]);
    ASSERT_EQ(ModBlck::StatoLogger, 2);
    EXPECT_GT(page->Sweep.XRunMode, logger::MargineSinistro) << "the frames were swept across the plot";

    // What the recording holds: per frame after the first, its time from the first and its reply.
    const ModBlck::RegistrazioneTrame& r = ModBlck::TrameRegistrate;
    const int32_t n = r.Numero();
    std::vector<int32_t> tempi;
    std::vector<ByteString> risposte;
    std::vector<std::vector<int32_t>> mostrati;
    for (int32_t i = 1; i < n; ++i) {
        tempi.push_back(r.TempoMs(i) - r.TempoMs(0));
        risposte.push_back(r.Risposta(i));
        mostrati.push_back(r.Valori(i));
    }
    EXPECT_GE(tempi.back(), 39 * 50) << "frames come every poll, 50 ms apart or a little more";
    EXPECT_LT(tempi.back(), 39 * 80);

    const QString log = unit.path("Kest/Acquisizioni/drive.vfl");
    Salva(page, log);
    ASSERT_TRUE(QFile::exists(log));
    ASSERT_TRUE(QFile::exists(log + ".csv"));
    ASSERT_TRUE(unit.waitFor([&] { return QFile::exists(log + ".var") && ModMain::RichiestaPendente == RicNessuna; }, 5));
    EXPECT_EQ(ModBlck::StatoLogger, 0);

    // The program's image of the unit is changed; opening the log brings back the unit's as saved.
    const std::vector<int32_t> blocco3 = ModBlck::Blocchi[BloccoConfigurazione].Val;
    const Mappa mappa = ModBlck::MappaCorrezione;
    ModBlck::Blocchi[BloccoConfigurazione].Val[1] = 99;
    ModBlck::MappaCorrezione[3][4] ^= 0x55;
    prompts->shown.clear();

    dialogs::setChooser([log](const dialogs::FileRequest&) { return log; });
    Clicca(page->CmdOpen);
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato && ModMain::FlagApriFileLogger == 0; }, 5));
    // Block 3 as saved (the saving sets the injectors' states to 1, so those are left aside).
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val[1], blocco3[1]);
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val[36], blocco3[36]);
    EXPECT_EQ(ModBlck::MappaCorrezione, mappa);
    // One box, once the log is shown, says what was opened: the log, and the configuration beside it.
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text, FileNotices::Messaggio(FileNotices::Testo::LogConConfigurazione)
                                          .arg(QDir::toNativeSeparators(log), QDir::toNativeSeparators(log + ".var")));
    EXPECT_FALSE(page->OptRun[0]->isEnabled());

    ASSERT_EQ(NumCampioni(page->Campioni), n - 1);
    const logger::Tracce& tracce = page->TracceOscillo;
    for (int32_t s = 0; s < n - 1; ++s) {
        EXPECT_EQ(page->Campioni[static_cast<size_t>(9 * s)], tempi[static_cast<size_t>(s)]) << "sample " << s;
        Blocco atteso = ModBlck::Blocchi[BloccoMisure];
        ASSERT_TRUE(ModBlck::DecodificaValori(risposte[static_cast<size_t>(s)], atteso));
        for (int k = 0; k < 8; ++k) {
            const size_t e = static_cast<size_t>(tracce[k].IdGrandezza);
            const int32_t letto = page->Campioni[static_cast<size_t>(9 * s + 1 + k)];
            EXPECT_EQ(letto, atteso.Val[e]) << "sample " << s << " trace " << k;
            // Values the displays do not smooth read back as they were shown while recording.
            if (std::find(ModBlck::ElementiSmussati.begin(), ModBlck::ElementiSmussati.end(), tracce[k].IdGrandezza) ==
                ModBlck::ElementiSmussati.end()) {
                EXPECT_EQ(letto, mostrati[static_cast<size_t>(s)][e]) << "sample " << s << " trace " << k;
            }
        }
    }
    EXPECT_GT(page->Campioni[1], 0) << "the simulated engine runs: a petrol time";
}

// What the program names after a log is saved and opened: the box of the save names the files the log
// was saved in, not the configuration file opened last; once opened, the title names the log, until
// something else is what the pages show (another file opened, the map reset's defaults, the unit read
// again).
TEST_F(LoggerEndToEnd, TheSavedLogIsNamedInTheBoxAndTheOpenedOneInTheTitleWhileThePagesShowIt) {
    ASSERT_TRUE(unit.waitConnected());
    auto& prompts = unit.prompts;
    auto richiestaFinita = [] { return ModMain::RichiestaPendente == RicNessuna; };
    auto titolo = [this] { return unit.mdi->windowTitle(); };
    // The installer had saved the unit's configuration from the service page: the title names that file.
    const QString configurazione = unit.path("Kest/ConfigLPG/orig.var");
    dialogs::setChooser([&](const dialogs::FileRequest&) { return configurazione; });
    unit.mdi->frmFirmware->CmdSave_Click();
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 10));
    ASSERT_TRUE(QFile::exists(configurazione));
    ASSERT_TRUE(titolo().endsWith(QStringLiteral(" [orig.var] "))) << titolo().toStdString();

    unit.mdi->frmSchermate->SSTab1->setTab(10);
    FrmLogger* page = unit.mdi->frmLogger;
    Clicca(page->OptRun[0]);
    ASSERT_TRUE(unit.waitFor([] { return ModBlck::NumTrameRegistrate() >= 10; }, 5));
    Clicca(page->OptRun[1]);
    prompts->shown.clear();
    const QString log = unit.path("Kest/Acquisizioni/drive.vfl");
    Salva(page, log);
    ASSERT_TRUE(unit.waitFor([&] { return QFile::exists(log + ".var") && richiestaFinita(); }, 5));
    ASSERT_EQ(prompts->shown.size(), 1u);
    const QString salvato = prompts->shown[0].text;
    const QString cartella = QDir::toNativeSeparators(unit.path("Kest/Acquisizioni"));
    for (const QString& detto : {QStringLiteral("The recording has been saved in ") + cartella + QStringLiteral(":"),
                                 QStringLiteral("\ndrive.vfl: the recorded frames"),
                                 QStringLiteral("\ndrive.vfl.csv: the table of samples"),
                                 QStringLiteral("\ndrive.vfl.var: the configuration of the control unit")})
        EXPECT_TRUE(salvato.contains(detto)) << detto.toStdString() << " in: " << salvato.toStdString();
    EXPECT_FALSE(salvato.contains(QStringLiteral("orig.var"))) << salvato.toStdString();

    // Opened, the log is what the pages show, unconnected: the title names it.
    const auto apriLog = [&] {
        dialogs::setChooser([log](const dialogs::FileRequest&) { return log; });
        Clicca(page->CmdOpen);
        ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato && ModMain::FlagApriFileLogger == 0; }, 5));
        EXPECT_TRUE(titolo().endsWith(Lingue.Voce(7) + QStringLiteral(" [drive.vfl] "))) << titolo().toStdString();
    };
    apriLog();
    // Another configuration file opened offline: the title names that one.
    dialogs::setChooser([&](const dialogs::FileRequest&) { return configurazione; });
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 10));
    EXPECT_TRUE(titolo().endsWith(Lingue.Voce(7) + QStringLiteral(" [orig.var] "))) << titolo().toStdString();
    // The map reset offline puts the default configuration in the pages: the title names no file.
    apriLog();
    prompts->answers = {prompt::Answer::Yes};
    unit.mdi->frmMatrix->CmdResMap_Click();
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 10));
    EXPECT_TRUE(titolo().endsWith(Lingue.Voce(7))) << titolo().toStdString();
    // The unit read again: the pages show the unit's own data, the title names no file.
    apriLog();
    unit.mdi->frmFirmware->CmdSearchCom_Click();
    ASSERT_TRUE(unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 5));
    ASSERT_TRUE(unit.waitConnected());
    EXPECT_EQ(titolo(), Lingue.Voce(0) + VersioneProgramma) << titolo().toStdString();
}

// A recording that runs across the moment the clock's milliseconds leave 32 bits: its times go on
// rising, the sweep stays on the plot, and the saved log gives back every record.
TEST_F(LoggerEndToEndLongUptime, ARecordingAcrossTheClocksOld32BitWrapKeepsEveryRecord) {
    ASSERT_TRUE(unit.waitConnected());
    ASSERT_LT(platform::virtualtime::now(), Wrap_usec - 1e6);
    platform::virtualtime::advanceTo(Wrap_usec - 1e6);
    unit.mdi->frmSchermate->SSTab1->setTab(10);
    FrmLogger* page = unit.mdi->frmLogger;

    Clicca(page->OptRun[0]);
    ASSERT_TRUE(unit.waitFor([] { return platform::virtualtime::now() > Wrap_usec + 2e6; }, 10));
    Clicca(page->OptRun[1]);
    const ModBlck::RegistrazioneTrame& r = ModBlck::TrameRegistrate;
    const int32_t n = r.Numero();
    ASSERT_GT(n, 40);
    std::vector<int32_t> tempi;
    for (int32_t i = 0; i < n; ++i) tempi.push_back(r.TempoMs(i));
    EXPECT_EQ(tempi.front(), 0);
    for (int32_t i = 1; i < n; ++i) {
        EXPECT_GT(tempi[size_t(i)], tempi[size_t(i - 1)]) << "frame " << i;
        EXPECT_LT(tempi[size_t(i)] - tempi[size_t(i - 1)], 200) << "frame " << i;
    }
    EXPECT_GE(tempi.back(), 2900);
    EXPECT_GT(page->Sweep.XRunMode, logger::MargineSinistro);
    EXPECT_LE(page->Sweep.XRunMode, page->Pct->LarghezzaTw() + 200) << "the sweep stays on the plot";

    const QString log = unit.path("Kest/Acquisizioni/uptime.vfl");
    Salva(page, log);
    EXPECT_EQ(LeggiFile(log).count("CMD_READ_MEM1\r\n"), n - 1);
    ASSERT_EQ(NumCampioni(page->Campioni), n - 1) << "every record is read back";
    for (int32_t s = 0; s < n - 1; ++s)
        EXPECT_EQ(page->Campioni[size_t(9 * s)], tempi[size_t(s + 1)]) << "sample " << s;
}

}  // namespace
