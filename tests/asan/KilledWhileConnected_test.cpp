// The communication process killed while the program works with the unit (served by ecusim, so that it
// outlives PrjCom): the reconnection gives one reason, the true one, and a change the dead process cut is
// named in the notice that says the process stopped.
#include "comm/FrmRicercaPorta.h"
#include "comm/StatusTexts.h"
#include "startup/WriteNotices.h"
#include "support/LiveUnit.h"
#include <QLabel>

namespace {

using live::LiveUnit;

bool Fermo() {
    return ModMain::RichiestaPendente == RicNessuna && ModMain::StatoComunicazione == StatoConnesso &&
           ModMain::FlagCollegamentoPerso == 0;
}

class KilledWhileConnected : public ::testing::Test {
protected:
    void SetUp() override {
        unit.serveFromEcusim(0);
        unit.start();
        ASSERT_TRUE(unit.waitConnected());
        ASSERT_TRUE(unit.waitFor(Fermo, 30));
        unit.prompts->shown.clear();
    }
    void TearDown() override { ModPipe::OsservatoreRichieste = nullptr; }

    // Kills PrjCom as the `volta`-th frame carrying the unit command `comando` goes out from now on.
    void UccidiAl(uint8_t comando, int volta) {
        ModPipe::OsservatoreRichieste = [this, comando, volta, viste = 0](const ByteString& f) mutable {
            if (f.size() > 11 && uint8_t(f[2]) == LineaTrama && uint8_t(f[11]) == comando && ++viste == volta) {
                ucciso = true;
                LiveUnit::killPrjCom();
            }
        };
    }
    std::string Boxes() const {
        std::string testi;
        for (const prompt::Box& b : unit.prompts->shown) testi += "[" + b.text.toStdString() + "]\n";
        return testi;
    }

    LiveUnit unit{live::Clock::Virtual};
    bool ucciso = false;
};

// PrjCom dies as a map write goes out. The rest of the write reaches only the process started in its place,
// which holds no port yet and so answers nothing for the unit: the search that follows gives the one true
// reason, that the process stopped, not also a unit that stopped answering; and the one notice that says
// it stopped names the change not stored.
TEST_F(KilledWhileConnected, AChangeCutIsNamedInTheNoticeAndTheSearchGivesOneReason) {
    const QString mappa = unit.unitReport()["map"];
    QStringList note;
    const auto guarda = unit.every(5, [&] {
        const QString n = unit.mdi->frmRicercaPorta->LblNote->text();
        if (unit.mdi->frmRicercaPorta->isVisible() && !note.contains(n)) note << n;
    });
    for (auto& riga : ModBlck::MappaCorrezione) riga.fill(9);
    ModBlck::MappaCorrezioneUndo = Mappa{};
    UccidiAl(EcuScriviMappa, 1);
    ModMain::RichiediComando(RicScriviMappa);
    ASSERT_TRUE(unit.waitFor([this] { return ucciso; }, 30));
    ASSERT_TRUE(unit.waitFor(Fermo, 60));
    ModPipe::OsservatoreRichieste = nullptr;

    const QString processo = StatusTexts::Messaggio(StatusTexts::Testo::ProcessoRiavviato).section(QLatin1Char('%'), 0, 0);
    const QString muta = StatusTexts::Messaggio(StatusTexts::Testo::UnitaMuta).section(QLatin1Char('%'), 0, 0);
    ASSERT_FALSE(note.isEmpty());
    for (const QString& n : note) {
        EXPECT_TRUE(n.contains(processo)) << n.toStdString();
        EXPECT_FALSE(n.contains(muta)) << n.toStdString();
    }

    ASSERT_FALSE(unit.prompts->shown.empty());
    for (const prompt::Box& b : unit.prompts->shown) EXPECT_EQ(b.key, ModPipe::ChiaveAvvisoRiavvio()) << Boxes();
    const QString ultimo = unit.prompts->shown.back().text;
    EXPECT_TRUE(ultimo.startsWith(ModPipe::TestoRiavvio())) << ultimo.toStdString();
    EXPECT_TRUE(ultimo.contains(WriteNotices::Message(WriteNotices::Text::MapNotStored))) << ultimo.toStdString();
    EXPECT_EQ(unit.unitReport()["map"], mappa) << "the unit did not get the map";
}

}  // namespace
