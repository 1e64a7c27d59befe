// The communication process killed in the middle of a write that changes the unit in several exchanges,
// with the unit served from a process of its own so that it outlives it, as a real one on its cable: a
// configuration file written from the service page, and an injector brought back on gas through its
// intermediate states. The program sends the exchange PrjCom died in again through the process started
// in its place, and the unit ends up holding the whole result, judged from the unit itself.
#include "comm/FileNotices.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/service/FrmFirmware.h"
#include "support/LiveUnit.h"
#include "ui/FileDialogs.h"
#include <QComboBox>

namespace {

using live::LiveUnit;

class KilledMidWrite : public ::testing::Test {
protected:
    void SetUp() override {
        unit.serveFromEcusim(0, {QStringLiteral("fuel=gas")});
        unit.start();
        ASSERT_TRUE(unit.waitConnected());
        ASSERT_TRUE(Finito());
    }
    void TearDown() override { ModPipe::OsservatoreRichieste = nullptr; }

    static bool Finito() { return ModMain::RichiestaPendente == RicNessuna; }
    // The request over, and the reconnection after it too, with the unit polled since request `da` (what the
    // reconnection leaves to say is said at its first poll).
    bool RiletteDopo(size_t da) const {
        return Finito() && ModMain::StatoComunicazione == StatoConnesso && ModMain::FlagCollegamentoPerso == 0 &&
               unit.unitFrames(EcuLeggiBlocco1, da) > 0;
    }
    std::string MappaDellUnita() const { return unit.unitReport()["map"].toStdString(); }

    // Kills PrjCom as the `volta`-th frame carrying the unit command `comando` goes out from now on.
    void UccidiAl(uint8_t comando, int volta) {
        ModPipe::OsservatoreRichieste = [this, comando, volta, viste = 0](const ByteString& frame) mutable {
            unit.requests.push_back(frame);
            if (frame.size() > 11 && static_cast<uint8_t>(frame[2]) == LineaTrama &&
                static_cast<uint8_t>(frame[11]) == comando && ++viste == volta) {
                ucciso = true;
                LiveUnit::killPrjCom();
            }
        };
    }

    // The boxes that said the communication program stopped; every box shown, for the failure messages.
    int Fermato() const {
        int n = 0;
        for (const prompt::Box& b : unit.prompts->shown)
            n += b.text.contains(QStringLiteral("communication program stopped")) ? 1 : 0;
        return n;
    }
    std::string Boxes() const {
        std::string testi;
        for (const prompt::Box& b : unit.prompts->shown) testi += b.text.toStdString() + "\n";
        return testi;
    }

    LiveUnit unit{live::Clock::Virtual};
    bool ucciso = false;
};

TEST_F(KilledMidWrite, AConfigurationFileIsWrittenWholeAndStoredThroughTheRestartedProcess) {
    struct Caso {
        const char* nome;
        uint8_t comando;
        int volta;
    };
    const Caso casi[] = {
        {"the third map chunk", EcuScriviMappa, 3},
        {"the store", EcuMemorizza, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The unit saved to a file, then its map changed and stored, so that the two differ even after
        // the unit has been switched off and on again.
        const QString file = unit.path("Kest/ConfigLPG/cliente.var");
        dialogs::setChooser([&](const dialogs::FileRequest&) { return file; });
        unit.mdi->frmFirmware->CmdSave_Click();
        ASSERT_TRUE(unit.waitFor(Finito, 30));
        const std::string mappaDelFile = MappaDellUnita();
        for (auto& riga : ModBlck::MappaCorrezione) riga.fill(static_cast<uint8_t>(c.volta + 6));
        ModBlck::MappaCorrezioneUndo = Mappa{};
        ModMain::RichiediComando(RicScriviMappa);
        ASSERT_TRUE(unit.waitFor(Finito, 30));
        ByteString produzione;   // block 5 written as it is: the store that comes with it keeps the map
        ModBlck::CodificaMessaggio(produzione, ModBlck::Blocchi[BloccoProduzione]);
        ModBlck::TramaBlocco5 = ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco5, produzione);
        ModMain::RichiediComando(RicScriviBlocco5);
        ASSERT_TRUE(unit.waitFor(Finito, 30));
        ASSERT_NE(MappaDellUnita(), mappaDelFile);

        unit.prompts->shown.clear();
        ucciso = false;
        UccidiAl(c.comando, c.volta);
        const size_t da = unit.requests.size();
        unit.mdi->frmFirmware->CmdApriTutto_Click();
        dialogs::setChooser(nullptr);
        ASSERT_TRUE(unit.waitFor([&] { return RiletteDopo(da); }, 60));
        ModPipe::OsservatoreRichieste = nullptr;
        ASSERT_TRUE(ucciso);

        // One notice, shown once: that PrjCom stopped, with what became of the file (never the stop alone first).
        ASSERT_EQ(unit.prompts->shown.size(), 1u) << Boxes();
        EXPECT_EQ(unit.prompts->shown[0].key, ModPipe::ChiaveAvvisoRiavvio()) << Boxes();
        EXPECT_TRUE(unit.prompts->shown.back().text.contains(
            FileNotices::Messaggio(FileNotices::Testo::ScrittoComunque).arg(QDir::toNativeSeparators(file))))
            << Boxes();
        EXPECT_TRUE(unit.mdi->LoadedFile.contains(QStringLiteral("cliente.var")));
        // The unit holds the file's map, also once it has been switched off and on again: it was stored.
        EXPECT_EQ(MappaDellUnita(), mappaDelFile);
        unit.control("restart=1");
        EXPECT_EQ(MappaDellUnita(), mappaDelFile) << "after the unit was switched off and on again";
        ASSERT_TRUE(unit.waitConnected());
        ASSERT_TRUE(unit.waitFor(Finito, 30));
    }
}

TEST_F(KilledMidWrite, AnInjectorSwitchedBackOnGoesThroughItsStatesThroughTheRestartedProcess) {
    FrmInjSet* pagina = unit.mdi->frmInjSet;
    unit.mdi->SelezioneScheda(PaginaIniettori);
    ASSERT_TRUE(unit.waitFor(Finito, 10));
    QComboBox* modi = pagina->CmbSelect[2];
    auto scegli = [&](int voce) {
        modi->setCurrentIndex(voce);
        emit modi->activated(voce);
        return unit.waitFor(Finito, 30);
    };
    constexpr int Spento = 2, ABenzina = 0;   // the list's items: petrol, gas, off
    auto stato = [&] { return unit.unitReport()["b3"].split(',').value(16 - 2).toInt(); };

    ASSERT_TRUE(scegli(Spento));
    ASSERT_EQ(stato(), 0);
    unit.prompts->shown.clear();
    // Off to petrol writes state 1, then state 2, then waits for the unit to take the injector to 3:
    // PrjCom dies as state 2 goes out.
    UccidiAl(EcuScriviBlocco3, 2);
    const size_t da = unit.requests.size();
    ASSERT_TRUE(scegli(ABenzina));
    ASSERT_TRUE(ucciso);

    // One notice, once the unit has been read again: that PrjCom stopped during the change, and that the page
    // shows what the unit holds.
    ASSERT_TRUE(unit.waitFor([&] { return RiletteDopo(da) && !unit.prompts->shown.empty(); }, 60));
    ModPipe::OsservatoreRichieste = nullptr;
    EXPECT_EQ(Fermato(), 1) << Boxes();
    EXPECT_EQ(unit.prompts->shown.size(), 1u) << Boxes();
    EXPECT_EQ(stato(), 3) << "the injector runs again, on petrol";
}

}  // namespace
