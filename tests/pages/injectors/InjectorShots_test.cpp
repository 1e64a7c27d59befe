// Pictures of the injector page and the petrol-contribution page for looking at by eye, with the
// installed dictionary and scale file, at the largest and smallest page sizes.
// Run by hand, under a display server as the program runs:
//   INJECTOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       build/tests/pages_tests --gtest_filter='*InjectorShots*'
#include "pages/injectors/FrmInjSet.h"
#include "pages/injectors/FrmParam.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Shows the widget and runs the queued layout and paint events before grabbing it, so the picture
// has the laid-out page. dir must already exist, since save creates no folders. A failed ASSERT
// returns only from this helper: the test is marked failed but goes on to the next picture.
void Salva(QWidget* w, const QString& dir, const QString& nome) {
    w->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png")));
}

TEST(InjectorShots, GrabBothPages) {
    const QString dir = qEnvironmentVariable("INJECTOR_SHOTS_DIR");
    // Without the variable the test skips before touching any global state, so an ordinary run of
    // the suite writes no pictures.
    if (dir.isEmpty()) GTEST_SKIP() << "set INJECTOR_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    QTemporaryDir radice;
    const QString lng = QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/");
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    const QString con = radice.path() + QStringLiteral("/Dm3.con");
    QFile f(con);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0\r\n");
    // Closing flushes the bytes to disk before the path is handed to Lingue.
    f.close();
    Lingue.SetPathDizionario(lng + QStringLiteral("Dm3.diz"));
    Lingue.SetPathAttualeLingua(con);
    ASSERT_TRUE(Lingue.LoadDizionario());
    ModMain::RigheConfigScale = ModBlck::LeggiFileQualsiasi(lng + QStringLiteral("ConfigScale.ini"));
    ModBlck::LeggiTipo_Inj_SensLevel_Lambda(ModMain::RigheConfigScale);

    ModBlck::Blocchi.assign(12, Blocco{});
    const int sizes[12] = {6, 50, 7, 48, 10, 10, 10, 10, 10, 10, 10, 71};
    for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
    // Taken only after Blocchi has its final size, because another assign there would leave these
    // references dangling.
    auto& b1 = ModBlck::Blocchi[BloccoMisure].Val;
    auto& b3 = ModBlck::Blocchi[BloccoConfigurazione].Val;
    b3[1] = 4;
    for (int i = 0; i < 8; ++i) {
        // Bytes 16 down to 13 become 4, 4, 3, 4 and bytes 12 down to 9 become 0, so the lists show
        // differing modes.
        b3[16 - i] = i < 4 ? (i == 2 ? 3 : 4) : 0;
        // The page's bars work in steps of 64, so these values run from -128 (bar at -2) to 320
        // (bar at 5).
        b3[24 - i] = (i - 2) * 64;
        b1[7 - i] = 4100 + 37 * i;
        b1[15 - i] = 3200 + 23 * i;
    }
    // front() on an empty list is undefined, so the type code then stays 0.
    if (!ModBlck::TipiIniettore.empty()) b3[4] = ModBlck::TipiIniettore.front().Codice;
    b3[36] = 1992;
    b3[34] = 200;
    ModBlck::ParametriMappa[10] = 0x21;
    // The rpm window is held in hundreds: 30 and 45 mean 3000 to 4500 rpm.
    ModBlck::ParametriMappa[12] = 30;
    ModBlck::ParametriMappa[13] = 45;

    const struct { const char* nome; QSize inj, param; } misure[] = {
        {"large", QSize(1240, 990), QSize(1240, 860)}, {"small", QSize(755, 600), QSize(755, 480)}};
    for (const auto& m : misure) {
        FrmInjSet p;
        p.resize(m.inj);
        p.show();
        p.AggiornaSelezioni(true);
        p.AggiornaTempiInj();
        Salva(&p, dir, QStringLiteral("FrmInjSet-%1").arg(QLatin1String(m.nome)));
        p.Form_KeyUp('J', 1 | 2 | 4);
        Salva(&p, dir, QStringLiteral("FrmInjSet-panel-%1").arg(QLatin1String(m.nome)));
        p.Form_KeyUp('J', 1 | 2 | 4);
        FrmParam q;
        q.resize(m.param);
        q.show();
        q.AggiornaSelezioni();
        Salva(&q, dir, QStringLiteral("FrmParam-%1").arg(QLatin1String(m.nome)));
    }
}

}  // namespace
