// The map reset against the real communication process and a unit served from a process of its own:
// its question names everything the fuel's default file replaces in the unit, and the unit then holds
// the file's maps, band settings, operating options and gas correction, and its own configuration.
#include "comm/FrmSchermate.h"
#include "pages/maps/FrmMatrix.h"
#include "support/Clicks.h"
#include "support/LiveUnit.h"
#include "ui/TwoRowTabStrip.h"
#include "ui/WrapButton.h"
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using fake::Clic;

// The data bytes of the sections `headers` of a configuration file, joined, as hex: each line without
// its reply header (five bytes) and its checksum.
QByteArray DatiSezioni(const QString& file, const QList<QByteArray>& headers) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = f.readAll().split('\n');
    QByteArray dati;
    for (const QByteArray& header : headers)
        for (qsizetype i = 0; i + 1 < righe.size(); ++i)
            if (righe[i].trimmed() == header) {
                const QByteArray riga = righe[i + 1].trimmed();
                dati += riga.mid(10, riga.size() - 12);
                break;
            }
    return dati;
}

QList<int> Valori(const QByteArray& campo) {
    QList<int> v;
    for (const QByteArray& x : campo.split(',')) v << x.toInt();
    return v;
}

TEST(MapResetEndToEnd, TheQuestionNamesWhatTheDefaultFileReplacesAndTheUnitThenHoldsJustThat) {
    live::LiveUnit unit(live::Clock::Virtual);
    unit.serveFromEcusim(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    auto richiestaFinita = [] { return ModMain::RichiestaPendente == RicNessuna; };

    // The installer switched lambda emulation on, a calibration left a gas correction, and the map was
    // edited (its band settings and petrol-contribution parameters moved with it).
    ModBlck::ModificheBlocco2 = {{1, 2, 0x10}, {1280, 6, 0}};
    ModMain::RichiediComando(RicScriviBlocco2);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    for (auto& riga : ModBlck::MappaCorrezione) riga.fill(7);
    ModBlck::MappaCorrezioneUndo = Mappa{};
    for (size_t i = 0; i < 16; ++i) ModBlck::ParametriMappa[i] = static_cast<uint8_t>(40 + i);
    ModBlck::ParametriMappaUndo = ParametriMappaT{};
    ModMain::RichiediComando(RicScriviMappa);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    auto prima = unit.unitReport();
    const QList<int> b2Prima = Valori(prima["b2"]);
    ASSERT_GE(b2Prima.size(), 7);
    ASSERT_TRUE(b2Prima[2] & 0x10) << "emulation on before the reset";
    ASSERT_NE(b2Prima[6], 0);
    ASSERT_EQ(prima["map"], QByteArray(552, 7).toHex().toUpper());

    // The installer presses the reset on the map page and reads the question.
    TwoRowTabStrip* tab = unit.mdi->frmSchermate->SSTab1;
    Clic(tab, tab->tabRect(PaginaMappaFasce).center());
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaMappaFasce);
    ASSERT_TRUE(unit.waitFor(richiestaFinita, 30));
    unit.prompts->shown.clear();
    unit.prompts->answers = {prompt::Answer::Yes};
    Clic(unit.mdi->frmMatrix->CmdResMap);
    ASSERT_GE(unit.prompts->shown.size(), 1u);
    const prompt::Box domanda = unit.prompts->shown[0];
    EXPECT_EQ(domanda.buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(domanda.predefinita, prompt::Answer::No);
    for (const char* nomina : {"default LPG configuration", "the correction map and the OBD correction map",
                               "band and column settings", "lambda emulation", "adaptivity", "diagnosis",
                               "the global gas correction", "petrol-contribution parameters",
                               "rest of the configuration are kept"})
        EXPECT_TRUE(domanda.text.contains(QLatin1String(nomina))) << nomina << " in: " << domanda.text.toStdString();

    ASSERT_TRUE(unit.waitFor([&] { return richiestaFinita() && ModMain::FlagCollegamentoPerso == 0; }, 60));
    ASSERT_TRUE(unit.waitConnected());

    // The unit holds what the question named, from the default file: both maps, the band bytes, the
    // operating options (emulation off again) and the gas correction; and kept what it said it keeps.
    const QString file = unit.path("lng/selvo.xar");
    auto dopo = unit.unitReport();
    const QList<int> b2Dopo = Valori(dopo["b2"]);
    ASSERT_GE(b2Dopo.size(), 7);
    const QByteArray blocco2 = DatiSezioni(file, {"[BLK_2]"});
    EXPECT_EQ(b2Dopo[2], blocco2.mid(4, 2).toInt(nullptr, 16)) << "the file's operating options";
    EXPECT_FALSE(b2Dopo[2] & 0x10) << "emulation off";
    EXPECT_EQ(b2Dopo[6], 0);
    EXPECT_EQ(dopo["map"], DatiSezioni(file, {"[MAP_0]", "[MAP_1]", "[MAP_2]", "[MAP_3]", "[MAP_4]"}));
    EXPECT_EQ(dopo["obd"], DatiSezioni(file, {"[ADAT_0]", "[ADAT_1]", "[ADAT_2]", "[ADAT_3]", "[ADAT_4]"}));
    EXPECT_EQ(dopo["params"].left(20), DatiSezioni(file, {"[BLK_5]"}).left(20));
    EXPECT_EQ(dopo["params"].mid(20), prima["params"].mid(20)) << "the petrol-contribution parameters";
    EXPECT_EQ(dopo["b3"], prima["b3"]) << "the rest of the configuration";
}

}  // namespace
