// The dashboard's own pictures: the lambda scale's colour run, the lamp icons and the switch picture
// (built-in and the installed file) with a socket under every LED.
#include "pages/dashboard/DashboardPictures.h"
#include "ui/Geometry.h"
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace dashboard;

TEST(DashboardPictures, LambdaScaleRunsFromGreenThroughYellowToRed) {
    const QImage s = ScalaLambda();
    ASSERT_EQ(s.size(), QSize(245, 13));
    struct Tratto { int da, a; QColor colore; };
    for (const Tratto& t : {Tratto{0, 99, QColor(0, 255, 0)}, Tratto{108, 136, QColor(255, 255, 0)},
                            Tratto{146, 244, QColor(255, 0, 0)}}) {
        for (int x = t.da; x <= t.a; ++x)
            for (int y : {0, 6, 12}) ASSERT_EQ(s.pixelColor(x, y), t.colore) << x << "," << y;
    }
    // In between the red rises before yellow and the green falls after it.
    for (int x = 100; x < 108; ++x) EXPECT_LT(s.pixelColor(x, 0).red(), s.pixelColor(x + 1, 0).red() + 1) << x;
    for (int x = 137; x < 146; ++x) EXPECT_GT(s.pixelColor(x, 0).green(), s.pixelColor(x + 1, 0).green()) << x;
}

TEST(DashboardPictures, LampIconsAreSquareLampsInTheirColours) {
    struct Caso { Lampada lampada; int r, g, b; };
    for (const Caso& c : {Caso{Lampada::Ciano, 0, 1, 1}, Caso{Lampada::Gialla, 1, 1, 0}, Caso{Lampada::Rossa, 1, 0, 0},
                          Caso{Lampada::Verde, 0, 1, 0}}) {
        const QImage img = IconaLampada(c.lampada);
        ASSERT_EQ(img.size(), QSize(22, 22));
        const QColor centro = img.pixelColor(13, 14);
        EXPECT_EQ(centro.red() > 128, c.r == 1);
        EXPECT_EQ(centro.green() > 128, c.g == 1);
        EXPECT_EQ(centro.blue() > 128, c.b == 1);
    }
    const QColor grigio = IconaLampada(Lampada::Grigia).pixelColor(13, 14);
    EXPECT_LT(std::abs(grigio.red() - grigio.green()) + std::abs(grigio.green() - grigio.blue()), 10);
}

TEST(DashboardPictures, SwitchPictureHasASocketUnderEveryLed) {
    const QString file = QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/switch.bmp");
    struct Caso { const char* what; QImage img; };
    const Caso casi[] = {{"built-in", ImmagineCommutatore()}, {"installed file", QImage(file)}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.img.size(), QSize(77, 73));
        for (const auto& off : OffsetLed) {
            // LED centre in picture pixels (the picture sits inside a two-pixel border).
            const int x = int(off[0] / geom::TwipsPerPixel) - 2 + 4, y = int(off[1] / geom::TwipsPerPixel) - 2 + 4;
            EXPECT_LT(c.img.pixelColor(x, y).lightness(), 30) << x << "," << y;
        }
    }
    EXPECT_EQ(QImageReader(file).format(), QByteArray("bmp"));
}

// Writes the built-in switch picture as the installation's file; run by hand when the drawing changes:
//   DASHBOARD_WRITE_SWITCH_BMP=data/root/lng/switch.bmp build/tests/pages_tests --gtest_filter='*WriteSwitch*'
TEST(DashboardPictures, WriteSwitchPictureFile) {
    const QByteArray path = qgetenv("DASHBOARD_WRITE_SWITCH_BMP");
    if (path.isEmpty()) GTEST_SKIP() << "set DASHBOARD_WRITE_SWITCH_BMP to write the picture";
    const QImage img = ImmagineCommutatore().convertToFormat(QImage::Format_RGB888);
    ASSERT_TRUE(img.save(QString::fromLocal8Bit(path), "BMP"));
}
