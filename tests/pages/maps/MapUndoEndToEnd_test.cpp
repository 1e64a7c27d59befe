// Undo on the map page against the real program, its communication process and simulated units served
// by ecusim, each judged from the unit's own map: Undo and its redo swap the unit's map with the one the
// installer's last edit replaced, in band and in free mode; whatever else replaces the maps (a file
// opened, the map reset, another unit on the cable, a connection after unconnected work) leaves Undo off,
// and a click on it writes nothing. The parameter page's writes send what it changed, also a byte set
// back to what it was. With PAGE_SHOTS_DIR set, pictures of the map page with Undo on and off, run by
// hand under a display server as the program runs:
//   PAGE_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*MapUndoShots*'
#include "comm/FrmSchermate.h"
#include "comm/PortPanel.h"
#include "comm/FrmRicercaPorta.h"
#include "pages/injectors/FrmParam.h"
#include "pages/logger/LoggerFixture.h"
#include "pages/maps/FrmMatrix.h"
#include "support/LiveUnit.h"
#include "support/Screens.h"
#include "ui/FileDialogs.h"
#include "ui/FlexGrid.h"
#include "ui/TwoRowTabStrip.h"
#include "ui/WrapButton.h"
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace {

using loggertest::Clicca;   // real mouse presses and releases, where a person clicks

constexpr uint8_t ScriviPezzoMappa = 0x13;   // the unit's command that writes a map chunk

// A map as the unit's report gives it: hex of its 552 bytes, column after column.
QByteArray Esadecimale(const Mappa& m) {
    QByteArray b;
    for (int c = 0; c < 24; ++c)
        for (int r = 0; r < 23; ++r) b += char(m[size_t(r)][size_t(c)]);
    return b.toHex().toUpper();
}

class MapUndo : public ::testing::Test {
protected:
    FrmMatrix* mappa() const { return unit.mdi->frmMatrix; }
    QByteArray MappaCentralina(size_t quale) const { return unit.unitReport(quale).at("map"); }
    QByteArray MappaCentralina() const { return unit.unitReport().at("map"); }

    bool Libero() { return unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 30); }
    void Scheda(int scheda) {
        TwoRowTabStrip* schede = unit.mdi->frmSchermate->SSTab1;
        Clicca(schede, Qt::LeftButton, schede->tabRect(scheda).center());
    }
    // The installer selects a cell of the grid (in band mode: its band) and presses the up button.
    void Passo(int riga, int colonna) {
        FlexGrid* g = mappa()->GrdInj;
        Clicca(g, Qt::LeftButton, g->cellRect(riga, colonna).center());
        Clicca(mappa()->CmdUp);
        ASSERT_TRUE(Libero());
    }
    void Undo() {
        Clicca(mappa()->CmdUndo);
        ASSERT_TRUE(Libero());
    }
    // Opens a configuration file from the service page, as the installer does.
    void Apri(const QString& file) {
        Scheda(8);
        dialogs::setChooser([file](const dialogs::FileRequest&) { return file; });
        Clicca(unit.mdi->frmFirmware->CmdApriTutto);
        dialogs::setChooser(nullptr);
        ASSERT_TRUE(Libero());
    }
    // A copy of an installed default file under the installer's folder, as a file saved on another car.
    QString FileDiUnAltraAuto(const char* predefinito) const {
        const QString file = unit.path("Kest/ConfigLPG/altra-auto.var");
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(unit.path(predefinito), file));
        return file;
    }

    live::LiveUnit unit{live::Clock::Virtual};
};

// ---------------------------------------------------------------- the installer's own edit

TEST_F(MapUndo, UndoTakesTheEditBackAndASecondUndoRedoesItInBandAndFreeMode) {
    const struct {
        const char* nome;
        bool libera;
        int riga, colonna;   // the grid cell clicked before the step
    } casi[] = {{"band mode, band 3", false, 17, 5}, {"free mode, one cell", true, 3, 3}};
    unit.serveFromEcusim(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    Scheda(PaginaMappaFasce);
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaMappaFasce);
    EXPECT_FALSE(mappa()->CmdUndo->isEnabled()) << "nothing to undo before the first edit";
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.libera) {
            Clicca(mappa()->ChkFreeT);
            ASSERT_EQ(ModMain::PaginaAttiva, PaginaMappaLibera);
        }
        const QByteArray prima = MappaCentralina();
        ASSERT_NO_FATAL_FAILURE(Passo(c.riga, c.colonna));
        const QByteArray modificata = MappaCentralina();
        ASSERT_NE(modificata, prima);
        ASSERT_TRUE(mappa()->CmdUndo->isEnabled());
        ASSERT_NO_FATAL_FAILURE(Undo());
        EXPECT_EQ(MappaCentralina(), prima);
        EXPECT_TRUE(mappa()->CmdUndo->isEnabled());
        ASSERT_NO_FATAL_FAILURE(Undo());
        EXPECT_EQ(MappaCentralina(), modificata);
    }
    EXPECT_TRUE(unit.prompts->shown.empty());
}

// ---------------------------------------------------------------- maps replaced by anything else

class MapUndoDopo;
struct Sostituzione {
    const char* nome;
    // Everything up to the installer's last edit (Undo then enabled on the map page).
    std::function<void(MapUndoDopo&)> modifica;
    // What replaces the maps afterwards; the program is connected to a unit at its end.
    std::function<void(MapUndoDopo&)> sostituisci;
    // What else the case judges at its end, of the units that were there before (none: nothing).
    std::function<void(MapUndoDopo&)> verifica;
};
void PrintTo(const Sostituzione& s, std::ostream* os) { *os << s.nome; }

class MapUndoDopo : public MapUndo, public ::testing::WithParamInterface<Sostituzione> {
public:
    // Access for the cases' steps.
    using MapUndo::Apri;
    using MapUndo::FileDiUnAltraAuto;
    using MapUndo::Libero;
    using MapUndo::MappaCentralina;
    using MapUndo::Passo;
    using MapUndo::Scheda;
    using MapUndo::mappa;
    using MapUndo::unit;
    QByteArray dopoIlPasso;   // the map of the unit edited, right after the edit
};

TEST_P(MapUndoDopo, UndoStaysOffAndAClickWritesNothingOverTheMapNowHeld) {
    const Sostituzione& caso = GetParam();
    ASSERT_NO_FATAL_FAILURE(caso.modifica(*this));
    ASSERT_EQ(ModMain::RichiestaPendente, RicNessuna);
    Scheda(PaginaMappaFasce);
    ASSERT_TRUE(mappa()->CmdUndo->isEnabled());
    // What a wrong Undo would write: the map from before the last edit.
    const QByteArray primaDellaModifica = Esadecimale(ModBlck::MappaCorrezioneUndo);

    ASSERT_NO_FATAL_FAILURE(caso.sostituisci(*this));
    ASSERT_TRUE(unit.waitConnected());
    ASSERT_TRUE(Libero());
    const QByteArray sostituita = MappaCentralina();
    ASSERT_NE(sostituita, primaDellaModifica) << "the case must replace the map with another one";

    Scheda(PaginaMappaFasce);
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaMappaFasce);
    EXPECT_FALSE(mappa()->CmdUndo->isEnabled());
    const size_t da = unit.requests.size();
    Clicca(mappa()->CmdUndo);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    unit.waitFor([] { return false; }, 0.5);
    EXPECT_EQ(unit.unitFrames(ScriviPezzoMappa, da), 0u);
    EXPECT_EQ(MappaCentralina(), sostituita);

    // The next edit is this unit's own again: Undo gives back the map it replaced.
    ASSERT_NO_FATAL_FAILURE(Passo(5, 5));
    EXPECT_NE(MappaCentralina(), sostituita);
    ASSERT_NO_FATAL_FAILURE(Undo());
    EXPECT_EQ(MappaCentralina(), sostituita);
    if (caso.verifica) caso.verifica(*this);
}

// Connected to one simulated unit, one band-1 step on the map page.
void PassoSuUnaCentralina(MapUndoDopo& t) {
    t.unit.serveFromEcusim(0);
    t.unit.start();
    ASSERT_TRUE(t.unit.waitConnected());
    t.Scheda(PaginaMappaFasce);
    ASSERT_NO_FATAL_FAILURE(t.Passo(5, 5));
}

const Sostituzione Sostituzioni[] = {
    {"AFileOpenedOnTheServicePage", PassoSuUnaCentralina,
     [](MapUndoDopo& t) {
         // Written into the unit, which is then read again: its map is the file's.
         ASSERT_NO_FATAL_FAILURE(t.Apri(t.FileDiUnAltraAuto("lng/selvo.xar")));
         ASSERT_TRUE(t.unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 30));
     },
     {}},
    {"TheMapReset", PassoSuUnaCentralina,
     [](MapUndoDopo& t) {
         t.unit.prompts->answers = {prompt::Answer::Yes};
         Clicca(t.mappa()->CmdResMap);
         ASSERT_TRUE(t.Libero());
         // The page in view follows at once, before the unit is read again.
         ASSERT_EQ(ModMain::FlagCollegamentoPerso, 1);
         EXPECT_FALSE(t.mappa()->CmdUndo->isEnabled());
         ASSERT_TRUE(t.unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 30));
     },
     {}},
    {"AnotherUnitOnTheCable",
     [](MapUndoDopo& t) {
         // Unit 777:5:10:12 connected, and another car's unit with a map of its own waiting.
         t.unit.serveFromEcusim(0, {QStringLiteral("production=777:5:10:12")});
         const QString stato = t.unit.path("altra-centralina.ini");
         QFile f(stato);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("MAP=" + QByteArray(552, 0x05).toHex().toUpper() + "\r\n");
         f.close();
         t.unit.serveFromEcusim(0, {QStringLiteral("state=") + stato});
         t.unit.plugIn(0);
         t.unit.start();
         ASSERT_TRUE(t.unit.waitConnected());
         ASSERT_EQ(ModBlck::Blocchi[BloccoProduzione].Val[0], 777);
         t.Scheda(PaginaMappaFasce);
         ASSERT_NO_FATAL_FAILURE(t.Passo(17, 5));   // band 3
         t.dopoIlPasso = t.MappaCentralina(0);
     },
     [](MapUndoDopo& t) {
         // Unplugged (it answers no more), and unit 1234:42:3:9 connected in its place; the map page
         // stays in view.
         t.unit.control("mute=1");
         t.unit.plugIn(1);
         ASSERT_TRUE(t.unit.waitFor(
             [] { return ModMain::StatoComunicazione == StatoConnesso && ModBlck::Blocchi[BloccoProduzione].Val[0] == 1234; },
             60));
         EXPECT_EQ(ModMain::PaginaAttiva, PaginaMappaFasce);
         EXPECT_FALSE(t.mappa()->CmdUndo->isEnabled()) << "off as soon as the page shows the other unit's map";
     },
     [](MapUndoDopo& t) { EXPECT_EQ(t.MappaCentralina(0), t.dopoIlPasso) << "the first car's unit keeps its edit"; }},
    {"AnEditWhileUnconnectedThenConnected",
     [](MapUndoDopo& t) {
         // The unit not on the cable yet: the installer stops the search and works on the default file.
         t.unit.serveFromEcusim(0);
         t.unit.plugIn(0, 99);
         t.unit.start();
         auto ferma = t.unit.every(20, [&t] {
             if (t.unit.mdi->frmRicercaPorta->isVisible()) Clicca(t.unit.mdi->frmRicercaPorta->CmdStop);
         });
         ASSERT_TRUE(t.unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 30));
         ferma.reset();
         ASSERT_TRUE(t.Libero());
         t.Scheda(PaginaMappaFasce);
         ASSERT_NO_FATAL_FAILURE(t.Passo(5, 5));
         ASSERT_TRUE(t.mappa()->CmdUndo->isEnabled());
         // A file opened meanwhile replaces the maps too: Undo goes off until the next edit.
         ASSERT_NO_FATAL_FAILURE(t.Apri(t.FileDiUnAltraAuto("lng/selvocng.xar")));
         t.Scheda(PaginaMappaFasce);
         EXPECT_FALSE(t.mappa()->CmdUndo->isEnabled());
         EXPECT_EQ(Esadecimale(ModBlck::MappaCorrezioneUndo), Esadecimale(ModBlck::MappaCorrezione));
         ASSERT_NO_FATAL_FAILURE(t.Passo(5, 5));
     },
     [](MapUndoDopo& t) {
         // The cable plugged in, and a search from the service page's port panel.
         t.unit.plugIn(0, 0);
         t.Scheda(8);
         Clicca(t.unit.mdi->frmFirmware->FrmCom->CmdSearchCom);
         ASSERT_TRUE(t.unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 30));
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Mappe, MapUndoDopo, ::testing::ValuesIn(Sostituzioni),
                         [](const ::testing::TestParamInfo<Sostituzione>& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- the parameter page

// Its writes carry the parameter bytes alone, compared with what the unit holds: a choice set back
// to what it was reaches the unit too.
TEST_F(MapUndo, TheParameterPageWritesWhatItChangedAlsoBackToTheOldValue) {
    unit.serveFromEcusim(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    Scheda(PaginaParametri);
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaParametri);
    FrmParam* parametri = unit.mdi->frmParam;
    auto strategiaAlta = [this] { return QByteArray::fromHex(unit.unitReport().at("params")).at(10) & 0x0F; };
    ASSERT_EQ(strategiaAlta(), 0);
    ASSERT_TRUE(parametri->optionHigh[0]->isChecked());

    const size_t da = unit.requests.size();
    Clicca(parametri->optionHigh[1]);
    ASSERT_TRUE(Libero());
    EXPECT_EQ(strategiaAlta(), 1);
    EXPECT_EQ(unit.unitFrames(ScriviPezzoMappa, da), 0u) << "the map is the unit's own: no chunk to send";

    Clicca(parametri->optionHigh[0]);
    ASSERT_TRUE(Libero());
    EXPECT_EQ(strategiaAlta(), 0);
    EXPECT_TRUE(parametri->optionHigh[0]->isChecked());
    EXPECT_TRUE(unit.prompts->shown.empty());
}

// ---------------------------------------------------------------- pictures

// The map page after an edit (Undo on) and after the map reset (Undo off), in English and Italian, at
// both screen sizes.
TEST(MapUndoShots, TheMapPageWithUndoOnAndOff) {
    const QString dir = qEnvironmentVariable("PAGE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set PAGE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const schermi::Schermo& schermo : schermi::Schermi) {
            live::LiveUnit unit(live::Clock::Virtual);
            ASSERT_NO_FATAL_FAILURE(live::ConnectedInLanguage(unit, lingua, schermo.client));
            auto libero = [&unit] { return unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 30); };
            auto foto = [&](const char* stato) {
                unit.waitFor([] { return false; }, 0.3);   // a few display ticks: the cursor in place
                ASSERT_TRUE(unit.mdi->grab().save(QStringLiteral("%1/map-undo-%2-%3-%4.png")
                                                      .arg(dir, QLatin1String(stato), lingua ? "it" : "en",
                                                           QLatin1String(schermo.nome))));
            };
            TwoRowTabStrip* schede = unit.mdi->frmSchermate->SSTab1;
            Clicca(schede, Qt::LeftButton, schede->tabRect(PaginaMappaFasce).center());
            FrmMatrix* m = unit.mdi->frmMatrix;
            Clicca(m->CmdUp);
            ASSERT_TRUE(libero());
            ASSERT_TRUE(m->CmdUndo->isEnabled());
            foto("on");
            unit.prompts->answers = {prompt::Answer::Yes};
            Clicca(m->CmdResMap);
            ASSERT_TRUE(libero());
            ASSERT_TRUE(unit.waitConnected());
            ASSERT_FALSE(m->CmdUndo->isEnabled());
            foto("off");
        }
    }
}

}  // namespace
