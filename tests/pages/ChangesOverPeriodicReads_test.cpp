// A change the installer makes while a read that a page posts by itself waits in the request slot, or
// while it runs, against the real communication process and the unit served from ecusim on the test's
// clock: the change reaches the unit (judged from the unit's own report), for each read that shares the
// slot, and the page then shows what the unit holds. The unit answers slowly, so that a read lasts long
// enough to be caught running.
#include "comm/MDIFrm.h"
#include "link/ModBlck.h"
#include "pages/diagnostics/FrmError.h"
#include "pages/injectors/FrmInjSet.h"
#include "startup/ModMain.h"
#include "support/LiveUnit.h"
#include "support/UnitReadings.h"
#include <QCheckBox>
#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

namespace {

using live::LiveUnit;

// What a change must leave in the unit: the bits `maschera` (all of them when 0) of one value of a
// block of ecusim's report, and what the page must show then.
struct Atteso {
    QByteArray blocco;
    size_t elemento = 0;
    int32_t valore = 0;
    int32_t maschera = 0;
    std::function<bool()> mostrato;
};

void Scegli(QComboBox* lista, int voce) {
    lista->setCurrentIndex(voce);
    emit lista->activated(voce);
}

// The injector type confirmed with Yes: the first type the unit does not hold.
Atteso UnAltroTipo(LiveUnit& unit) {
    QComboBox* lista = unit.mdi->frmInjSet->CmbTipoInj;
    const int32_t tenuto = ModBlck::Blocchi[BloccoConfigurazione].Val[4];
    for (int k = 0; k < lista->count() && k < int(ModBlck::TipiIniettore.size()); ++k) {
        const TipoIniettore& t = ModBlck::TipiIniettore[size_t(k)];
        if (t.Nome.isEmpty() || t.Codice == tenuto) continue;
        unit.prompts->answers.push_back(prompt::Answer::Yes);
        Scegli(lista, k);
        return {"b3", 4, t.Codice, 0, [lista, nome = t.Nome] { return lista->currentText() == nome; }};
    }
    ADD_FAILURE() << "no other injector type";
    return {};
}

// A minimum injection time the unit does not hold (the list shows what it writes).
Atteso TempoMinimo(LiveUnit& unit) {
    QComboBox* lista = unit.mdi->frmInjSet->CmbMinOn;
    const int32_t tenuto = ModBlck::Blocchi[BloccoConfigurazione].Val[36];
    for (int k = 0; k < lista->count(); ++k) {
        const int32_t scritto = lista->itemText(k).toInt();
        if (scritto == tenuto) continue;
        Scegli(lista, k);
        return {"b3", 36, scritto, 0, [lista, k] { return lista->currentIndex() == k; }};
    }
    ADD_FAILURE() << "no other minimum time";
    return {};
}

// The unit's diagnosis switched over with the error page's box.
Atteso Diagnosi(LiveUnit& unit) {
    QCheckBox* box = unit.mdi->frmError->ChkAbilDiag;
    const bool acceso = (ModBlck::Blocchi[BloccoStato].Val[2] & 0x40) == 0;
    box->click();
    return {"b2", 2, acceso ? 0x40 : 0, 0x40, [box, acceso] { return box->isChecked() == acceso; }};
}

TEST(ChangesOverPeriodicReads, AChangeMadeWhileAPageReadWaitsOrRunsReachesTheUnit) {
    struct Caso {
        const char* nome;
        int32_t pagina;
        int32_t lettura;     // the read that page posts by itself
        bool inCorso;        // the change made while the read runs; else while it waits in the slot
        Atteso (*cambia)(LiveUnit&);
    };
    const Caso casi[] = {
        {"injector type while the block-3 read waits", PaginaIniettori, RicLeggiBlocco3, false, UnAltroTipo},
        {"injector type while the block-3 read runs", PaginaIniettori, RicLeggiBlocco3, true, UnAltroTipo},
        {"minimum time while the block-3 read waits", PaginaIniettori, RicLeggiBlocco3, false, TempoMinimo},
        {"minimum time while the block-3 read runs", PaginaIniettori, RicLeggiBlocco3, true, TempoMinimo},
        {"diagnosis while the freeze-frame read waits", PaginaErrori, RicLeggiFreezeFrame, false, Diagnosi},
        {"diagnosis while the freeze-frame read runs", PaginaErrori, RicLeggiFreezeFrame, true, Diagnosi},
    };
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QStringLiteral("key=on"), QStringLiteral("rpm=800")}));
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    unit.control("delayms=60");
    auto libero = [] { return ModMain::RichiestaPendente == RicNessuna && ModMain::ChangeAfterRead == RicNessuna; };

    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.mdi->SelezioneScheda(c.pagina);
        ASSERT_TRUE(unit.waitFor(libero, 30));
        unit.prompts->notices.clear();
        bool fatto = false;
        Atteso atteso;
        // What the read itself redraws once the change is made: nothing, the change's own refresh follows.
        QStringList ridisegni;
        unit.mdi->OsservatoreChiamate = [&](const QString& chiamata) {
            if (fatto && ModMain::RunningRequest == c.lettura) ridisegni << chiamata;
        };
        if (c.inCorso) {
            // Made from a timer, as a click comes in the middle of the program's own waits: once the read
            // has been taken and runs.
            auto mano = unit.every(5, [&] {
                if (fatto || ModMain::RunningRequest != c.lettura) return;
                fatto = true;
                atteso = c.cambia(unit);
            });
            ASSERT_TRUE(unit.waitFor([&] { return fatto; }, 30)) << "the read was never caught running";
        } else {
            // The main window's tick held back until the page has posted its read: the read waits in the
            // slot when the change is made.
            unit.mdi->Timer1->stop();
            ASSERT_TRUE(unit.waitFor([&] { return ModMain::RichiestaPendente == c.lettura; }, 30));
            atteso = c.cambia(unit);
            unit.mdi->Timer1->start();
        }
        ASSERT_TRUE(unit.waitFor(libero, 30));

        const std::vector<int32_t> v = readings::Values(unit.unitReport()[atteso.blocco]);
        ASSERT_GT(v.size(), atteso.elemento);
        const int32_t tenuto = atteso.maschera ? (v[atteso.elemento] & atteso.maschera) : v[atteso.elemento];
        EXPECT_EQ(tenuto, atteso.valore) << "the unit holds the change";
        EXPECT_TRUE(atteso.mostrato()) << "the page shows what the unit holds";
        EXPECT_TRUE(unit.prompts->notices.empty()) << unit.prompts->notices.front().text.toStdString();
        EXPECT_TRUE(ridisegni.isEmpty()) << ridisegni.join(QLatin1Char(' ')).toStdString();
        unit.mdi->OsservatoreChiamate = nullptr;
    }
}

}  // namespace
