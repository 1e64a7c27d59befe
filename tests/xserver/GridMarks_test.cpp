// What the editing grids mark while their keys work, with the keys and the mouse through a real X server:
// the program's main window on the xcb platform against the real communication process and the simulated
// unit served by ecusim, in an Xvfb of its own (see the main of these tests). The cells the keys changed
// are judged from the unit's own report; what the grids mark, from what they paint and the colours they hold.
#include "comm/FrmSchermate.h"
#include "pages/config/FrmConfig.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/lambda/LambdaLogic.h"
#include "support/ProgramInFront.h"
#include "support/UnitReadings.h"
#include "support/XServer.h"
#include "ui/FlexGrid.h"
#include "ui/Geometry.h"
#include "ui/TwoRowTabStrip.h"
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using xserver::xdotoolDone;

class SegniDelleGriglie : public xserver::ProgramInFront {
protected:
    // Nothing waits to be carried out: every change posted so far has reached the unit and been shown.
    bool Calmo() {
        return unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 60);
    }

    // Block 11 as the unit holds it.
    std::vector<int32_t> Blocco11() { return readings::Values(unit.unitReport().at("b11")); }
};

// Keys on the lambda map: Shift+Right twice and Shift+Down from a clicked cell select a block of (at least)
// six cells, which the map paints (the current cell yellow, the other cells of the block in the selection
// colour, every other cell as at rest); a tap of the keypad's plus then changes exactly the cells of that
// block in the unit, and the map still paints them so after the write and the refresh that follows it.
// Each judgement takes the block the grid holds as it is judged: a busy machine may let the X server repeat
// an arrow key (a larger block), and the live working-point marker, which follows the engine, may sit on
// any cell meanwhile (over the map, never in what the map itself paints).
TEST_F(SegniDelleGriglie, TheLambdaMapPaintsTheSixCellsThatPlusChangesInTheUnit) {
    ASSERT_NO_FATAL_FAILURE(Pagina(PaginaLambda));
    FrmConfLambda* l = unit.mdi->frmConfLambda;
    l->CmbAbilEmula->setCurrentIndex(1);   // the emulation on: the map takes keys
    ASSERT_TRUE(unit.waitFor([&] { return l->GrdEmul->isEnabled() && ModMain::RichiestaPendente == RicNessuna; }, 60));
    FlexGrid* g = l->GrdEmul;
    ASSERT_NO_FATAL_FAILURE(Cella(g, 1, 1));
    ASSERT_TRUE(xdotoolDone({"key", "shift+Right", "shift+Right", "shift+Down"}));
    ASSERT_TRUE(unit.waitFor([&] { return g->RowSel() >= 2 && g->ColSel() >= 3; }, 60));

    const uint32_t selezione = geom::number(g->palette().color(QPalette::Active, QPalette::Highlight));
    // The block the grid holds now, from its current cell (1, 1).
    auto nelBlocco = [g](int r, int c) { return r >= 1 && r <= g->RowSel() && c >= 1 && c <= g->ColSel(); };
    auto verificaDipinto = [&](const char* quando) {
        SCOPED_TRACE(quando);
        ASSERT_EQ(g->Row(), 1);
        ASSERT_EQ(g->Col(), 1);
        const QImage foto = g->grab().toImage();
        for (int r = 0; r < lambda::NumRighe; ++r)
            for (int c = 0; c < lambda::NumColonne; ++c) {
                const uint32_t dipinto = geom::number(foto.pixelColor(g->cellRect(r, c).topLeft() + QPoint(3, 3)));
                const uint32_t atteso = r == 1 && c == 1 ? 0xFFFFu : nelBlocco(r, c) ? selezione : 0xFFFFFFu;
                EXPECT_EQ(dipinto, atteso) << "cell " << r << "," << c << " of the block to " << g->RowSel() << ","
                                           << g->ColSel();
            }
    };
    verificaDipinto("selected");

    const std::vector<int32_t> prima = Blocco11();
    ASSERT_TRUE(xdotoolDone({"key", "KP_Add"}));
    ASSERT_TRUE(unit.waitFor([&] { return Blocco11() != prima; }, 60));
    ASSERT_TRUE(Calmo());
    const std::vector<int32_t> dopo = Blocco11();
    for (int r = 0; r < lambda::NumRighe; ++r)
        for (int c = 0; c < lambda::NumColonne; ++c) {
            const size_t e = static_cast<size_t>(lambda::ElementoCella(r, c));
            EXPECT_EQ(dopo.at(e) != prima.at(e), nelBlocco(r, c)) << "cell " << r << "," << c;
        }
    ASSERT_TRUE(g->hasFocus());
    verificaDipinto("after the write");
}

// A tap of the keypad's plus on the delay grid: the unit takes the new delay, the page is refreshed, and
// the cell the keyboard is on is still marked.
TEST_F(SegniDelleGriglie, TheDelayGridKeepsItsCellMarkedAfterTheWriteOfATap) {
    ASSERT_NO_FATAL_FAILURE(Pagina(PaginaConfigurazione));
    FrmConfig* c = unit.mdi->frmConfig;
    // The delay grid is on the hidden panel: a list of the page takes the keyboard (its list closed
    // again), then the chord opens the panel.
    ASSERT_TRUE(Clic(c->CmbNumCilindri, c->CmbNumCilindri->rect()));
    ASSERT_TRUE(xdotoolDone({"key", "Escape"}));
    ASSERT_TRUE(unit.waitFor([&] { return c->CmbNumCilindri->hasFocus() && !QApplication::activePopupWidget(); }, 60));
    ASSERT_TRUE(xdotoolDone({"keydown", "Control_L", "keydown", "Shift_L", "keydown", "Alt_L", "key", "j", "keyup",
                             "Alt_L", "keyup", "Shift_L", "keyup", "Control_L"}));
    ASSERT_TRUE(unit.waitFor([&] { return c->GrdTemp->isVisible(); }, 60));
    FlexGrid* g = c->GrdTemp;
    ASSERT_NO_FATAL_FAILURE(Cella(g, 1, 3));
    ASSERT_EQ(g->CellBackColor(), 0x00FFFFu);

    // The third pair's delay, element 5 of block 6, in ms.
    auto ritardo = [&] { return readings::Values(unit.unitReport().at("b6")).at(5); };
    const int32_t prima = ritardo();
    ASSERT_LT(prima, 180000) << "room for the step";
    ASSERT_TRUE(xdotoolDone({"key", "KP_Add"}));
    ASSERT_TRUE(unit.waitFor([&] { return ritardo() != prima; }, 60));
    ASSERT_TRUE(Calmo());
    ASSERT_TRUE(g->hasFocus());
    EXPECT_EQ(g->TextMatrix(1, 3).toInt() * 1000, ritardo());
    EXPECT_EQ(g->CellBackColor(), 0x00FFFFu) << "the cell the keyboard is on lost its mark";
}

}  // namespace
