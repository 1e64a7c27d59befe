// Pictures of the notice that says which bound took the place of a lambda emulation level typed, over the
// main window against the simulated unit, in English and Italian, on a 1024 x 768 and a 1920 x 1080 screen:
// a high level typed below its low level with offset emulation, and a level above the probe type's maximum.
// Run by hand, under a display server as the program runs:
//   LEVEL_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*LevelNoticeShots*'
#include "comm/FrmSchermate.h"
#include "pages/lambda/FrmConfLambda.h"
#include "support/LiveUnit.h"
#include "support/PageHands.h"
#include "support/Screens.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTranslations.h"
#include "ui/TwoRowTabStrip.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

namespace {

TEST(LevelNoticeShots, TheBoundThatTookTheLevelTyped) {
    const QString dir = qEnvironmentVariable("LEVEL_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set LEVEL_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const schermi::Schermo& s : schermi::Schermi) {
            live::LiveUnit unit(live::Clock::Virtual);
            ASSERT_NO_FATAL_FAILURE(live::ConnectedInLanguage(unit, lingua, s.client));
            ui::installNoticePresenter();
            ui::UsaTraduzioniQt(Lingue.IdLingua());
            ModMain::SeparatoreDecimale = lingua ? QStringLiteral(",") : QStringLiteral(".");
            const QSize schermo = QString::fromLatin1(s.nome) == QLatin1String("1024x768") ? QSize(1024, 768)
                                                                                           : QSize(1920, 1080);
            auto foto = [&](const char* cosa) {
                unit.waitFor([] { return false; }, 0.3);
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                QScreen* screen = QGuiApplication::primaryScreen();
                ASSERT_TRUE(screen);
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, QLatin1String(cosa), QLatin1String(s.nome), lingua ? "it" : "en");
                EXPECT_TRUE(screen->grabWindow(0, 0, 0, schermo.width(), schermo.height()).save(file)) << file.toStdString();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->close();
            };
            auto digita = [&](QLineEdit* box, const QString& testo) {
                box->setFocus();
                box->setText(testo);
                hands::Tasto(box, Qt::Key_Return);
                ASSERT_TRUE(hands::Eseguito(unit));
            };

            unit.mdi->frmSchermate->SSTab1->setTab(FrmSchermate::SchedaDellaPagina(PaginaLambda));
            ASSERT_TRUE(hands::Eseguito(unit));
            FrmConfLambda* l = unit.mdi->frmConfLambda;
            l->CmbSondaSel->setCurrentIndex(5);   // offset emulation: the low levels 0.98 V
            ASSERT_TRUE(hands::Eseguito(unit));
            l->CmbAbilEmula->setCurrentIndex(1);
            ASSERT_TRUE(hands::Eseguito(unit));
            ASSERT_NO_FATAL_FAILURE(digita(l->TxtEmulLevAltoPost, lingua ? QStringLiteral("0,9") : QStringLiteral("0.9")));
            ASSERT_NO_FATAL_FAILURE(foto("level-below-its-low-level"));
            l->CmbSondaSel->setCurrentIndex(1);   // narrow band: levels up to 1 V
            ASSERT_TRUE(hands::Eseguito(unit));
            ASSERT_NO_FATAL_FAILURE(digita(l->TxtEmulLevAltoAnte, QStringLiteral("3")));
            ASSERT_NO_FATAL_FAILURE(foto("level-above-the-maximum"));
            prompt::setNotifier(nullptr);
        }
    }
}

}  // namespace
