// The main window against the real communication process and its simulated unit, headless: start,
// connect and poll; the unit falls silent and comes back; the port panel's choice is tried first after
// a restart; closing sends the close command and the process ends with the program; pressing the
// changeover switch changes the fuel and its LEDs follow; a write the unit does not answer fails and
// the table keeps the unit's values.
#include "comm/MDIFrm.h"
#include "comm/PortPanel.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "pages/dashboard/DashboardLogic.h"
#include "pages/config/FrmConfig.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/maps/MapLogic.h"
#include "pages/service/FrmFirmware.h"
#include "platform/ChildProcess.h"
#include "platform/Ports.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <cerrno>
#include <sys/wait.h>

namespace {

// The pipes of a started PrjCom, recording every request the program writes.
class ProcessTransport : public LinkTransport {
public:
    ProcessTransport(std::shared_ptr<platform::ChildProcess> p, std::vector<ByteString>* log) : p_(std::move(p)), log_(log) {}
    bool write(const ByteString& frame) override {
        log_->push_back(frame);
        return p_->write(frame);
    }
    int available() override { return p_->available(); }
    ByteString read(int maxBytes) override { return p_->read(maxBytes); }

private:
    std::shared_ptr<platform::ChildProcess> p_;
    std::vector<ByteString>* log_;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* d : {"bin", "lng", "Kest/ConfigLPG", "Kest/ConfigCNG", "Kest/Acquisizioni"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(d)));
        for (const char* f : {"bin/SetCom.ini", "bin/Flash.ini", "bin/Tessil560.frh", "lng/Dm3.diz", "lng/ConfigScale.ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(ROOT_DIR "/") + f, root.filePath(QString::fromLatin1(f)))) << f;
        Scrivi(QStringLiteral("lng/Dm3.con"), "0\r\n");
        ModMain::ImpostaPercorsi(root.path());
        ModMain::MaxPortaCom = 19;
        ModMain::StatoComunicazione = StatoNonConnesso;
        ModMain::FlagUscita = 0;
        ModMain::RichiestaPendente = RicNessuna;
        ModMain::IdFirmwareImmagine = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
        ModBlck::CaricaSetCom(ModMain::PathSetCom);
        ModMain::CaricaFileRighe(ModMain::PathConfigScale, ModMain::RigheConfigScale);
        ModBlck::LeggiTipo_Inj_SensLevel_Lambda(ModMain::RigheConfigScale);
        ModMain::LeggiCostantiFiltro(ModMain::RigheConfigScale);
        Lingue.SetPathDizionario(root.filePath(QStringLiteral("lng/Dm3.diz")));
        Lingue.SetPathAttualeLingua(root.filePath(QStringLiteral("lng/Dm3.con")));
        ASSERT_TRUE(Lingue.LoadDizionario());
        prompts = fake::ScriptedPrompt::install();
        controllo = root.filePath(QStringLiteral("control.txt"));
        Scrivi(QStringLiteral("control.txt"), "");
    }

    void TearDown() override {
        mdi.reset();
        ModPipe::ImpostaTrasporto(nullptr);
        prompt::setPresenter(nullptr);
    }

    void Scrivi(const QString& relative, const QByteArray& content, bool append = false) {
        QFile f(root.filePath(relative));
        ASSERT_TRUE(f.open(append ? QIODevice::Append : QIODevice::WriteOnly));
        f.write(content);
    }

    // The port map PrjCom and the port panel use: `simPort` is the simulated unit, every other
    // port a device that does not exist.
    void MappaPorte(int simPort) {
        QByteArray map;
        for (int n = 0; n <= 19; ++n) {
            map += QByteArray::number(n) + "=";
            map += n == simPort ? "sim:control=" + controllo.toLocal8Bit() : QByteArray("/nonexistent/tty") + QByteArray::number(n);
            map += "\r\n";
        }
        Scrivi(QStringLiteral("bin/Ports.ini"), map);
        qputenv("PRJCOM_PORTS", root.filePath(QStringLiteral("bin/Ports.ini")).toLocal8Bit());
    }

    // Starts PrjCom and the main window, as the program's start-up does.
    void Avvia() {
        processo = std::make_shared<platform::ChildProcess>();
        QString why;
        ASSERT_TRUE(processo->start(QStringLiteral(ROOT_DIR "/bin/PrjCom"), &why)) << why.toStdString();
        ModPipe::ImpostaTrasporto(std::make_unique<ProcessTransport>(processo, &richieste));
        ModMain::PrimoAvvio = 1;
        mdi = std::make_unique<MDIFrm>();
        mdi->AttesaUnitaTrovata_usec = 50000;
        mdi->AttesaLampeggio_usec = 10000;
        const QString bin = root.filePath(QStringLiteral("bin"));
        mdi->frmFirmware->FrmCom->PortaEsiste = [bin](int32_t n) { return ports::portExists(n, bin); };
        mdi->show();
    }

    // Runs the event loop until `pred` holds or the time is up.
    static bool Attendi(const std::function<bool()>& pred, int ms) {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Ports asked for by LineaApriPorta, from request `from` on.
    std::vector<int> PorteAperte(size_t from = 0) const {
        std::vector<int> v;
        for (size_t i = from; i < richieste.size(); ++i)
            if (richieste[i].size() > 8 && static_cast<uint8_t>(richieste[i][2]) == LineaApriPorta)
                v.push_back(static_cast<uint8_t>(richieste[i][8]));
        return v;
    }
    size_t LettureVive(size_t from = 0) const {
        size_t n = 0;
        for (size_t i = from; i < richieste.size(); ++i)
            if (richieste[i].size() > 11 && static_cast<uint8_t>(richieste[i][2]) == LineaTrama &&
                static_cast<uint8_t>(richieste[i][11]) == 0x0C)
                ++n;
        return n;
    }

    QTemporaryDir root;
    QString controllo;
    std::shared_ptr<fake::ScriptedPrompt> prompts;
    std::shared_ptr<platform::ChildProcess> processo;
    std::vector<ByteString> richieste;
    std::unique_ptr<MDIFrm> mdi;
};

TEST_F(EndToEnd, ConnectsPollsAndReconnectsByItselfWhenTheUnitComesBack) {
    MappaPorte(0);
    Avvia();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, ModMain::IdFirmwareImmagine);
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaGenerale);   // same version: no service page
    const size_t dopo = richieste.size();
    ASSERT_TRUE(Attendi([&] { return LettureVive(dopo) >= 10; }, 5000));
    EXPECT_GT(ModBlck::Blocchi[BloccoMisure].Val[32], 0);   // the simulated engine runs

    // The unit falls silent: the link is given up and the search starts over by itself. The search
    // runs inside a tick, so the unit is brought back from a timer that fires within its waits.
    Scrivi(QStringLiteral("control.txt"), "mute=1\n", true);
    const size_t silenzio = richieste.size();
    bool ricercaVista = false, tornata = false;
    QTimer osserva;
    osserva.setInterval(20);
    QObject::connect(&osserva, &QTimer::timeout, [&] {
        if (!tornata && ModMain::StatoComunicazione == StatoNonConnesso && PorteAperte(silenzio).size() >= 3) {
            ricercaVista = true;
            tornata = true;
            Scrivi(QStringLiteral("control.txt"), "mute=0\n", true);
        }
    });
    osserva.start();
    ASSERT_TRUE(Attendi([&] { return tornata && ModMain::StatoComunicazione == StatoConnesso; }, 15000));
    EXPECT_TRUE(ricercaVista);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(EndToEnd, ThePanelsPortIsTriedFirstAfterARestartAndClosingEndsTheProcess) {
    MappaPorte(3);
    Avvia();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    const auto primaRicerca = PorteAperte();
    EXPECT_EQ(primaRicerca, (std::vector<int>{0, 1, 2, 3}));

    // The panel lists COM3 (held by the link) and the installer picks it.
    PortPanel* panel = mdi->frmFirmware->FrmCom;
    panel->ElencaPorteDisponibili();
    int slot = -1;
    for (int i = 1; i < 8; ++i)
        if (panel->Tag(i) == 3) slot = i;
    ASSERT_GT(slot, 0);
    panel->OptCom_MouseDown(slot);
    const size_t scelta = richieste.size();
    ASSERT_TRUE(Attendi([&] { return !PorteAperte(scelta).empty() && ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    EXPECT_EQ(PorteAperte(scelta).front(), 3);

    // Closing: the next tick sends the close command, the window goes, and with the program's end
    // (its pipes closed) the communication process ends too.
    mdi->close();
    ASSERT_TRUE(Attendi([&] { return !mdi->isVisible(); }, 5000));
    ASSERT_FALSE(richieste.empty());
    EXPECT_EQ(static_cast<uint8_t>(richieste.back()[2]), LineaChiudi);
    const pid_t pid = processo->pid();
    mdi.reset();
    ModPipe::ImpostaTrasporto(nullptr);
    processo.reset();
    ASSERT_TRUE(Attendi(
        [pid] {
            int stato = 0;
            const pid_t r = ::waitpid(pid, &stato, WNOHANG);
            return r == pid || (r < 0 && errno == ECHILD);
        },
        3000));

    // After a restart the saved port is the first one tried.
    richieste.clear();
    ModMain::StatoComunicazione = StatoNonConnesso;
    ModMain::FlagUscita = 0;
    Avvia();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    EXPECT_EQ(PorteAperte(), std::vector<int>{3});
}

TEST_F(EndToEnd, PressingTheSwitchChangesToGasAndTheLedsFollow) {
    MappaPorte(0);
    // Warm enough and fast enough to change over.
    Scrivi(QStringLiteral("control.txt"), "reducer=60\nrpm=2500\n", true);
    Avvia();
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

// The unit keeps silent on one write command: the request fails with the one failure box, the table
// (block or map) holds the unit's values when the box shows, not the edit, and the unit never took it.
TEST_F(EndToEnd, AWriteTheUnitDoesNotAnswerFailsAndTheTableKeepsTheUnitsValues) {
    MappaPorte(0);
    Avvia();
    ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso; }, 10000));
    using Immagine = std::vector<int32_t>;
    struct Case {
        const char* name;
        const char* silenzio;   // the unit's fault line
        int32_t pagina;
        std::function<void()> modifica;   // what the installer does on the page
        std::function<Immagine()> tabella;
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
         [] { return ModBlck::Blocchi[BloccoConfigurazione].Val; }},
        {"map write", "mutecmd=13\n", PaginaMappaFasce,
         [&] {
             mdi->frmMatrix->Selezione = SelFascia4;
             mdi->frmMatrix->CmdUp->click();
         },
         [] {
             Immagine v;
             for (const auto& riga : ModBlck::MappaCorrezione) v.insert(v.end(), riga.begin(), riga.end());
             return v;
         }},
    };
    for (const Case& c : casi) {
        SCOPED_TRACE(c.name);
        mdi->SelezioneScheda(c.pagina);
        ASSERT_TRUE(Attendi([] { return ModMain::RichiestaPendente == RicNessuna; }, 3000));
        const Immagine centralina = c.tabella();
        Scrivi(QStringLiteral("control.txt"), c.silenzio, true);
        std::vector<Immagine> alFallimento;
        prompts->shown.clear();
        prompt::setPresenter([&](const prompt::Box& box) {
            if (box.text == Lingue.Voce(9)) alFallimento.push_back(c.tabella());
            return prompts->next(box);
        });

        c.modifica();
        ASSERT_NE(ModMain::RichiestaPendente, RicNessuna) << "the page posted its write";
        ASSERT_TRUE(Attendi([&] { return !alFallimento.empty() && ModMain::RichiestaPendente == RicNessuna; }, 10000));
        EXPECT_EQ(alFallimento.front(), centralina);
        // The unit not answering loses the link: the program reads the unit again, which never took the edit.
        ASSERT_TRUE(Attendi([] { return ModMain::StatoComunicazione == StatoConnesso && ModMain::FlagCollegamentoPerso == 0; },
                            10000));
        EXPECT_EQ(c.tabella(), centralina);
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text, Lingue.Voce(9));
        prompts->shown.clear();
    }
}

}  // namespace
