// Every two-item row of the configuration page means what it writes: the program against PrjCom and the
// simulated unit served by ecusim, in English and in Italian; each item chosen from the keyboard, and the
// row's caption and the chosen item's text read against the bit the unit then holds.
#include "pages/config/ConfigLogic.h"
#include "pages/config/FrmConfig.h"
#include "support/PageHands.h"
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

namespace {

using live::LiveUnit;

// What a row says in one language: its caption, and for each item's text whether the unit's bit is then set.
struct Detto {
    const char* didascalia;
    std::map<QString, bool> bit;
};

struct Riga {
    const char* nome;
    QComboBox* FrmConfig::*lista;
    QLabel* FrmConfig::*etichetta;
    int32_t bit;
    bool nelPannello;   // in the end-of-gas panel, which its button opens
    Detto inglese, italiano;
};

// The words are the meaning: the anti-theft start enabled is the emergency start off; the end-of-gas
// changeover enabled is its bit; the changeover during acceleration is the acceleration bit.
const Riga kRighe[] = {
    {"anti-theft start", &FrmConfig::CmbDissuasore, &FrmConfig::LblDissuasore, config::BitPartenzaEmergenza, false,
     {"Anti-theft start", {{"Enabled", false}, {"Disabled", true}}},
     {"Dissuasore di avviamento", {{"Abilitato", false}, {"Disabilitato", true}}}},
    {"end-of-gas changeover", &FrmConfig::CmbFineGas, &FrmConfig::LblFineGas, config::BitAbilFineGas, true,
     {"End-of-gas changeover", {{"Enabled", true}, {"Disabled", false}}},
     {"Commutazione per fine gas", {{"Abilitato", true}, {"Disabilitato", false}}}},
    {"changeover direction", &FrmConfig::CmbSwtchAccDec, &FrmConfig::LblDirSwtich, config::BitAccDec, false,
     {"Changeover during", {{"Acceleration", true}, {"Deceleration", false}}},
     {"Commutazione in", {{"Accelerazione", true}, {"Decelerazione", false}}}},
};

// Element 33 of block 3 as the unit holds it.
int32_t OpzioniDellaCentralina(const LiveUnit& unit) {
    const QList<QByteArray> b3 = unit.unitReport().at("b3").split(',');
    return b3.value(config::el::OpzioniConfigurazione).toInt();
}

class TwoItemRows : public ::testing::TestWithParam<int> {};

TEST_P(TwoItemRows, EachItemMeansWhatItWritesToTheUnit) {
    const int lingua = GetParam();
    LiveUnit unit(live::Clock::Virtual);
    unit.write("lng/Dm3.con", QByteArray::number(lingua) + "\r\n");
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim());
    ASSERT_NO_FATAL_FAILURE(hands::ApriPagina(unit, PaginaConfigurazione));
    FrmConfig* pagina = unit.mdi->frmConfig;

    for (const Riga& r : kRighe) {
        SCOPED_TRACE(r.nome);
        const Detto& detto = lingua == 0 ? r.inglese : r.italiano;
        if (r.nelPannello && !(pagina->*r.lista)->isVisible()) reflashtest::Clic(pagina->CmdSensPressPannello);
        QComboBox* lista = pagina->*r.lista;
        EXPECT_EQ((pagina->*r.etichetta)->text().toStdString(), detto.didascalia);
        ASSERT_EQ(lista->count(), 2);
        // The item the unit does not hold first, so that each choice changes the unit.
        const int32_t prima = OpzioniDellaCentralina(unit) & r.bit;
        std::vector<QString> scelte;
        for (const auto& [testo, acceso] : detto.bit) {
            if (acceso == (prima != 0)) scelte.push_back(testo);
            else scelte.insert(scelte.begin(), testo);
        }
        for (const QString& testo : scelte) {
            SCOPED_TRACE(testo.toStdString());
            ASSERT_TRUE(hands::ScegliVoce(lista, testo));
            EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
            ASSERT_TRUE(hands::Eseguito(unit));
            EXPECT_EQ((OpzioniDellaCentralina(unit) & r.bit) != 0, detto.bit.at(testo));
            EXPECT_EQ(lista->currentText().toStdString(), testo.toStdString());   // the page shows what the unit now holds
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EnglishAndItalian, TwoItemRows, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 0 ? "English" : "Italian"; });

}  // namespace
