// Pictures of the boxes that say what a change does beyond its name, over the main window against the
// simulated unit, in English and Italian, in a 1024 x 768 and a 1920 x 1080 main window: the map reset's
// question (connected and offline), the cylinder count refused with the key on, the files of a saved log.
// Run by hand, under a display server as the program runs:
//   NOTICE_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*ChangeNoticeShots*'
#include "comm/FrmSchermate.h"
#include "pages/config/FrmConfig.h"
#include "pages/logger/FrmLogger.h"
#include "pages/maps/FrmMatrix.h"
#include "support/BoxShots.h"
#include "support/LiveUnit.h"
#include "ui/FileDialogs.h"
#include "ui/TwoRowTabStrip.h"
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

TEST(ChangeNoticeShots, TheBoxesOverTheMainWindow) {
    const QString dir = qEnvironmentVariable("NOTICE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set NOTICE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const QSize finestra : {QSize(1024, 740), QSize(1920, 1050)}) {
            live::LiveUnit unit(live::Clock::Virtual);
            unit.write("lng/Dm3.con", QByteArray::number(lingua) + "\r\n");
            ASSERT_TRUE(Lingue.LoadDizionario());
            unit.mapPorts(0, "key=on");
            unit.start();
            unit.mdi->move(0, 0);
            unit.mdi->resize(finestra);
            ASSERT_TRUE(unit.waitConnected());
            auto richiestaFinita = [] { return ModMain::RichiestaPendente == RicNessuna; };
            const QString suffisso =
                QStringLiteral("-%1x%2-%3.png").arg(finestra.width()).arg(finestra.height()).arg(lingua ? "it" : "en");
            QString prossima;   // the picture of the next box
            int foto = 0;
            auto box = fake::FotografaBox([&](const QMessageBox&) {
                const QString nome = std::exchange(prossima, QString());
                if (!nome.isEmpty()) ++foto;
                return fake::RispostaBox{nome.isEmpty() ? QString() : dir + QLatin1Char('/') + nome + suffisso,
                                         QMessageBox::No};
            });
            auto scheda = [&](int pagina) {
                unit.mdi->frmSchermate->SSTab1->setTab(pagina);
                ASSERT_TRUE(unit.waitFor(richiestaFinita, 10));
            };

            scheda(PaginaMappaFasce);
            prossima = QStringLiteral("box-map-reset");
            unit.mdi->frmMatrix->CmdResMap_Click();

            scheda(PaginaConfigurazione);
            QComboBox* cilindri = unit.mdi->frmConfig->CmbNumCilindri;
            cilindri->setCurrentIndex((cilindri->currentIndex() + 2) % cilindri->count());
            prossima = QStringLiteral("box-cylinders-key-on");
            unit.mdi->frmConfig->CmbNumCilindri_Click();

            scheda(10);   // the logger's tab
            FrmLogger* logger = unit.mdi->frmLogger;
            logger->OptRun[0]->click();
            ASSERT_TRUE(unit.waitFor([] { return ModBlck::NumTrameRegistrate() >= 10; }, 5));
            logger->OptRun[1]->click();
            const QString log = unit.path("Kest/Acquisizioni/drive.vfl");
            dialogs::setChooser([log](const dialogs::FileRequest&) { return log; });
            prossima = QStringLiteral("box-log-saved");
            logger->CmdSaveLogOsc->click();
            ASSERT_TRUE(unit.waitFor([&] { return QFile::exists(log + ".var") && richiestaFinita(); }, 10));
            dialogs::setChooser(nullptr);

            ModMain::FlagLavoraScollegato = 1;
            ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 5));
            scheda(PaginaMappaFasce);
            prossima = QStringLiteral("box-map-reset-offline");
            unit.mdi->frmMatrix->CmdResMap_Click();

            EXPECT_EQ(foto, 4);
            box.reset();
            prompt::setPresenter(nullptr);
        }
    }
}

}  // namespace
