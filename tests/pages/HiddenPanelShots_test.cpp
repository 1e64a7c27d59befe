// Pictures of the hidden panels over the main window against the simulated unit, in English and Italian,
// on a 1024 x 768 and a 1920 x 1080 screen: the injector page's service panel, the unit-information page's
// production-data panel, and the box that refuses a week the field cannot carry.
// Run by hand, under a display server as the program runs:
//   PANEL_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*HiddenPanelShots*'
#include "comm/FrmSchermate.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/injectors/FrmInjSet.h"
#include "support/BoxShots.h"
#include "support/LiveUnit.h"
#include "support/PageHands.h"
#include "support/Screens.h"
#include "ui/TwoRowTabStrip.h"
#include <QDir>

namespace {

TEST(HiddenPanelShots, ThePanelsAndTheRefusalOverTheMainWindow) {
    const QString dir = qEnvironmentVariable("PANEL_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set PANEL_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const schermi::Schermo& s : schermi::Schermi) {
            live::LiveUnit unit(live::Clock::Virtual);
            ModMain::PannelloServizioVisibile = 0;   // as a program starting
            ASSERT_NO_FATAL_FAILURE(live::StartedInLanguage(unit, lingua, s.client));
            ASSERT_TRUE(unit.waitConnected());
            auto nome = [&](const char* cosa) {
                return QStringLiteral("%1/%2-%3-%4.png")
                    .arg(dir, QLatin1String(cosa), lingua ? QStringLiteral("it") : QStringLiteral("en"),
                         QLatin1String(s.nome));
            };
            auto foto = [&](const char* cosa) {
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                ASSERT_TRUE(unit.mdi->grab().save(nome(cosa)));
            };
            int scatti = 0;
            auto box = fake::FotografaBox([&](const QMessageBox&) {
                ++scatti;
                return fake::RispostaBox{nome("box-week-refused")};
            });

            unit.mdi->frmSchermate->SSTab1->setTab(FrmSchermate::SchedaDellaPagina(PaginaIniettori));
            ASSERT_TRUE(hands::Eseguito(unit));
            unit.mdi->frmInjSet->Form_KeyUp('J', 1 | 2 | 4);
            ASSERT_NO_FATAL_FAILURE(foto("injectors-panel"));
            unit.mdi->frmInjSet->Form_KeyUp('J', 1 | 2 | 4);

            unit.mdi->frmSchermate->SSTab1->setTab(FrmSchermate::SchedaDellaPagina(PaginaServizio));
            ASSERT_TRUE(hands::Eseguito(unit));
            unit.mdi->frmFirmware->CmdAbout->click();
            FrmAbout* a = unit.mdi->frmAbout;
            a->Form_KeyUp('J', 1 | 2 | 4);
            ASSERT_NO_FATAL_FAILURE(foto("about-panel"));
            a->Text1[2]->setText(QStringLiteral("300"));
            a->Text1_KeyUp(2, 13);
            EXPECT_EQ(scatti, 1);
            box.reset();
            prompt::setPresenter(nullptr);
        }
    }
}

}  // namespace
