// A configuration file whose write to the unit stops half-way, through the main window, the real
// communication process and a unit served from a process of its own: the installer is told in words
// what the unit took, the caption stops naming the file, and the unit really holds the mix.
#include "pages/service/FrmFirmware.h"
#include "support/BoxShots.h"
#include "support/LiveUnit.h"
#include "ui/FileDialogs.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>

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

// The map the test writes to the unit before the file, as the unit reports it.
QByteArray MappaCambiata() { return QByteArray(552, 7).toHex().toUpper(); }

// The unit saved to `file`, then its correction map changed so that the two differ; then the file
// opened from the service page (`aperto` runs once it is asked for), and the unit falls silent at its
// third map chunk, until the program looks for it again.
void ScriviConUnitaMuta(live::LiveUnit& unit, const QString& file, const std::function<void()>& aperto = {}) {
    auto richiestaFinita = [] { return ModMain::RichiestaPendente == RicNessuna; };
    dialogs::setChooser([&](const dialogs::FileRequest&) { return file; });
    unit.mdi->frmFirmware->CmdSave_Click();
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    for (auto& riga : ModBlck::MappaCorrezione) riga.fill(7);
    ModBlck::MappaCorrezioneUndo = Mappa{};
    ModMain::RichiediComando(RicScriviMappa);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    ASSERT_EQ(unit.unitReport()["map"], MappaCambiata());
    unit.control("silent=13:3");
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    dialogs::setChooser(nullptr);
    if (aperto) aperto();
    // The program looks for the unit again to read what it holds (the search runs inside the program's tick,
    // where only a timer sees it); the unit answers again.
    bool ripresa = false;
    const auto guarda = unit.every(5, [&] {
        if (ModMain::RicercaInCorso && !ripresa) {
            ripresa = true;
            unit.control("silent=off");
        }
    });
    // The unit is read again, then what it holds of the file is said.
    ASSERT_TRUE(unit.waitFor([&] {
        const auto& shown = unit.prompts->shown;
        return richiestaFinita() && ModMain::StatoComunicazione == StatoConnesso &&
               std::any_of(shown.begin(), shown.end(), [](const prompt::Box& b) { return b.text.contains(QStringLiteral("cliente.var")); });
    }, 60));
}

TEST(ConfigFilePartWritten, AUnitFallingSilentAfterTwoMapChunksIsSaidToHoldAMix) {
    live::LiveUnit unit(live::Clock::Virtual);
    unit.serveFromEcusim(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    const QString file = unit.path("Kest/ConfigLPG/cliente.var");
    ScriviConUnitaMuta(unit, file, [&] {
        EXPECT_TRUE(unit.mdi->windowTitle().contains(QStringLiteral("cliente.var")));
        unit.prompts->shown.clear();
    });

    // One question says it in words, from the unit read again: what it holds of the file and what not, the mix,
    // and whether to write the file again.
    QString testo;
    for (const prompt::Box& b : unit.prompts->shown)
        if (b.text.contains(QStringLiteral("cliente.var"))) {
            testo = b.text;
            EXPECT_EQ(b.buttons, prompt::Buttons::YesNo);
        }
    ASSERT_FALSE(testo.isEmpty());
    EXPECT_TRUE(testo.contains(QStringLiteral("The link to the control unit was cut"))) << testo.toStdString();
    // The sections go by the names of the pages that show them, as the update's "Not restored:" does. The file was
    // saved from this unit, whose map alone was changed since: it holds every other section of the file. The
    // correction map was cut between its chunks: not among what it holds.
    EXPECT_TRUE(testo.contains(QStringLiteral("Sections written: Operating options, Configuration, Map parameters, OBD "
                                              "map, Changeover delays, Gas temperature compensation, Reducer "
                                              "temperature compensation, Gas pressure compensation, Lambda emulation.")))
        << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("Sections not written: Correction map."))) << testo.toStdString();
    EXPECT_FALSE(testo.contains(QLatin1Char('['))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("a mix"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("Write \"") + QDir::toNativeSeparators(file) + QStringLiteral("\" to it again now?")))
        << testo.toStdString();
    // The caption no longer names the file as loaded.
    EXPECT_TRUE(unit.mdi->LoadedFile.isEmpty());
    EXPECT_FALSE(unit.mdi->windowTitle().contains(QStringLiteral("cliente.var")));

    // The unit holds the file's first two chunks and its own changed map after them.
    const QByteArray mappa = unit.unitReport()["map"];
    ASSERT_EQ(mappa.size(), 552 * 2);
    EXPECT_EQ(mappa.left(220), PezzoDiMappa(file, 0));
    EXPECT_EQ(mappa.mid(220, 220), PezzoDiMappa(file, 1));
    EXPECT_EQ(mappa.mid(440), MappaCambiata().mid(440));
    EXPECT_NE(mappa.left(440), MappaCambiata().left(440));
}

// The box over the main window, in English and Italian, at 1024 x 768 and 1920 x 1080. Run by hand,
// under a display server as the program runs:
//   CONFIG_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/comm_tests --gtest_filter='*ConfigFilePartWrittenShots*'
TEST(ConfigFilePartWrittenShots, TheBoxOverTheMainWindow) {
    const QString dir = qEnvironmentVariable("CONFIG_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set CONFIG_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    // The link's own time-out box is closed (Cancel), the saving one too; the one about the write is taken.
    live::FotografaBoxInOgniLinguaEMisura(dir, QStringLiteral("box-file-part-written"), QStringLiteral("cliente.var"),
                                          [](live::LiveUnit& unit) {
                                              ScriviConUnitaMuta(unit, unit.path("Kest/ConfigLPG/cliente.var"));
                                          });
}

}  // namespace
