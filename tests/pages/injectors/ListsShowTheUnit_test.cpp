// What the injector and parameter pages show against what the unit holds, with the real communication
// process and the unit served from ecusim on the test's clock, each write judged from the unit's own
// report: a mode choice the unit cannot take in its state goes back at once with the reason; after every
// read every list shows the unit's item whatever it showed before; the rpm window's order is kept against
// the values the unit holds, not list positions; a write the unit did not take names the change lost.
#include "comm/MDIFrm.h"
#include "link/ModBlck.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/injectors/FrmParam.h"
#include "startup/ModMain.h"
#include "support/LiveUnit.h"
#include "support/UnitReadings.h"
#include <QComboBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <gtest/gtest.h>

namespace {

using live::LiveUnit;

bool Libero() { return ModMain::RichiestaPendente == RicNessuna && ModMain::ChangeAfterRead == RicNessuna; }

void Scegli(QComboBox* lista, int voce) {
    lista->setCurrentIndex(voce);
    emit lista->activated(voce);
}

// The program connected to a unit served from ecusim with the engine idling, the page in view.
void Collegato(LiveUnit& unit, int32_t pagina) {
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(
        0, {QStringLiteral("key=on"), QStringLiteral("rpm=800"), QStringLiteral("reducer=60")}));
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    unit.mdi->SelezioneScheda(pagina);
    ASSERT_TRUE(unit.waitFor(Libero, 30));
}

std::vector<int32_t> Blocco3(LiveUnit& unit) { return readings::Values(unit.unitReport()["b3"]); }

TEST(ListsShowTheUnit, AModeTheUnitCannotTakeNowGoesBackAtOnceWithTheReason) {
    struct Caso {
        const char* nome;
        const char* carburante;   // what the engine runs on
        int stato;                // INJ 3's state in the unit before the choice
        const char* scelta;
        int statoDopo;            // INJ 3's state in the unit afterwards
        const char* mostrato;     // what INJ 3's list shows afterwards
        const char* perche;       // what the notice says; none when the choice is written
    };
    const Caso casi[] = {
        {"petrol on petrol, from gas", "petrol", 4, "Petrol", 4, "Gas", "only while the engine runs on gas"},
        {"off on gas, not yet in service", "gas", 1, "Off", 1, "Petrol", "was not switched off"},
        {"off on petrol, not yet in service", "petrol", 1, "Off", 0, "Off", nullptr},
        {"petrol on gas, from gas", "gas", 4, "Petrol", 3, "Petrol", nullptr},
    };
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(Collegato(unit, PaginaIniettori));
    FrmInjSet* pagina = unit.mdi->frmInjSet;
    QComboBox* modi = pagina->CmbSelect[2];
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.control(QByteArray("fuel=") + c.carburante);
        unit.control("injstates=" + QByteArray::number(c.stato));
        const int32_t attivo = QByteArray(c.carburante) == "gas" ? 3 : 0;
        ASSERT_TRUE(unit.waitFor(
            [&] {
                return ModBlck::Blocchi[BloccoStato].Val[1] == attivo &&
                       ModBlck::Blocchi[BloccoConfigurazione].Val[14] == c.stato && Libero();
            },
            30));
        unit.prompts->notices.clear();
        const size_t prima = unit.requests.size();

        Scegli(modi, modi->findText(QLatin1String(c.scelta)));
        if (c.perche) {
            EXPECT_EQ(modi->currentText(), QLatin1String(c.mostrato)) << "back at once";
            EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
        }
        ASSERT_TRUE(unit.waitFor(Libero, 30));

        EXPECT_EQ(Blocco3(unit)[14], c.statoDopo);
        EXPECT_EQ(unit.unitFrames(EcuScriviBlocco3, prima) > 0, c.perche == nullptr);
        EXPECT_EQ(modi->currentText(), QLatin1String(c.mostrato));
        if (c.perche) {
            ASSERT_EQ(unit.prompts->notices.size(), 1u);
            const QString detto = unit.prompts->notices[0].text;
            EXPECT_TRUE(detto.contains(QLatin1String("INJ 3")) && detto.contains(QLatin1String(c.perche)))
                << detto.toStdString();
        } else {
            EXPECT_TRUE(unit.prompts->notices.empty());
        }
        // Still so after leaving the page and coming back.
        unit.mdi->SelezioneScheda(PaginaGenerale);
        unit.mdi->SelezioneScheda(PaginaIniettori);
        ASSERT_TRUE(unit.waitFor(Libero, 30));
        EXPECT_EQ(modi->currentText(), QLatin1String(c.mostrato));
    }
}

TEST(ListsShowTheUnit, AfterEveryReadEveryListShowsTheUnitsItemWhateverItShowedBefore) {
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(Collegato(unit, PaginaIniettori));
    FrmInjSet* p = unit.mdi->frmInjSet;
    struct Lista {
        const char* nome;
        QComboBox* lista;
    };
    const Lista liste[] = {{"type", p->CmbTipoInj}, {"minimum time", p->CmbMinOn},
                           {"hysteresis", p->CmbSwtchIsteresi}, {"INJ 3's mode", p->CmbSelect[2]}};
    std::vector<int> tenute;
    for (const Lista& l : liste) tenute.push_back(l.lista->currentIndex());
    const int barra = p->HScrTime[2]->value();

    // Each shows another item, as a choice the unit never got leaves it (no handler runs).
    for (size_t k = 0; k < std::size(liste); ++k) {
        QComboBox* lista = liste[k].lista;
        const QSignalBlocker zitto(lista);
        lista->setCurrentIndex((tenute[k] + 1) % lista->count());
    }
    {
        const QSignalBlocker zitto(p->HScrTime[2]);
        p->HScrTime[2]->setValue(barra + 7);
    }
    const size_t prima = unit.requests.size();
    ASSERT_TRUE(unit.waitFor([&] { return unit.unitFrames(EcuLeggiBlocco3, prima) > 0 && Libero(); }, 10))
        << "the page's own read of block 3";

    const std::vector<int32_t> b3 = Blocco3(unit);
    for (size_t k = 0; k < std::size(liste); ++k)
        EXPECT_EQ(liste[k].lista->currentIndex(), tenute[k]) << liste[k].nome;
    EXPECT_EQ(p->CmbMinOn->currentText().toInt(), b3[36]) << "the minimum time the unit holds";
    EXPECT_EQ(p->CmbSwtchIsteresi->currentText().toInt(), b3[34]);
    EXPECT_EQ(ModBlck::TipiIniettore[size_t(p->CmbTipoInj->currentIndex())].Codice, b3[4]);
    EXPECT_EQ(p->HScrTime[2]->value(), barra);
    EXPECT_EQ(barra * 64, b3[22]);
}

// The rpm window's ends as the unit holds them (bytes 12 and 13 of the map parameters).
std::pair<int, int> Finestra(LiveUnit& unit) {
    const QByteArray params = QByteArray::fromHex(unit.unitReport()["params"]);
    return {uint8_t(params.at(12)), uint8_t(params.at(13))};
}

TEST(ListsShowTheUnit, TheRpmWindowKeepsItsOrderAgainstTheValuesTheUnitHolds) {
    struct Caso {
        const char* nome;
        int inizio, fine;        // what the unit holds, rpm / 100 (2700 is no item of the lists)
        bool sceltaFine;         // the end list chosen, else the start list
        const char* voce;
        int inizioDopo, fineDopo;
        const char* mostrato;    // what the chosen list shows afterwards ("" for no item)
        const char* perche;      // the notice of a choice refused
    };
    const Caso casi[] = {
        {"end below a start no item shows", 27, 40, true, "2000", 27, 30, "3000", nullptr},
        {"end above a start no item shows", 27, 40, true, "5000", 27, 50, "5000", nullptr},
        {"start above the end", 27, 40, false, "4500", 35, 40, "3500", nullptr},
        {"no end above the start", 60, 20, true, "3000", 60, 20, "2000", "end must stay above its start, 6000 rpm"},
        {"no start below the end", 25, 20, false, "2500", 25, 20, "2500", "start must stay below its end, 2000 rpm"},
    };
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(Collegato(unit, PaginaParametri));
    FrmParam* p = unit.mdi->frmParam;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // What a configuration file edited by hand leaves in the unit; petrol at high rpm shows the window.
        ASSERT_TRUE(ModMain::PostChange(RicScriviMappa, [&] {
            ModBlck::ParametriMappa[10] = 0x01;
            ModBlck::ParametriMappa[12] = uint8_t(c.inizio);
            ModBlck::ParametriMappa[13] = uint8_t(c.fine);
        }, nullptr));
        ASSERT_TRUE(unit.waitFor(Libero, 30));
        ASSERT_EQ(Finestra(unit), std::make_pair(c.inizio, c.fine));
        unit.prompts->notices.clear();

        QComboBox* lista = c.sceltaFine ? p->cmbGiriA : p->cmbGiriDa;
        Scegli(lista, lista->findText(QLatin1String(c.voce)));
        ASSERT_TRUE(unit.waitFor(Libero, 30));

        EXPECT_EQ(Finestra(unit), std::make_pair(c.inizioDopo, c.fineDopo));
        EXPECT_EQ(lista->currentText(), QLatin1String(c.mostrato));
        EXPECT_EQ(unit.prompts->notices.size(), c.perche ? 1u : 0u);
        if (c.perche && !unit.prompts->notices.empty()) {
            EXPECT_TRUE(unit.prompts->notices[0].text.contains(QLatin1String(c.perche)))
                << unit.prompts->notices[0].text.toStdString();
        }
    }
}

TEST(ListsShowTheUnit, AWriteTheUnitDidNotTakeSaysWhichChangeWasNotStored) {
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(Collegato(unit, PaginaIniettori));
    QComboBox* lista = unit.mdi->frmInjSet->CmbMinOn;
    const int32_t tenuto = Blocco3(unit)[36];
    unit.control("refuse=11:1");   // the unit does not answer the next block-3 write
    unit.prompts->shown.clear();
    Scegli(lista, (lista->currentIndex() + 1) % lista->count());
    // The write went out and the unit kept silent: it is read again, and then what it holds is said.
    auto detti = [&] {
        int n = 0;
        for (const prompt::Box& b : unit.prompts->shown) n += b.text.startsWith(Lingue.Voce(9) + QLatin1Char('\n'));
        return n;
    };
    ASSERT_TRUE(unit.waitFor([&] { return detti() > 0 && Libero() && ModMain::StatoComunicazione == StatoConnesso; }, 60));

    EXPECT_EQ(Blocco3(unit)[36], tenuto) << "the unit did not take it";
    for (const prompt::Box& b : unit.prompts->shown) {
        if (b.text.startsWith(Lingue.Voce(9) + QLatin1Char('\n'))) {
            EXPECT_TRUE(b.text.contains(QLatin1String("configuration and injector settings just chosen were not stored")))
                << b.text.toStdString();
        }
    }
    EXPECT_EQ(detti(), 1);
    EXPECT_EQ(lista->currentText().toInt(), tenuto) << "the list shows what the unit holds";
}

}  // namespace
