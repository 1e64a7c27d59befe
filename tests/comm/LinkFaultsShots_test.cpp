// Screenshots of the notice the program shows when its communication program is killed while it polls,
// once and three times over (one notice, brought up to date), in English and Italian, with the program's
// real message boxes. Runs only when LINK_SHOTS_DIR names a folder:
//   LINK_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/comm_tests --gtest_filter='*LinkFaultsShots*'
#include "support/LiveUnit.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

namespace {

// The notice on screen (it holds nothing up, so it is found among the windows shown, not as the modal one).
QMessageBox* noticeShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
    return nullptr;
}

// The whole screen, so the notice is seen over the main window as the installer sees it.
bool shoot(QMessageBox* box, const QString& path) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : box->grab();
    return (shot.isNull() ? box->grab() : shot).save(path);
}

}  // namespace

TEST(LinkFaultsShots, TheStoppedProgramNotice) {
    const QString dir = qEnvironmentVariable("LINK_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "LINK_SHOTS_DIR not set";
    for (const char* language : {"0", "1"}) {
        live::LiveUnit unit;
        unit.write("lng/Dm3.con", QByteArray(language) + "\r\n");
        ASSERT_TRUE(Lingue.LoadDizionario());
        unit.mapPorts(0);
        unit.start();
        unit.mdi->resize(1024, 768);
        ASSERT_TRUE(unit.waitConnected());
        ui::installMessageBoxPresenter();
        ui::installNoticePresenter();
        for (int death = 1; death <= 3; ++death) {
            const pid_t before = live::LiveUnit::prjcomPid();
            const int toldBefore = ModPipe::ProcessiTerminati;
            live::LiveUnit::killPrjCom();
            ASSERT_TRUE(unit.waitFor(
                [&] {
                    const pid_t now = live::LiveUnit::prjcomPid();
                    return ModPipe::ProcessiTerminati > toldBefore && now > 0 && now != before && noticeShown();
                },
                20));
            // Polling again through the new program before the next kill.
            const size_t afterKill = unit.requests.size();
            ASSERT_TRUE(unit.waitFor(
                [&] { return ModMain::StatoComunicazione == StatoConnesso && unit.unitFrames(0x0C, afterKill) >= 3; },
                20));
            if (death == 1 || death == 3) {
                EXPECT_TRUE(shoot(noticeShown(), dir + QStringLiteral("/link-stopped-%1-%2.png")
                                                           .arg(death)
                                                           .arg(QString::fromLatin1(language))));
            }
        }
        noticeShown()->close();
        prompt::setPresenter(nullptr);
        prompt::setNotifier(nullptr);
        // The next language's communication program must be the only one the kills can find.
        unit.mdi.reset();
        ModPipe::ImpostaTrasporto(nullptr);
        ASSERT_TRUE(unit.waitFor([] { return live::LiveUnit::prjcomPid() <= 0; }, 30));
    }
}
