// A configuration file whose write to the unit stops half-way, through the main window, the real
// communication process and a unit served from a process of its own: the installer is told in words
// what the unit took, the caption stops naming the file, and the unit really holds the mix.
#include "pages/service/FrmFirmware.h"
#include "support/LiveUnit.h"
#include "ui/FileDialogs.h"
#include <QFile>

namespace {

// The map bytes of chunk `k` ("[MAP_k]") of a saved file, as hex: its line without the reply header
// (five bytes) and the checksum.
QByteArray PezzoDiMappa(const QString& file, int k) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = f.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < righe.size(); ++i)
        if (righe[i].trimmed() == "[MAP_" + QByteArray::number(k) + "]") {
            const QByteArray riga = righe[i + 1].trimmed();
            return riga.mid(10, riga.size() - 12);
        }
    return {};
}

TEST(ConfigFilePartWritten, AUnitFallingSilentAfterTwoMapChunksIsSaidToHoldAMix) {
    live::LiveUnit unit(live::Clock::Virtual);
    unit.serveFromEcusim(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    auto richiestaFinita = [] { return ModMain::RichiestaPendente == RicNessuna; };

    // The unit saved to a file, then its correction map changed, so that the file and the unit differ.
    const QString file = unit.path("Kest/ConfigLPG/cliente.var");
    dialogs::setChooser([&](const dialogs::FileRequest&) { return file; });
    unit.mdi->frmFirmware->CmdSave_Click();
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    for (auto& riga : ModBlck::MappaCorrezione) riga.fill(7);
    ModBlck::MappaCorrezioneUndo = Mappa{};
    ModMain::RichiediComando(RicScriviMappa);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    const QByteArray mappaCambiata = QByteArray(552, 7).toHex().toUpper();
    ASSERT_EQ(unit.unitReport()["map"], mappaCambiata);
    unit.prompts->shown.clear();

    // The file written back; the unit falls silent at the third map chunk.
    unit.control("silent=13:3");
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    dialogs::setChooser(nullptr);
    EXPECT_TRUE(unit.mdi->windowTitle().contains(QStringLiteral("cliente.var")));
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 60));

    // One box says it in words: where it stopped, what was written and what not, the mix, the remedy.
    QString testo;
    for (const prompt::Box& b : unit.prompts->shown)
        if (b.text.contains(QStringLiteral("cliente.var"))) testo = b.text;
    ASSERT_FALSE(testo.isEmpty());
    EXPECT_TRUE(testo.contains(QStringLiteral("section [MAP_2]"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("Sections written: [BLK_2], [BLK_3], [BLK_5], [MAP_0], [MAP_1]."))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("Sections not written: [MAP_2], [MAP_3], [MAP_4], [ADAT_0]"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("a mix"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("Write the file again"))) << testo.toStdString();
    // The caption no longer names the file as loaded.
    EXPECT_TRUE(unit.mdi->LoadedFile.isEmpty());
    EXPECT_FALSE(unit.mdi->windowTitle().contains(QStringLiteral("cliente.var")));

    // The unit holds the file's first two chunks and its own changed map after them.
    const QByteArray mappa = unit.unitReport()["map"];
    ASSERT_EQ(mappa.size(), 552 * 2);
    EXPECT_EQ(mappa.left(220), PezzoDiMappa(file, 0));
    EXPECT_EQ(mappa.mid(220, 220), PezzoDiMappa(file, 1));
    EXPECT_EQ(mappa.mid(440), mappaCambiata.mid(440));
    EXPECT_NE(mappa.left(440), mappaCambiata.left(440));
}

}  // namespace
