// The program's main window in front under the tests' own X server, connected to the simulated unit served
// by ecusim, with the installer's mouse on it: what the tests that click and press keys through X start from.
#pragma once
#include "comm/FrmSchermate.h"
#include "support/LiveUnit.h"
#include "support/XServer.h"
#include "ui/TwoRowTabStrip.h"
#include <QCursor>
#include <gtest/gtest.h>

namespace xserver {

class ProgramInFront : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0));
        unit.start();
        ASSERT_TRUE(unit.startError.isEmpty()) << unit.startError.toStdString();
        ASSERT_TRUE(unit.waitConnected());
        unit.mdi->activateWindow();
        ASSERT_TRUE(unit.waitFor([&] { return unit.mdi->isActiveWindow(); }, 5));
    }

    // A click with the mouse in the middle of `zona` of `w`.
    bool Clic(QWidget* w, const QRect& zona) {
        const QPoint p = w->mapToGlobal(zona.center());
        // A move to where the pointer already is brings no motion for xdotool to wait for.
        if (QCursor::pos() == p) return xdotoolDone({"click", "1"});
        return xdotoolDone({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    bool Clic(QWidget* w) { return Clic(w, w->rect()); }

    // Chooses a page on the tab strip, as the installer does, and waits for its request to be served.
    void Pagina(int32_t pagina) {
        TwoRowTabStrip* schede = unit.mdi->frmSchermate->SSTab1;
        ASSERT_TRUE(Clic(schede, schede->tabRect(FrmSchermate::SchedaDellaPagina(pagina))));
        ASSERT_TRUE(unit.waitFor(
            [&] { return ModMain::PaginaAttiva == pagina && ModMain::RichiestaPendente == RicNessuna; }, 60));
    }

    live::LiveUnit unit;
};

}  // namespace xserver
