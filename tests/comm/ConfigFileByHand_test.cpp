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

// What the unit held when it was saved, and the OBD map it was given since.
struct Mappe {
    QByteArray delFile, obdDelFile, obdCambiata;
};

// The unit saved to a file, which is then changed by hand (MAP_2's header behind a blank, ADAT_3 left
// out); the unit's maps changed since, so that what the file writes shows; then the file opened from the
// service page and written, and the unit read again.
Mappe ScriviFileAMano(live::LiveUnit& unit, const QString& salvato, const QString& aMano) {
    Mappe m;
    auto richiestaFinita = [] { return ModMain::RichiestaPendente == RicNessuna; };
    dialogs::setChooser([&](const dialogs::FileRequest&) { return salvato; });
    unit.mdi->frmFirmware->CmdSave_Click();
    EXPECT_TRUE(unit.waitFor(richiestaFinita, 30));
    m.delFile = unit.unitReport()["map"];
    m.obdDelFile = unit.unitReport()["obd"];
    ModificaAMano(salvato, aMano, "[MAP_2]", "[ADAT_3]");

    for (auto& riga : ModBlck::MappaCorrezione) riga.fill(7);
    ModBlck::MappaCorrezioneUndo = Mappa{};
    ModMain::RichiediComando(RicScriviMappa);
    EXPECT_TRUE(unit.waitFor(richiestaFinita, 30));
    for (auto& riga : ModBlck::MappaObd) riga.fill(9);
    ModBlck::MappaObdUndo = Mappa{};
    ModMain::RichiediComando(RicScriviMappaObd);
    EXPECT_TRUE(unit.waitFor(richiestaFinita, 30));
    m.obdCambiata = QByteArray(552, 9).toHex().toUpper();
    EXPECT_EQ(unit.unitReport()["obd"], m.obdCambiata);

    unit.prompts->shown.clear();
    dialogs::setChooser([&](const dialogs::FileRequest&) { return aMano; });
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    dialogs::setChooser(nullptr);
    EXPECT_TRUE(unit.waitFor(richiestaFinita, 60));
    // Written, the unit is read again whole.
    EXPECT_TRUE(unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 10));
    EXPECT_TRUE(unit.waitConnected());
    return m;
}

TEST(ConfigFileByHand, AHeaderBehindABlankIsWrittenAndASectionLeftOutIsNamedAndKept) {
    live::LiveUnit unit(live::Clock::Virtual);
    unit.serveFromEcusim(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    auto richiestaFinita = [] { return ModMain::RichiestaPendente == RicNessuna; };
    const QString salvato = unit.path("Kest/ConfigLPG/cliente.var"), aMano = unit.path("Kest/ConfigLPG/a-mano.var");
    const Mappe m = ScriviFileAMano(unit, salvato, aMano);
    ASSERT_FALSE(HasFailure());

    // The unit holds the file's map, the part behind the blank too, and its own OBD map where the file has none.
    EXPECT_EQ(unit.unitReport()["map"], m.delFile);
    const QByteArray obd = unit.unitReport()["obd"];
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Pezzo(obd, k), Pezzo(k == 3 ? m.obdCambiata : m.obdDelFile, k)) << "part " << k;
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
    dialogs::setChooser([&](const dialogs::FileRequest&) { return aMano; });
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    dialogs::setChooser(nullptr);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 10));
    for (int w = 0; w < 552; ++w) {
        // Wire offset w is row w mod 23, column w div 23.
        const auto byte = [w](const QByteArray& hex) { return static_cast<uint8_t>(QByteArray::fromHex(hex.mid(2 * w, 2))[0]); };
        EXPECT_EQ(ModBlck::MappaCorrezione[w % 23][w / 23], byte(m.delFile)) << w;
        EXPECT_EQ(ModBlck::MappaObd[w % 23][w / 23], w >= 330 && w < 440 ? 0x55 : byte(m.obdDelFile)) << w;
    }
    ASSERT_EQ(unit.prompts->shown.size(), 2u);
    EXPECT_EQ(unit.prompts->shown[0].text, FileNotices::Messaggio(FileNotices::Testo::MancantiCaricate)
                                               .arg(QDir::toNativeSeparators(aMano), mancante));
    EXPECT_EQ(unit.prompts->shown[1].text, Lingue.Voce(85));
}

// The box over the main window, in English and Italian, at 1024 x 768 and 1920 x 1080. Run by hand,
// under a display server as the program runs:
//   CONFIG_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/comm_tests --gtest_filter='*ConfigFileByHandShots*'
TEST(ConfigFileByHandShots, TheBoxOverTheMainWindow) {
    const QString dir = qEnvironmentVariable("CONFIG_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set CONFIG_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    live::FotografaBoxInOgniLinguaEMisura(dir, QStringLiteral("box-file-sections-missing"), QStringLiteral("a-mano.var"),
                                          [](live::LiveUnit& unit) {
                                              ScriviFileAMano(unit, unit.path("Kest/ConfigLPG/cliente.var"),
                                                              unit.path("Kest/ConfigLPG/a-mano.var"));
                                          });
}

}  // namespace
