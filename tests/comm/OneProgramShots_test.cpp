// Pictures for looking at by eye: the port search naming a port another program holds, at 1024 x 768
// and 1920 x 1080, and the start-up box of a second program on an installation in use, in English and
// Italian. Run by hand, under a display server as the program runs:
//   ONE_PROGRAM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/comm_tests --gtest_filter='*OneProgramShots*'
#include "comm/FrmRicercaPorta.h"
#include "platform/FolderLock.h"
#include "support/BoxShots.h"
#include "support/LiveUnit.h"
#include "support/OtherPrjCom.h"

#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

QString ShotsDir() { return qEnvironmentVariable("ONE_PROGRAM_SHOTS_DIR"); }
const char* LanguageName(const char* language) { return QByteArray(language) == "0" ? "en" : "it"; }

TEST(OneProgramShots, TheSearchNamingAPortInUse) {
    if (ShotsDir().isEmpty()) GTEST_SKIP() << "set ONE_PROGRAM_SHOTS_DIR to take the pictures";
    QDir().mkpath(ShotsDir());
    for (const char* language : {"0", "1"}) {
        live::LiveUnit unit;
        unit.write("lng/Dm3.con", QByteArray(language) + "\r\n");
        ASSERT_TRUE(Lingue.LoadDizionario());
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(3));
        unit.write("bin/PortCom.ini", "3\r\n");
        fake::OtherPrjCom altro;
        ASSERT_EQ(altro.open(3)[0], 1);
        int fatte = 0;
        const auto fotografa = unit.every(50, [&] {
            if (fatte > 0 || !unit.mdi || unit.mdi->frmRicercaPorta->LblNote->text().isEmpty())
                return;
            for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
                unit.mdi->resize(size);
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                unit.mdi->grab().save(ShotsDir() + QStringLiteral("/search-port-in-use-%1x%2-%3.png")
                                                       .arg(size.width())
                                                       .arg(size.height())
                                                       .arg(QLatin1String(LanguageName(language))));
                ++fatte;
            }
            ModMain::FlagLavoraScollegato = 1;
        });
        unit.start();
        ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 60));
        EXPECT_EQ(fatte, 2);
    }
}

TEST(OneProgramShots, TheStartUpBoxOfASecondProgram) {
    if (ShotsDir().isEmpty()) GTEST_SKIP() << "set ONE_PROGRAM_SHOTS_DIR to take the pictures";
    QDir().mkpath(ShotsDir());
    qputenv("GASTOOL_SKIP_SPLASH", "1");
    for (const char* language : {"0", "1"}) {
        live::LiveUnit unit;
        unit.write("lng/Dm3.con", QByteArray(language) + "\r\n");
        ASSERT_TRUE(Lingue.LoadDizionario());
        const platform::FolderLock primo(unit.root.path());   // the first program's hold
        int fatte = 0;
        const auto timer = fake::FotografaBox([&](const QMessageBox&) {
            ++fatte;
            return fake::RispostaBox(ShotsDir() + QStringLiteral("/startup-already-open-%1.png")
                                                      .arg(QLatin1String(LanguageName(language))));
        });
        EXPECT_FALSE(ModMain::Avvio(unit.root.path()));
        EXPECT_EQ(fatte, 1);
    }
}

}  // namespace
