// Pictures of what the editing grids mark, over the main window against the simulated unit running at
// 2500 rpm, in English and Italian, on a 1024 x 768 and a 1920 x 1080 screen: the lambda map with a block
// selected beside the working point, the lambda page with offset emulation and with the emulation off,
// and the configuration page's delay grid after a refresh with the keyboard on it.
// Run by hand, under a display server as the program runs:
//   GRID_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*GridMarksShots*'
#include "comm/FrmSchermate.h"
#include "pages/config/FrmConfig.h"
#include "pages/lambda/FrmConfLambda.h"
#include "support/LiveUnit.h"
#include "support/PageHands.h"
#include "support/Screens.h"
#include "ui/FlexGrid.h"
#include "ui/TwoRowTabStrip.h"
#include <QComboBox>
#include <QDir>
#include <QGroupBox>

namespace {

TEST(GridMarksShots, TheLambdaMapAndTheDelayGrid) {
    const QString dir = qEnvironmentVariable("GRID_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set GRID_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const schermi::Schermo& s : schermi::Schermi) {
            live::LiveUnit unit(live::Clock::Virtual);
            ASSERT_NO_FATAL_FAILURE(live::StartedInLanguage(unit, lingua, s.client, "fuel=gas,reducer=60,rpm=2500,load=30"));
            unit.mdi->activateWindow();
            ASSERT_TRUE(unit.waitConnected());
            auto foto = [&](const char* cosa) {
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                unit.waitFor([] { return false; }, 0.5);   // the live values and the marker follow
                ASSERT_TRUE(unit.mdi->grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                                      .arg(dir, QLatin1String(cosa), lingua ? "it" : "en",
                                                           QLatin1String(s.nome))));
            };
            auto scegli = [&](QComboBox* lista, int voce) {
                lista->setCurrentIndex(voce);
                emit lista->activated(voce);
                ASSERT_TRUE(hands::Eseguito(unit));
            };

            unit.mdi->frmSchermate->SSTab1->setTab(FrmSchermate::SchedaDellaPagina(PaginaLambda));
            ASSERT_TRUE(hands::Eseguito(unit));
            FrmConfLambda* l = unit.mdi->frmConfLambda;
            l->CmbAbilEmula->setCurrentIndex(1);
            l->CmbAbilEmula_Click();
            ASSERT_TRUE(hands::Eseguito(unit));
            FlexGrid* g = l->GrdEmul;
            g->setFocus();
            g->setRow(1);
            g->setCol(2);
            g->setRowSel(3);
            g->setColSel(5);
            ASSERT_NO_FATAL_FAILURE(foto("lambda-block"));
            ASSERT_NO_FATAL_FAILURE(scegli(l->CmbSondaSel, 5));
            ASSERT_NO_FATAL_FAILURE(foto("lambda-offset"));
            l->CmbAbilEmula->setCurrentIndex(0);
            l->CmbAbilEmula_Click();
            ASSERT_TRUE(hands::Eseguito(unit));
            ASSERT_NO_FATAL_FAILURE(foto("lambda-off"));

            unit.mdi->frmSchermate->SSTab1->setTab(FrmSchermate::SchedaDellaPagina(PaginaConfigurazione));
            ASSERT_TRUE(hands::Eseguito(unit));
            FrmConfig* c = unit.mdi->frmConfig;
            c->Form_KeyUp('J', 1 | 2 | 4);
            c->GrdTemp->setFocus();
            c->GrdTemp->setRow(1);
            c->GrdTemp->setCol(3);
            c->AggiornaSelezioni();
            ASSERT_NO_FATAL_FAILURE(foto("config-delay-grid"));
        }
    }
}

}  // namespace
