// The program working offline, against the real communication process on the virtual clock: the page
// refresh runs ten times a second on every page with live displays, and once a page shows what it shows,
// the refresh repaints nothing of the window.
#include "comm/FrmRicercaPorta.h"
#include "comm/FrmSchermate.h"
#include "support/LiveUnit.h"
#include "support/Paints.h"
#include "ui/TwoRowTabStrip.h"
#include <QPushButton>
#include <gtest/gtest.h>

using live::LiveUnit;

namespace {

TEST(IdleRepaints, WorkingOfflineTheRefreshRepaintsNothing) {
    LiveUnit unit(live::Clock::Virtual);
    unit.mapPorts(-1);   // no unit on any port
    unit.start();
    unit.mdi->resize(1100, 820);
    // The search runs inside one tick: Stop is pressed from a timer within its waits.
    const auto stop = unit.every(20, [&] {
        if (unit.mdi->frmRicercaPorta->isVisible()) unit.mdi->frmRicercaPorta->CmdStop->click();
    });
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 60));
    paints::Repaints repaints(unit.mdi.get());

    for (int32_t pagina : {PaginaGenerale, PaginaConfigurazione, PaginaParametri, PaginaCompensazioni, PaginaLambda,
                           PaginaTaratura, PaginaMappaFasce, PaginaErrori, PaginaIniettori}) {
        SCOPED_TRACE(pagina);
        unit.mdi->frmSchermate->SSTab1->setTab(FrmSchermate::SchedaDellaPagina(pagina));
        ASSERT_EQ(ModMain::PaginaAttiva, pagina);
        unit.waitFor([] { return false; }, 0.5);
        repaints.Painted();
        unit.waitFor([] { return false; }, 1);   // ten refreshes
        EXPECT_EQ(repaints.Painted(), std::set<std::string>{});
    }
}

}  // namespace
