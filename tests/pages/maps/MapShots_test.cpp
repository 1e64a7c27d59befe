// Pictures of the map page (band and free mode) and the compensation page for looking at by eye.
// Run by hand, under a display server as the program runs:
//   MAPS_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       build/tests/pages_tests --gtest_filter='*MapShots*'
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmEnterValue.h"
#include "pages/maps/FrmMatrix.h"
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Spins the event loop a few times after show() so that layout and painting have settled, and only
// then runs `dopo`, whose cursor placement depends on the final cell geometry. A failed save ends
// this helper alone; the caller goes on to the next picture.
void Foto(QWidget* w, const QString& dir, const char* nome, const std::function<void()>& dopo = {}) {
    w->show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (dopo) dopo();
    ASSERT_TRUE(w->grab().save(dir + QLatin1Char('/') + QLatin1String(nome) + QStringLiteral(".png")));
}

TEST(MapShots, GrabBothPages) {
    const QString dir = qEnvironmentVariable("MAPS_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set MAPS_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    QTemporaryDir radice;
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    const QString con = radice.path() + QStringLiteral("/Dm3.con");
    {
        // The inner scope closes the file, flushing its contents to disk before Lingue is given
        // the path.
        QFile f(con);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0\r\n");
    }
    Lingue.SetPathDizionario(QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/Dm3.diz"));
    Lingue.SetPathAttualeLingua(con);
    ASSERT_TRUE(Lingue.LoadDizionario());
    QFile scala(QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/ConfigScale.ini"));
    ASSERT_TRUE(scala.open(QIODevice::ReadOnly));
    ModMain::RigheConfigScale = QString::fromLatin1(scala.readAll()).split(QStringLiteral("\r\n"));
    // With bare LF line ends the CRLF split yields a single item; joining gives the text back
    // unchanged, to be split at LF.
    if (ModMain::RigheConfigScale.size() < 3)
        ModMain::RigheConfigScale = ModMain::RigheConfigScale.join(QString()).split(QLatin1Char('\n'));

    ModBlck::Blocchi.assign(12, Blocco{});
    ModBlck::Blocchi[BloccoMisure].Val.assign(60, 0);
    ModBlck::Blocchi[BloccoMisure].Val[37] = 1;
    // Val[43] places the marker on the gas temperature table, Val[42] the one on the reducer
    // table.
    ModBlck::Blocchi[BloccoMisure].Val[43] = 22;
    ModBlck::Blocchi[BloccoMisure].Val[42] = 61;
    ModBlck::Blocchi[BloccoMisure].Val[33] = 1250;
    ModBlck::Blocchi[BloccoStato].Val.assign(7, 0);
    ModBlck::Blocchi[BloccoStato].Val[1] = 3;
    for (int b : {7, 8, 9}) {
        auto& r = ModBlck::Blocchi[b];
        r.Val.assign(32, 0);
        // Points are axis and percentage pairs: point 1 fills Val[0] and Val[1], point 15 Val[28]
        // and Val[29]. Val[30] stays free for the enable flag, off for block 9 alone.
        for (int c = 1; c <= 15; ++c) {
            r.Val[2 * (c - 1)] = b == 9 ? 250 * c : 10 * c - 30;
            r.Val[2 * (c - 1) + 1] = 8 - c;
        }
        r.Val[30] = b != 9;
    }
    // The remainder keeps its sign, so both signs appear: row 0, column 23 gives -3, stored as
    // 0xFD.
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 24; ++c) ModBlck::MappaCorrezione[r][c] = static_cast<uint8_t>((r - c) % 20);

    FrmMatrix m;
    m.resize(1100, 560);
    m.CambiaTipoGriglia(PaginaMappaFasce);
    // Indexes count from zero: this is grid row 8, column 10, filled with -2.
    Foto(&m, dir, "map-bands", [&] { m.VisualizzaPuntoMatrice(7, 9); });
    m.CambiaTipoGriglia(PaginaMappaLibera);
    Foto(&m, dir, "map-free", [&] { m.VisualizzaPuntoMatrice(7, 9); });

    FrmCompensa f;
    f.resize(1100, 560);
    f.AggiornaTabelledaVettori();
    Foto(&f, dir, "compensation", [&] { f.VisualizzaPuntoTabella(); });

    FrmEnterValue d;
    Foto(&d, dir, "value-dialog");
}

}  // namespace
