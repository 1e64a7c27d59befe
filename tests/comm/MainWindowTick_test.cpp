// One tick of the state machine: the one-shot flags in their order, the re-entry guards, a fault in
// the tick, unconnected work, the firmware-update flags, and closing the window.
#include "MainWindowFixture.h"
#include "pages/autotuning/ModTaratura.h"
#include "comm/FrmSchermate.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/service/FrmFirmware.h"
#include "startup/ModMain.h"
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

namespace {

using mwtest::MainWindowTest;

// Several flags raised at once are all served in one tick, in their fixed order.
TEST_F(MainWindowTest, FlagsRaisedTogetherAreServedInOrderInOneTick) {
    struct Case {
        const char* name;
        uint8_t *a, *b;
        int32_t finalState;
        std::string lastRequest;
    };
    const std::vector<Case> cases = {
        // The connection first, then the calibration run, which ends with link mode 0 and connected.
        {"reconnect + autotuning", &ModMain::FlagCollegamentoPerso, &ModMain::FlagAvviaTaratura, StatoConnesso,
         fake::modeText(0)},
        // The connection first, then the exit: the same tick unloads the window.
        {"reconnect + exit", &ModMain::FlagCollegamentoPerso, &ModMain::FlagUscita, StatoUscita, "1:"},
    };
    Connetti();
    for (const Case& c : cases) {
        ModMain::StatoComunicazione = StatoConnesso;
        ModMain::PrimoAvvio = 0;
        link->clearRecording();
        *c.a = 1;
        *c.b = 1;
        // The calibration run finds no parameter file here and ends at once, the installer having
        // already pressed Cancel.
        ModTaratura::FlagAnnullaTaratura = true;
        Tick();
        const auto trace = link->trace();
        ASSERT_GE(trace.size(), 3u) << c.name;
        EXPECT_EQ(trace[0], "10:00 E1 00 00") << c.name;
        EXPECT_EQ(trace.back(), c.lastRequest) << c.name;
        EXPECT_EQ(ModMain::StatoComunicazione, c.finalState) << c.name;
        EXPECT_EQ(*c.a, 0) << c.name;
        if (c.b != &ModMain::FlagUscita) { EXPECT_EQ(*c.b, 0) << c.name; }   // the exit flag is never cleared
    }
}

TEST_F(MainWindowTest, ABusyGuardMakesTheTickReturnAtOnce) {
    mdi->Timer1Occupato = 1;
    Tick();
    EXPECT_TRUE(link->trace().empty());
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
    mdi->Timer1Occupato = 0;
    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
}

// Ticks and refreshes that fire inside a wait of a transaction return at once: one tick's work is
// never interleaved with another's.
TEST_F(MainWindowTest, NestedTicksInsideAWaitDoNothing) {
    Connetti();
    int nested = 0;
    size_t requestsBefore = 0;
    link->linkHook = [&](const fake::Request&) -> std::optional<fake::LinkReply> {
        if (nested++ == 0) {
            requestsBefore = link->requests().size();
            mdi->Timer1_Timer();
            EXPECT_EQ(link->requests().size(), requestsBefore);
        }
        return std::nullopt;
    };
    Tick();
    EXPECT_EQ(link->trace(), (std::vector<std::string>{Lettura(1)}));
    EXPECT_EQ(mdi->Timer1Occupato, 0);
}

TEST_F(MainWindowTest, TheRefreshDoesNotRunInsideItself) {
    Connetti();
    mdi->SelezioneScheda(PaginaErrori);
    int posted = 0;
    mdi->Timer2Occupato = 1;
    mdi->Timer2_Timer();
    posted += ModMain::RichiestaPendente != RicNessuna;
    EXPECT_EQ(posted, 0);   // the error page's freeze-frame post did not run
    mdi->Timer2Occupato = 0;
    mdi->Timer2_Timer();
    EXPECT_EQ(ModMain::RichiestaPendente, RicLeggiFreezeFrame);
    EXPECT_EQ(mdi->Timer2Occupato, 0);
}

// A fault thrown inside a tick releases the guard and leaves a state the machine goes on from.
TEST_F(MainWindowTest, AFaultInsideTheTickReleasesTheGuard) {
    ModMain::FlagCollegamentoPerso = 0;
    ModMain::StatoComunicazione = StatoScollegato;
    ModMain::RichiestaPendente = RicSalvaFile;
    mdi->OsservatoreChiamate = [](const QString& c) {
        if (c == QLatin1String("FrmMatrix.AbilitaTasti")) throw std::runtime_error("page fault");
    };
    Tick();
    EXPECT_EQ(mdi->Timer1Occupato, 0);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);   // not retried for ever
    EXPECT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    EXPECT_EQ(prompts->shown.size(), 1u);   // reported with the common error box
    mdi->OsservatoreChiamate = nullptr;
    ModMain::RichiediComando(RicSalvaFile);
    Tick();
    EXPECT_EQ(BoxConTesto(86), 1);
}

TEST_F(MainWindowTest, AFaultInsideARequestEndsItAndEmptiesTheSlot) {
    Connetti();
    mdi->OsservatoreChiamate = [](const QString&) { throw std::runtime_error("page fault"); };
    ModMain::RichiediComando(RicLeggiBlocco3);
    Tick();
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    EXPECT_EQ(mdi->Timer1Occupato, 0);
    EXPECT_TRUE(prompts->shown.empty());   // without a message
}

TEST_F(MainWindowTest, UnconnectedWorkServesOnlyTheFileRequests) {
    ModMain::FlagCollegamentoPerso = 0;
    ModMain::FlagLavoraScollegato = 1;
    ModMain::PrimoAvvio = 0;
    Tick();
    ASSERT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    EXPECT_EQ(mdi->windowTitle(), Lingue.Voce(0) + VersioneProgramma + Lingue.Voce(7));
    struct Case {
        int32_t code;
        int box;   // dictionary text of the box, 0 for none
        std::vector<QString> calls;
    };
    const std::vector<Case> cases = {
        {RicCaricaFile, 85, {"FrmMatrix.AbilitaTasti", "FrmError.VisualizzaErrori", "FrmInjSet.AggiornaSelezioni(True)"}},
        {RicRipristinaMappe, 85,
         {"FrmMatrix.AbilitaTasti", "FrmError.VisualizzaErrori", "FrmInjSet.AggiornaSelezioni(True)",
          "FrmMatrix.CambiaTipoGriglia"}},
        {RicSalvaFile, 86, {"FrmMatrix.AbilitaTasti"}},
        {RicScriviBlocco3, 0, {"FrmMatrix.AbilitaTasti"}},   // dropped without a message
    };
    for (const Case& c : cases) {
        ModMain::FileDaCaricare = ModMain::PathXarGpl;
        link->clearRecording();
        prompts->shown.clear();
        calls.clear();
        ModMain::RichiediComando(c.code);
        Tick();
        EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna) << c.code;
        EXPECT_EQ(calls, c.calls) << c.code;
        EXPECT_TRUE(link->trace().empty()) << c.code;   // no link traffic while unconnected
        if (c.box) {
            ASSERT_EQ(prompts->shown.size(), 1u) << c.code;
            EXPECT_EQ(prompts->shown[0].text, Lingue.Voce(c.box));
            EXPECT_EQ(prompts->shown[0].title, Lingue.Voce(0));
        } else {
            EXPECT_TRUE(prompts->shown.empty()) << c.code;
        }
    }
}

TEST_F(MainWindowTest, TheLogOpensWhileUnconnectedWithOrWithoutARequest) {
    ModMain::FlagCollegamentoPerso = 0;
    ModMain::StatoComunicazione = StatoScollegato;
    ModMain::FlagApriFileLogger = 1;
    Tick();
    EXPECT_EQ(calls, std::vector<QString>{"FrmLogger.ApriFileLogger"});
    EXPECT_EQ(ModMain::FlagApriFileLogger, 0);
}

TEST_F(MainWindowTest, TheFirmwareUpdateIsPreparedWithTheKeyOffAndEndedWithAReconnection) {
    // The installed image, which the update checks before it starts.
    for (const char* f : {"bin/Flash.ini", "bin/Tessil560.frh"})
        ASSERT_TRUE(QFile::copy(installedFile(QString::fromLatin1(f)), Radice(QString::fromLatin1(f))));
    ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
    ASSERT_TRUE(ModMain::ImmagineFirmwareValida);
    Connetti();
    mdi->Timer2->start();
    // Key off, engine stopped.
    ModBlck::Blocchi[BloccoMisure].Val[37] = 0;
    ModBlck::Blocchi[BloccoMisure].Val[32] = 0;
    ModMain::FlagAggiornaFirmware = 1;
    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware);
    EXPECT_EQ(link->trace().front(), fake::modeText(2));
    EXPECT_TRUE(mdi->frmFirmware->CmdOk->isEnabled());
    EXPECT_TRUE(mdi->frmFirmware->CmdCancel->isEnabled());
    EXPECT_FALSE(mdi->frmFirmware->CmdUpdate->isEnabled());
    EXPECT_FALSE(mdi->Timer2->isActive());
    EXPECT_EQ(mdi->frmFirmware->LblMsg->text(), Lingue.Voce(27) + QStringLiteral("\r\n\r\n") + Lingue.Voce(28));

    // Closing is refused while the firmware is being rewritten.
    mdi->show();
    mdi->close();
    EXPECT_TRUE(mdi->isVisible());
    EXPECT_EQ(ModMain::FlagUscita, 0);

    mdi->frmFirmware->CmdCancel_Click();
    Tick();
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
    EXPECT_FALSE(mdi->frmFirmware->CmdOk->isEnabled());
    EXPECT_TRUE(mdi->frmFirmware->CmdUpdate->isEnabled());
    EXPECT_TRUE(mdi->Timer2->isActive());
    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
}

TEST_F(MainWindowTest, TheFirmwareUpdateIsRefusedWithTheKeyOn) {
    Connetti();
    ModBlck::Blocchi[BloccoMisure].Val[37] = 1;
    ModMain::FlagAggiornaFirmware = 1;
    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    EXPECT_EQ(mdi->frmFirmware->LblMsg->text(), Lingue.Voce(25));
}

TEST_F(MainWindowTest, TheUsersCloseIsDeferredToTheNextTickWhichSendsTheCloseCommand) {
    Connetti();
    mdi->show();
    mdi->Timer2->start();
    mdi->close();
    EXPECT_TRUE(mdi->isVisible());
    EXPECT_EQ(ModMain::FlagUscita, 1);
    EXPECT_FALSE(mdi->Timer2->isActive());
    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoUscita);
    EXPECT_EQ(link->trace(), std::vector<std::string>{"1:"});
    EXPECT_FALSE(mdi->isVisible());
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(MainWindowTest, TheCloseCommandIsTriedThreeTimesThenReported) {
    Connetti();
    mdi->show();
    for (int i = 0; i < 3; ++i)
        link->failWhen([](const fake::Request& r) { return r.command == LineaChiudi; }, fake::Fault::BadLength);
    ModMain::FlagUscita = 1;
    Tick();
    EXPECT_EQ(link->trace(), (std::vector<std::string>{"1:", "1:", "1:"}));
    EXPECT_EQ(BoxFallimento(), 1);
    EXPECT_FALSE(mdi->isVisible());   // the program closes all the same
}

TEST_F(MainWindowTest, TheCloseCommandStopsAtTheFirstSuccess) {
    Connetti();
    mdi->show();
    link->failWhen([](const fake::Request& r) { return r.command == LineaChiudi; }, fake::Fault::BadLength);
    ModMain::FlagUscita = 1;
    Tick();
    EXPECT_EQ(link->trace(), (std::vector<std::string>{"1:", "1:"}));
    EXPECT_EQ(BoxFallimento(), 0);
}

// The user closes the window while the search runs: the search stops, the version check runs and
// the same tick unloads the window.
TEST_F(MainWindowTest, ClosingDuringTheSearchEndsItAndTheProgram) {
    link->unitPresent = false;
    mdi->show();
    int attempts = 0;
    link->linkHook = [&](const fake::Request& r) -> std::optional<fake::LinkReply> {
        if (r.command == LineaApriPorta && ++attempts == 5) mdi->close();
        return std::nullopt;
    };
    Tick();
    EXPECT_EQ(link->openedPorts.size(), 5u);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoUscita);
    EXPECT_EQ(link->trace().back(), "1:");
    EXPECT_FALSE(mdi->isVisible());
}

}  // namespace
