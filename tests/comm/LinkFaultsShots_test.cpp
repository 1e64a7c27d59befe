// Screenshots of the box the program shows when its communication program is killed while it polls,
// in English and Italian, with the program's real message boxes. Runs only when LINK_SHOTS_DIR names
// a folder:
//   LINK_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/comm_tests --gtest_filter='*LinkFaultsShots*'
#include "support/LiveUnit.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <csignal>

TEST(LinkFaultsShots, TheStoppedProgramMessage) {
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
        bool taken = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // A notice: it holds nothing up, so it is found among the windows shown, not as the modal one.
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::allWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            if (!box) return;
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            // The whole screen, so the box is seen over the main window as the installer sees it.
            QScreen* screen = QGuiApplication::primaryScreen();
            const QPixmap shot = screen ? screen->grabWindow(0) : box->grab();
            taken = (shot.isNull() ? box->grab() : shot)
                        .save(dir + QStringLiteral("/link-stopped-%1.png").arg(QString::fromLatin1(language)));
            box->accept();
        });
        answer.start(50);
        ASSERT_EQ(::kill(live::LiveUnit::prjcomPid(), SIGKILL), 0);
        ASSERT_TRUE(unit.waitFor([&] { return taken; }, 20));
        EXPECT_TRUE(unit.waitConnected());
        prompt::setPresenter(nullptr);
        prompt::setNotifier(nullptr);
    }
}
