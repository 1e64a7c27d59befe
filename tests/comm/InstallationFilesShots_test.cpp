// Pictures for looking at by eye: the start-up boxes for a missing installation file (the message
// definitions, which stop the program, in English; the firmware image, with which it goes on, in
// Italian) as the program shows them, and the service page saying why no update is offered, in
// English and Italian, at 1024 x 768 and 1920 x 1080. Run by hand, under a display server as the
// program runs:
//   FILES_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/comm_tests --gtest_filter='*InstallationFilesShots*'
#include "MainWindowFixture.h"
#include "comm/FrmSchermate.h"
#include "pages/service/FrmFirmware.h"
#include "startup/ModMain.h"
#include "ui/MessageBoxes.h"
#include "ui/TwoRowTabStrip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using mwtest::MainWindowTest;

QString ShotsDir() { return qEnvironmentVariable("FILES_SHOTS_DIR"); }

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Runs start-up on a copy of the built installation without `missing`, with `edit` applied to its
// files, with the program's own boxes; each box that names an installation file is photographed (the
// whole screen, as the installer sees it), then every box is answered.
void StartWithout(const char* missing, const char* language, const QString& name,
                  const std::function<void(const QTemporaryDir&)>& edit = {}) {
    QTemporaryDir root;
    for (const char* d : {"bin", "lng"}) ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(d)));
    for (const char* f : {"bin/SetCom.ini", "bin/Flash.ini", "bin/Tessil560.frh", "lng/Dm3.diz", "lng/ConfigScale.ini"})
        if (QString::fromLatin1(f) != QLatin1String(missing)) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(ROOT_DIR "/") + f, root.filePath(QString::fromLatin1(f))));
        }
    QFile con(root.filePath("lng/Dm3.con"));
    ASSERT_TRUE(con.open(QIODevice::WriteOnly));
    con.write(QByteArray(language) + "\r\n");
    con.close();
    if (edit) edit(root);

    qputenv("GASTOOL_SKIP_SPLASH", "1");
    ui::installMessageBoxPresenter();
    int taken = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (box->text().contains(QStringLiteral("installation file")) || box->text().contains(QStringLiteral("file di installazione"))) {
            Settle();
            QScreen* screen = QGuiApplication::primaryScreen();
            const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
            (shot.isNull() ? box->grab() : shot).save(ShotsDir() + QStringLiteral("/") + name + QStringLiteral(".png"));
            ++taken;
        }
        box->accept();
    });
    answer.start(300);
    ModMain::Avvio(root.path());
    answer.stop();
    prompt::setPresenter(nullptr);
    EXPECT_EQ(taken, 1);
}

// The dictionary cut inside the autotuning's own messages: the box that stops the program names the
// language and the section (in English whatever the language chosen: the dictionary cannot speak).
TEST(InstallationFilesShots, StartUpBoxForADictionaryCutShort) {
    if (ShotsDir().isEmpty()) GTEST_SKIP() << "set FILES_SHOTS_DIR to take the pictures";
    QDir().mkpath(ShotsDir());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (const char* language : {"0", "1"}) {
        StartWithout("", language,
                     QStringLiteral("startup-dictionary-cut-%1x%2-%3")
                         .arg(screen.width())
                         .arg(screen.height())
                         .arg(QLatin1String(language) == QLatin1String("0") ? "en" : "it"),
                     [](const QTemporaryDir& root) {
                         QFile f(root.filePath("lng/Dm3.diz"));
                         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                         const QByteArray all = f.readAll();
                         f.resize(all.indexOf("[Msg_Taratura]") + 200);
                     });
    }
}

TEST(InstallationFilesShots, StartUpBoxes) {
    if (ShotsDir().isEmpty()) GTEST_SKIP() << "set FILES_SHOTS_DIR to take the pictures";
    QDir().mkpath(ShotsDir());
    StartWithout("bin/SetCom.ini", "0", QStringLiteral("startup-setcom-missing-en"));
    StartWithout("bin/Tessil560.frh", "1", QStringLiteral("startup-image-missing-it"));
}

TEST_F(MainWindowTest, InstallationFilesShotsServicePage) {
    if (ShotsDir().isEmpty()) GTEST_SKIP() << "set FILES_SHOTS_DIR to take the pictures";
    QDir().mkpath(ShotsDir());
    ModMain::IdFirmwareImmagine = ModMain::IdFirmwareAssente;
    ModMain::ProblemaImmagine = {ModMain::PathFirmware, ModMain::Difetto::Manca, {}};
    mdi->show();
    Tick();
    mdi->frmSchermate->SSTab1->setTab(8);
    for (int language : {0, 1}) {
        mdi->frmFirmware->OptLng[static_cast<size_t>(language)]->click();
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            mdi->resize(size);
            Settle();
            mdi->grab().save(ShotsDir() + QStringLiteral("/service-image-missing-%1-%2.png")
                                              .arg(language == 0 ? "en" : "it")
                                              .arg(size.width()));
        }
    }
}

}  // namespace
