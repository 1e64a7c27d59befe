// The main window against the real communication process and its simulated unit, headless: start,
// connect and poll; the unit falls silent and comes back; the port panel's choice is tried first after
// a restart; closing sends the close command and the process ends with the program; pressing the
// changeover switch changes the fuel and its LEDs follow; a write the unit does not answer fails and
// the table keeps the unit's values.
#include "comm/PortPanel.h"
#include "pages/dashboard/DashboardLogic.h"
#include "pages/config/FrmConfig.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/maps/MapLogic.h"
#include "pages/service/FrmFirmware.h"
#include "support/LiveUnit.h"
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <cerrno>
#include <sys/wait.h>

namespace {

class EndToEnd : public ::testing::Test {
protected:
    // Runs the event loop until `pred` holds. `ms` is what a quiet machine needs; a busy one is given a
    // minute at least, as the guard of a broken run only.
    bool Attendi(const std::function<bool()>& pred, int ms) { return unit.waitFor(pred, std::max(ms, 60000) / 1000.0); }

    live::LiveUnit unit;
    std::unique_ptr<MDIFrm>& mdi = unit.mdi;
    std::shared_ptr<fake::ScriptedPrompt>& prompts = unit.prompts;
};

TEST_F(EndToEnd, ConnectsPollsAndReconnectsByItselfWhenTheUnitComesBack) {
    unit.mapPorts(0);
    unit.start();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, ModMain::IdFirmwareImmagine);
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaGenerale);   // same version: no service page
    const size_t dopo = unit.requests.size();
    ASSERT_TRUE(Attendi([&] { return unit.unitFrames(0x0C, dopo) >= 10; }, 5000));
    EXPECT_GT(ModBlck::Blocchi[BloccoMisure].Val[32], 0);   // the simulated engine runs

    // The unit falls silent: the link is given up and the search starts over by itself. The search
    // runs inside a tick, so the unit is brought back from a timer that fires within its waits.
    unit.write("control.txt", "mute=1\n", true);
    const size_t silenzio = unit.requests.size();
    bool ricercaVista = false, tornata = false;
    QTimer osserva;
    osserva.setInterval(20);
    QObject::connect(&osserva, &QTimer::timeout, [&] {
        if (!tornata && ModMain::StatoComunicazione == StatoNonConnesso && unit.portsOpened(silenzio).size() >= 3) {
            ricercaVista = true;
            tornata = true;
            unit.write("control.txt", "mute=0\n", true);
        }
    });
    osserva.start();
    ASSERT_TRUE(Attendi([&] { return tornata && ModMain::StatoComunicazione == StatoConnesso; }, 15000));
    EXPECT_TRUE(ricercaVista);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(EndToEnd, ThePanelsPortIsTriedFirstAfterARestartAndClosingEndsTheProcess) {
    unit.mapPorts(3);
    unit.start();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    const auto primaRicerca = unit.portsOpened();
    EXPECT_EQ(primaRicerca, (std::vector<int>{0, 1, 2, 3}));

    // The panel lists COM3 (held by the link) and the installer picks it.
    PortPanel* panel = mdi->frmFirmware->FrmCom;
    panel->ElencaPorteDisponibili();
    int slot = -1;
    for (int i = 1; i < 8; ++i)
        if (panel->Tag(i) == 3) slot = i;
    ASSERT_GT(slot, 0);
    panel->OptCom_MouseDown(slot);
    const size_t scelta = unit.requests.size();
    ASSERT_TRUE(Attendi([&] { return !unit.portsOpened(scelta).empty() && ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    EXPECT_EQ(unit.portsOpened(scelta).front(), 3);

    // Closing: the next tick sends the close command, the window goes, and with the program's end
    // (its pipes closed) the communication process ends too.
    mdi->close();
    ASSERT_TRUE(Attendi([&] { return !mdi->isVisible(); }, 5000));
    ASSERT_FALSE(unit.requests.empty());
    EXPECT_EQ(static_cast<uint8_t>(unit.requests.back()[2]), LineaChiudi);
    const pid_t pid = live::LiveUnit::prjcomPid();
    mdi.reset();
    ModPipe::ImpostaTrasporto(nullptr);
    ASSERT_TRUE(Attendi(
        [pid] {
            int stato = 0;
            const pid_t r = ::waitpid(pid, &stato, WNOHANG);
            return r == pid || (r < 0 && errno == ECHILD);
        },
        3000));

    // After a restart the saved port is the first one tried.
    unit.requests.clear();
    ModMain::StatoComunicazione = StatoNonConnesso;
    ModMain::FlagUscita = 0;
    unit.start();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    EXPECT_EQ(unit.portsOpened(), std::vector<int>{3});
}

TEST_F(EndToEnd, PressingTheSwitchChangesToGasAndTheLedsFollow) {
    unit.mapPorts(0);
    // Warm enough and fast enough to change over.
    unit.write("control.txt", "reducer=60\nrpm=2500\n", true);
    unit.start();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    mdi->SelezioneScheda(PaginaConfigurazione);   // the switch panel stands beside the editing pages
    ASSERT_TRUE(mdi->frmCommutatore->isVisible());
    ASSERT_EQ(ModBlck::Blocchi[BloccoStato].Val[1], 0);   // on petrol

    const auto& led = mdi->frmCommutatore->ShpLevAct;
    constexpr size_t Benzina = 5, Gas = 6;
    const uint32_t acceso = dashboard::ColoreAcceso(Gas, dashboard::FinestraLed::Commutatore);
    ASSERT_EQ(acceso, dashboard::ColoreAcceso(Benzina, dashboard::FinestraLed::Commutatore));
    ASSERT_TRUE(Attendi([&] { return led[Benzina]->backColor() == acceso && led[Gas]->backColor() == 0; }, 3000));

    // Selecting the page posted a block-3 read; the press is posted once the slot is free again.
    ASSERT_TRUE(Attendi([] { return ModMain::RichiestaPendente == RicNessuna; }, 3000));
    auto& interruttore = mdi->frmCommutatore->Interruttore;
    interruttore.Premi();
    interruttore.Rilascia();
    ASSERT_EQ(ModMain::RichiestaPendente, RicCommutazione);
    ASSERT_TRUE(Attendi([] { return ModBlck::Blocchi[BloccoStato].Val[1] == 3; }, 10000));
    // On gas the gas LED is lit steadily (no blink phase turns it off) and the petrol LED is off.
    ASSERT_TRUE(Attendi([&] { return led[Gas]->backColor() == acceso; }, 3000));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(led[Gas]->backColor(), acceso);
        ASSERT_EQ(led[Benzina]->backColor(), 0u);
    }
    EXPECT_TRUE(prompts->shown.empty());
}

// The unit keeps silent on one write command: the request fails with the one failure box naming the change,
// the table (block or map) holds the unit's values when the box shows, not the edit, and the unit never took it.
TEST_F(EndToEnd, AWriteTheUnitDoesNotAnswerFailsAndTheTableKeepsTheUnitsValues) {
    unit.mapPorts(0);
    unit.start();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    using Immagine = std::vector<int32_t>;
    struct Case {
        const char* name;
        const char* silenzio;   // the unit's fault line
        int32_t pagina;
        std::function<void()> modifica;   // what the installer does on the page
        std::function<Immagine()> tabella;
        const char* nonFatto;   // what the failure box says the unit did not get
    };
    const std::vector<Case> casi = {
        {"block-3 write", "mutecmd=11\n", PaginaConfigurazione,
         [&] {
             QComboBox* bobine = mdi->frmConfig->CmbNumBobine;
             ASSERT_GE(bobine->count(), 2);
             const int altra = (bobine->currentIndex() + 1) % bobine->count();
             bobine->setCurrentIndex(altra);
             emit bobine->activated(altra);
         },
         [] { return ModBlck::Blocchi[BloccoConfigurazione].Val; },
         "The configuration and injector settings just chosen were not stored."},
        // The count goes in the sequence that also sets an injector's mode: its failure names the count.
        {"cylinder count", "key=off\nmutecmd=11\n", PaginaConfigurazione,
         [&] {
             // Chosen once the live block says the key is off: with the key on the count is refused.
             ASSERT_TRUE(Attendi([] { return (ModBlck::Blocchi[BloccoMisure].Val[37] & 0x01) == 0; }, 3000));
             QComboBox* cilindri = mdi->frmConfig->CmbNumCilindri;
             ASSERT_GE(cilindri->count(), 2);
             const int altro = (cilindri->currentIndex() + 1) % cilindri->count();
             cilindri->setCurrentIndex(altro);
             emit cilindri->activated(altro);
         },
         [] { return ModBlck::Blocchi[BloccoConfigurazione].Val; },
         "The number of cylinders was not changed."},
        {"map write", "mutecmd=13\n", PaginaMappaFasce,
         [&] {
             mdi->frmMatrix->Selezione = SelFascia4;
             mdi->frmMatrix->CmdUp->click();
         },
         [] {
             Immagine v;
             for (const auto& riga : ModBlck::MappaCorrezione) v.insert(v.end(), riga.begin(), riga.end());
             return v;
         },
         "The correction map and the petrol-contribution parameters were not stored."},
    };
    for (const Case& c : casi) {
        SCOPED_TRACE(c.name);
        mdi->SelezioneScheda(c.pagina);
        ASSERT_TRUE(Attendi([] { return ModMain::RichiestaPendente == RicNessuna; }, 3000));
        const Immagine centralina = c.tabella();
        unit.write("control.txt", c.silenzio, true);
        prompts->shown.clear();
        std::vector<Immagine> alFallimento;
        prompt::setNotifier([&](const prompt::Box& box) {
            if (box.text.startsWith(Lingue.Voce(9))) alFallimento.push_back(c.tabella());
            prompts->shown.push_back(box);
        });

        c.modifica();
        ASSERT_NE(ModMain::RichiestaPendente, RicNessuna) << "the page posted its write";
        // The unit not answering loses the link: the program reads the unit again, which never took the edit, and
        // says so once it has read it.
        ASSERT_TRUE(Attendi([&] { return !alFallimento.empty() && ModMain::RichiestaPendente == RicNessuna; }, 10000));
        EXPECT_EQ(alFallimento.front(), centralina);
        EXPECT_EQ(c.tabella(), centralina);
        ASSERT_EQ(prompts->shown.size(), 1u);
        const QString detto = prompts->shown[0].text;
        EXPECT_TRUE(detto.startsWith(Lingue.Voce(9) + QLatin1Char('\n'))) << detto.toStdString();
        EXPECT_TRUE(detto.contains(QLatin1String("does not hold this change"))) << detto.toStdString();
        EXPECT_TRUE(detto.contains(QLatin1String(c.nonFatto))) << detto.toStdString();
        prompts->shown.clear();
        prompt::setNotifier(nullptr);
    }
}

}  // namespace
