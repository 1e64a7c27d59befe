// Pictures of the service page during a firmware update (while writing, after success, after a
// failure) and of the unit-information page opened from it, in English and Italian, at two window
// sizes, for looking at by eye. Run by hand, under a display server as the program runs:
//   SERVICE_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/pages_tests --gtest_filter='*ServiceShots*'
#include "ReflashFixture.h"
#include "lingue/ClsLingue.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/service/Reflash.h"
#include <QCoreApplication>
#include <QDir>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using namespace reflashtest;

class ServiceShots : public ReflashTest {
protected:
    void Salva(const QString& nome) {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        mdi->grab().save(dir + QStringLiteral("/") + nome + QStringLiteral(".png"));
    }
    QString dir;
};

TEST_F(ServiceShots, UpdateAndUnitInformation) {
    dir = qEnvironmentVariable("SERVICE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set SERVICE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (const int lingua : {0, 1}) {
        Clic(pagina()->OptLng[size_t(lingua)]);
        ASSERT_EQ(Lingue.IdLingua(), lingua);
        const QString l = lingua == 0 ? QStringLiteral("en") : QStringLiteral("it");
        for (const QSize misura : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QString m = l + QLatin1Char('-') + QString::number(misura.width());
            mdi->resize(misura);
            int blocchi = 0;
            dopoTrama = [&](const ByteString& f) {
                if (uint8_t(f[3]) == EcuScriviFlash && ++blocchi == 9) Salva(QStringLiteral("writing-") + m);
            };
            ASSERT_NO_FATAL_FAILURE(Aggiorna());
            ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore);
            Salva(QStringLiteral("success-") + m);
            dopoTrama = nullptr;
            Tick();
            Tick();   // reconnected: the service page again

            link->failUnitCommand(EcuScriviFlash, fake::Fault::StatusZero, 5);
            ASSERT_NO_FATAL_FAILURE(Aggiorna());
            Salva(QStringLiteral("failure-") + m);
            prompts->answers.push_back(prompt::Answer::Yes);
            Clic(pagina()->CmdCancel);
            Tick();
            Tick();
            Salva(QStringLiteral("unfinished-") + m);
            Reflash::CancellaSospeso();

            Clic(pagina()->CmdAbout);
            Salva(QStringLiteral("about-") + m);
            Clic(mdi->frmAbout->CmdExitfromAbout);
        }
    }
}

}  // namespace
