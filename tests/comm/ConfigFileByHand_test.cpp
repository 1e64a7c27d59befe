// A configuration file changed by hand, through the main window, the real communication process and a
// unit served from a process of its own: a section whose header stands behind a blank is still written,
// a section left out leaves the unit's own values there and the box names it; loaded offline, the same.
#include "comm/ConfigFile.h"
#include "comm/FileNotices.h"
#include "pages/service/FrmFirmware.h"
#include "support/LiveUnit.h"
#include "ui/FileDialogs.h"
#include <QDir>
#include <QFile>

namespace {

// The saved file with the header `rientrata` behind a blank and the section `tolta` left out.
void ModificaAMano(const QString& da, const QString& a, const QByteArray& rientrata, const QByteArray& tolta) {
    QFile in(da), out(a);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QList<QByteArray> righe = in.readAll().split('\n');
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const QByteArray riga = righe[i].trimmed();
        if (riga == tolta) {
            ++i;   // its data line goes with it
            continue;
        }
        if (!riga.isEmpty()) out.write((riga == rientrata ? " " + riga : riga) + "\r\n");
    }
}

// Chunk `k` of a map in the unit's wire order, as hex (two digits a byte).
QByteArray Pezzo(const QByteArray& mappa, int k) {
    const int inizio[] = {0, 110, 220, 330, 440, 552};
    return mappa.mid(2 * inizio[k], 2 * (inizio[k + 1] - inizio[k]));
}

TEST(ConfigFileByHand, AHeaderBehindABlankIsWrittenAndASectionLeftOutIsNamedAndKept) {
    live::LiveUnit unit(live::Clock::Virtual);
    unit.serveFromEcusim(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    auto richiestaFinita = [] { return ModMain::RichiestaPendente == RicNessuna; };
    const QString salvato = unit.path("Kest/ConfigLPG/cliente.var"), aMano = unit.path("Kest/ConfigLPG/a-mano.var");
    dialogs::setChooser([&](const dialogs::FileRequest&) { return salvato; });
    unit.mdi->frmFirmware->CmdSave_Click();
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    const QByteArray mappaDelFile = unit.unitReport()["map"], obdDelFile = unit.unitReport()["obd"];
    ModificaAMano(salvato, aMano, "[MAP_2]", "[ADAT_3]");

    // The unit's maps changed since, so that what the file writes shows.
    for (auto& riga : ModBlck::MappaCorrezione) riga.fill(7);
    ModBlck::MappaCorrezioneUndo = Mappa{};
    ModMain::RichiediComando(RicScriviMappa);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    for (auto& riga : ModBlck::MappaObd) riga.fill(9);
    ModBlck::MappaObdUndo = Mappa{};
    ModMain::RichiediComando(RicScriviMappaObd);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    const QByteArray obdCambiata = QByteArray(552, 9).toHex().toUpper();
    ASSERT_EQ(unit.unitReport()["obd"], obdCambiata);

    unit.prompts->shown.clear();
    dialogs::setChooser([&](const dialogs::FileRequest&) { return aMano; });
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 60));
    // Written, the unit is read again whole.
    ASSERT_TRUE(unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 10));
    ASSERT_TRUE(unit.waitConnected());
    // The unit holds the file's map, the part behind the blank too, and its own OBD map where the file has none.
    EXPECT_EQ(unit.unitReport()["map"], mappaDelFile);
    const QByteArray obd = unit.unitReport()["obd"];
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Pezzo(obd, k), Pezzo(k == 3 ? obdCambiata : obdDelFile, k)) << "part " << k;
    const QString mancante = QStringLiteral("OBD map (part 4 of 5)");
    ASSERT_EQ(unit.prompts->shown.size(), 1u);
    EXPECT_EQ(unit.prompts->shown[0].text, FileNotices::Messaggio(FileNotices::Testo::MancantiScritte)
                                               .arg(QDir::toNativeSeparators(aMano), mancante));

    // Offline, the same file loads into what the program shows: the OBD part it lacks shows what it did.
    unit.mdi->frmFirmware->CmdRun_Click();
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
    for (auto* mappa : {&ModBlck::MappaCorrezione, &ModBlck::MappaObd})
        for (auto& riga : *mappa) riga.fill(0x55);
    unit.prompts->shown.clear();
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    dialogs::setChooser(nullptr);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 10));
    for (int w = 0; w < 552; ++w) {
        // Wire offset w is row w mod 23, column w div 23.
        const auto byte = [w](const QByteArray& hex) { return static_cast<uint8_t>(QByteArray::fromHex(hex.mid(2 * w, 2))[0]); };
        EXPECT_EQ(ModBlck::MappaCorrezione[w % 23][w / 23], byte(mappaDelFile)) << w;
        EXPECT_EQ(ModBlck::MappaObd[w % 23][w / 23], w >= 330 && w < 440 ? 0x55 : byte(obdDelFile)) << w;
    }
    ASSERT_EQ(unit.prompts->shown.size(), 2u);
    EXPECT_EQ(unit.prompts->shown[0].text, FileNotices::Messaggio(FileNotices::Testo::MancantiCaricate)
                                               .arg(QDir::toNativeSeparators(aMano), mancante));
    EXPECT_EQ(unit.prompts->shown[1].text, Lingue.Voce(85));
}

}  // namespace
