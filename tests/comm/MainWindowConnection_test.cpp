// The main window's connection: the load, the first tick's search and reads, the saved port and the
// full search, Stop at the first start, a unit that answers the port but not the reads, the lost
// link, and the firmware version check.
#include "MainWindowFixture.h"
#include "comm/FrmRicercaPorta.h"
#include "comm/FrmSchermate.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include "ui/TwoRowTabStrip.h"
#include "pages/dashboard/FrmGenerale.h"
#include "pages/service/FrmFirmware.h"
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {

using mwtest::MainWindowTest;

int Val(int block, int element) { return ModBlck::Blocchi[block].Val[element]; }

TEST_F(MainWindowTest, LoadWritesTheDefaultsAndAsksTheFirstTickToConnect) {
    EXPECT_EQ(Val(BloccoConfigurazione, 1), 4);
    EXPECT_EQ(Val(BloccoConfigurazione, 0), 4);
    EXPECT_EQ(Val(BloccoConfigurazione, 42), 1);
    EXPECT_EQ(Val(BloccoConfigurazione, 25), 20);
    EXPECT_EQ(Val(BloccoProduzione, 6), 8);
    EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, 15000000.0f);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaGenerale);
    EXPECT_EQ(mdi->windowTitle(), Lingue.Voce(0) + VersioneProgramma);
    EXPECT_TRUE(link->trace().empty());   // nothing is sent before the first tick
}

TEST_F(MainWindowTest, FirstTickFindsTheUnitReadsEverythingAndPolls) {
    Tick();
    const auto trace = link->trace();
    // The search sets the link's wait for the unit to the settings' before it opens the port.
    const std::vector<std::string> start = {"10:00 E1 00 00", fake::normalWaitText(), "3:00",     Lettura(0),
                                            Lettura(1),       Lettura(2),          Lettura(3), Lettura(5),
                                            Lettura(6),       Lettura(7),          Lettura(8), Lettura(9)};
    ASSERT_GT(trace.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), trace.begin()));
    // Then both maps, block 11, and the same tick's first poll (blocks 1 and 2).
    const auto r11 = std::find(trace.begin(), trace.end(), Lettura(11));
    ASSERT_NE(r11, trace.end());
    EXPECT_EQ(std::vector<std::string>(r11 + 1, trace.end()), (std::vector<std::string>{Lettura(1), Lettura(2)}));

    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    EXPECT_EQ(ModMain::PrimoAvvio, 0);
    EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, mwtest::Identificazione());
    EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, 3 * 240000000.0f / (6 * 16));
    EXPECT_EQ(Val(BloccoConfigurazione, 33) & 0x40, 0x40);   // set in the program's copy only
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 24; ++c) {
            ASSERT_EQ(ModBlck::MappaCorrezione[r][c], link->mapCorrection[c * 23 + r]);
            ASSERT_EQ(ModBlck::MappaObd[r][c], link->mapObd[c * 23 + r]);
        }
    EXPECT_TRUE(mdi->frmGenerale->isVisibleTo(mdi.get()));
    EXPECT_TRUE(mdi->frmSchermate->isVisibleTo(mdi.get()));
    EXPECT_FALSE(mdi->frmRicercaPorta->isVisibleTo(mdi.get()));
    EXPECT_EQ(mdi->Timer1Occupato, 0);
}

// The text of the search window at each port attempt.
struct Tentativi {
    std::vector<int> porte;
    std::vector<QString> testi;
};

TEST_F(MainWindowTest, SavedPortIsTriedSixTimesThenTheSearchGoesUpwardToTheUnit) {
    ScriviPortCom("3\r\n");
    link->unitPort = 5;
    Tentativi t;
    link->linkHook = [&](const fake::Request& r) -> std::optional<fake::LinkReply> {
        if (r.command == LineaApriPorta) t.testi.push_back(mdi->frmRicercaPorta->LblTitolo->text());
        return std::nullopt;
    };
    Tick();
    EXPECT_EQ(link->openedPorts, (std::vector<int>{3, 3, 3, 3, 3, 3, 3, 4, 5}));
    ASSERT_EQ(t.testi.size(), 9u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.testi[i], Lingue.Voce(48) + QStringLiteral(": COM 3")) << i;
    for (size_t i = 6; i < t.testi.size(); ++i) EXPECT_EQ(t.testi[i], Lingue.Voce(95)) << i;
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
}

TEST_F(MainWindowTest, SavedUsbIsTriedFirstWithTheUsbText) {
    ScriviPortCom(" 0 \r\n");
    QString testo;
    link->linkHook = [&](const fake::Request& r) -> std::optional<fake::LinkReply> {
        if (r.command == LineaApriPorta && testo.isEmpty()) testo = mdi->frmRicercaPorta->LblTitolo->text();
        return std::nullopt;
    };
    Tick();
    EXPECT_EQ(link->openedPorts, std::vector<int>{0});
    EXPECT_EQ(testo, Lingue.Voce(48) + QStringLiteral(": USB"));
}

// No PortCom.ini, no unit: every port over and over, the port in the text for six passes and the
// "every port" text afterwards, until Stop; at the first start Stop loads the LPG default file
// unconnected, in the same tick and without a completion message.
TEST_F(MainWindowTest, StopDuringTheFirstStartsSearchWorksUnconnectedOnTheLpgDefault) {
    link->unitPresent = false;
    Tentativi t;
    link->linkHook = [&](const fake::Request& r) -> std::optional<fake::LinkReply> {
        if (r.command != LineaApriPorta) return std::nullopt;
        t.testi.push_back(mdi->frmRicercaPorta->LblTitolo->text());
        if (t.testi.size() == 130) mdi->frmRicercaPorta->CmdStop->click();
        return std::nullopt;
    };
    Tick();

    ASSERT_EQ(link->openedPorts.size(), 130u);
    for (size_t i = 0; i < 130; ++i) EXPECT_EQ(link->openedPorts[i], static_cast<int>(i % 20)) << i;
    EXPECT_EQ(t.testi[0], Lingue.Voce(48) + QStringLiteral(": USB"));
    EXPECT_EQ(t.testi[119], Lingue.Voce(48) + QStringLiteral(": COM 19"));
    EXPECT_EQ(t.testi[120], Lingue.Voce(95));

    EXPECT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    EXPECT_EQ(ModMain::PrimoAvvio, 0);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(link->trace().back(), fake::modeText(2));
    // The default file's block 3 (6 cylinders) is now the program's, without a completion message.
    EXPECT_EQ(Val(BloccoConfigurazione, 1), 6);
    EXPECT_EQ(BoxConTesto(85), 0);
    EXPECT_TRUE(mdi->windowTitle().contains(Lingue.Voce(7)));
    // No unit has answered: its version counts as 0.0, so the service page comes up.
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    EXPECT_FALSE(mdi->frmRicercaPorta->isVisibleTo(mdi.get()));

    // A later unconnected load says that it is done.
    ModMain::FileDaCaricare = ModMain::PathXarGpl;
    ModMain::RichiediComando(RicCaricaFile);
    Tick();
    EXPECT_EQ(BoxConTesto(85), 1);
}

TEST_F(MainWindowTest, AStopAskedBeforeTheSearchIsDiscarded) {
    ModMain::FlagLavoraScollegato = 0;
    mdi->frmRicercaPorta->CmdStop_Click();   // pressed while no search runs
    // The tick serves the reconnection first: the search starts by discarding the old stop.
    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
}

// A unit that answers the port but fails every read must not hold the search on that port: after a
// few attempts the search moves on and finds the unit on the next port.
TEST_F(MainWindowTest, AUnitThatAnswersThePortButNotTheReadsIsLeftForTheNextPort) {
    int portaAperta = -1;
    link->linkHook = [&](const fake::Request& r) -> std::optional<fake::LinkReply> {
        if (r.command == LineaApriPorta) portaAperta = static_cast<uint8_t>(r.payload[0]);
        if (r.command == LineaTrama && portaAperta == 0) return fake::LinkReply{LineaTrama, 0, {}};
        return std::nullopt;
    };
    Tick();
    std::vector<int> attese(MDIFrm::MaxLettureFallitePerPorta, 0);
    attese.push_back(1);
    EXPECT_EQ(link->openedPorts, attese);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(MainWindowTest, TheUnitFallingSilentIsReconnectedByItself) {
    Connetti();
    link->failUnitCommand(0x0C, fake::Fault::StatusZero);   // the next live read: the unit did not answer
    Tick();
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    link->clearRecording();
    Tick();
    const auto trace = link->trace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], "10:00 E1 00 00");
    EXPECT_EQ(trace[2], "3:00");
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);
}

TEST_F(MainWindowTest, AfterAReconnectionOnlyTheMapPageStaysInView) {
    struct Case {
        int32_t before, after;
    };
    const std::vector<Case> cases = {{PaginaCompensazioni, PaginaGenerale},
                                     {PaginaServizio, PaginaGenerale},
                                     {PaginaMappaFasce, PaginaMappaFasce},
                                     {PaginaMappaLibera, PaginaMappaLibera}};
    Connetti();
    for (const Case& c : cases) {
        mdi->SelezioneScheda(c.before);
        ModMain::FlagCollegamentoPerso = 1;
        Tick();
        EXPECT_EQ(ModMain::PaginaAttiva, c.after) << c.before;
    }
}

TEST_F(MainWindowTest, TheCounterOfPollsSurvivesAReconnection) {
    Connetti();   // the connecting tick polled once: counter 1
    Tick();       // counter 2
    ModMain::FlagCollegamentoPerso = 1;
    link->clearRecording();
    Tick();
    // The reconnecting tick's poll reads block 1 only: block 2 is not read at once.
    const auto trace = link->trace();
    EXPECT_EQ(trace.back(), Lettura(1));
    EXPECT_NE(trace[trace.size() - 2], Lettura(2));
}

TEST_F(MainWindowTest, VersionCheckComparesMajorThenMinor) {
    struct Case {
        ByteString unit, image;
        bool servicePage, exits;
        bool readNow = true;   // the identification came from the unit in the connection just run
    };
    using mwtest::Identificazione;
    const ByteString zeros(36, '0');
    const std::vector<Case> cases = {
        {Identificazione(1, 2), Identificazione(1, 3), true, false},
        {Identificazione(1, 3, 0x01, 0x01), Identificazione(1, 3, 0x28, 0x12), false, false},   // dates do not count
        {Identificazione(1, 4), Identificazione(1, 3), false, true},
        {Identificazione(2, 0), Identificazione(1, 9), false, true},
        {ByteString(), Identificazione(1, 3), true, false},   // no unit has answered: 0.0
        // Without a usable image the unit is neither sent to the update nor refused.
        {Identificazione(0x2F, 0x30), zeros, false, false},
        {Identificazione(0x31, 0x30), zeros, false, false},
        {ByteString(), zeros, false, false},
        {ByteString(), ByteString(), false, false},
        // Left in the table by an earlier connection or a file opened offline: older still brings up the
        // service page, newer closes nothing, as no unit said it now.
        {Identificazione(1, 2), Identificazione(1, 3), true, false, false},
        {Identificazione(1, 4), Identificazione(1, 3), false, false, false},
        {Identificazione(2, 0), Identificazione(1, 9), false, false, false},
    };
    for (const Case& c : cases) {
        mdi->SelezioneScheda(PaginaGenerale);
        mdi->frmSchermate->SSTab1->setTab(0);
        ModMain::FlagUscita = 0;
        prompts->shown.clear();
        mdi->VerificaVersioneFirmware(c.image, c.unit, c.readNow);
        EXPECT_EQ(ModMain::PaginaAttiva == PaginaServizio, c.servicePage);
        EXPECT_EQ(ModMain::FlagUscita == 1, c.exits);
        if (c.exits) {
            ASSERT_EQ(prompts->shown.size(), 1u);
            EXPECT_EQ(prompts->shown[0].text, Lingue.Voce(39) + QStringLiteral("\r\n") + Lingue.Voce(40));
            EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Critical);
            EXPECT_EQ(prompts->shown[0].title, Lingue.Voce(0));
        } else {
            EXPECT_TRUE(prompts->shown.empty());
        }
    }
}

TEST_F(MainWindowTest, AUnitNewerThanTheImageClosesTheProgramInTheSameTick) {
    link->setBlockData(BloccoFirmware, mwtest::Identificazione(1, 4));
    mdi->show();
    Tick();
    EXPECT_EQ(ModMain::FlagUscita, 1);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoUscita);
    EXPECT_EQ(link->trace().back(), "1:");   // the link's close command
    EXPECT_FALSE(mdi->isVisible());
}

}  // namespace

namespace {

// The search window's Stop follows a language switch on the service page, as every page does.
TEST_F(MainWindowTest, ThePortSearchsStopFollowsTheLanguage) {
    ASSERT_EQ(mdi->frmRicercaPorta->CmdStop->text(), QStringLiteral("Stop"));
    mdi->frmFirmware->OptLng[1]->click();
    ASSERT_EQ(Lingue.IdLingua(), 1);
    EXPECT_EQ(mdi->frmRicercaPorta->CmdStop->text(), QStringLiteral("Interrompi"));
}

}  // namespace
