// Drawing of the dashboard's own pictures. They are drawn by code so that the program carries them
// without extra files; the switch picture is also written to the installation as lng/switch.bmp.
#include "pages/dashboard/DashboardPictures.h"
#include "ui/Geometry.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace dashboard {

namespace {

QColor ColoreLampada(Lampada c) {
    switch (c) {
    case Lampada::Ciano: return QColor(0, 220, 255);
    case Lampada::Gialla: return QColor(255, 220, 0);
    case Lampada::Rossa: return QColor(235, 20, 20);
    case Lampada::Verde: return QColor(20, 210, 40);
    case Lampada::Grigia: break;
    }
    return QColor(150, 150, 150);
}

}  // namespace

QImage IconaLampada(Lampada colore) {
    QImage img(LatoIconaPixel, LatoIconaPixel, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = ColoreLampada(colore);

    // Bezel: a dark rounded square with a lighter inner edge.
    const QRectF bezel(1, 1, 20, 20);
    QLinearGradient bordo(bezel.topLeft(), bezel.bottomRight());
    bordo.setColorAt(0, QColor(90, 90, 90));
    bordo.setColorAt(1, QColor(30, 30, 30));
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(bordo);
    p.drawRoundedRect(bezel, 4, 4);

    // Lens: the lamp colour, brighter towards the upper left, darker at the rim.
    const QRectF lente(4, 4, 14, 14);
    QRadialGradient luce(QPointF(8.5, 8.5), 10);
    luce.setColorAt(0, base.lighter(160));
    luce.setColorAt(0.55, base);
    luce.setColorAt(1, base.darker(150));
    p.setPen(QPen(base.darker(200), 0.8));
    p.setBrush(luce);
    p.drawRoundedRect(lente, 2.5, 2.5);

    // A small highlight.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QRectF(6, 5.5, 5, 3));
    return img;
}

QImage ScalaLambda() {
    QImage img(LarghezzaScalaPixel, AltezzaScalaPixel, QImage::Format_RGB32);
    for (int x = 0; x < LarghezzaScalaPixel; ++x) {
        int r = 0, g = 255;
        if (x <= 99) {            // pure green
            r = 0;
        } else if (x < 108) {     // green into yellow
            r = (255 * (x - 99)) / 9;
        } else if (x <= 136) {    // yellow
            r = 255;
        } else if (x < 146) {     // yellow into red
            r = 255;
            g = 255 - (255 * (x - 136)) / 10;
        } else {                  // pure red
            r = 255;
            g = 0;
        }
        const QRgb c = qRgb(r, g, 0);
        for (int y = 0; y < AltezzaScalaPixel; ++y) img.setPixel(x, y, c);
    }
    return img;
}

QImage ImmagineCommutatore() {
    const int W = LarghezzaCommutatorePixel, H = AltezzaCommutatorePixel;
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(QColor(24, 26, 30));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Body: a dark moulded panel with a soft bevel.
    QLinearGradient corpo(0, 0, 0, H);
    corpo.setColorAt(0, QColor(74, 80, 88));
    corpo.setColorAt(0.5, QColor(48, 52, 58));
    corpo.setColorAt(1, QColor(30, 33, 37));
    p.setPen(QPen(QColor(110, 116, 124), 1));
    p.setBrush(corpo);
    p.drawRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 7, 7);
    p.setPen(QPen(QColor(18, 20, 23), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 2.5, W - 5, H - 5), 5.5, 5.5);

    // LED sockets where the LEDs are drawn over the picture: picture pixel = (twips offset - border) / 15.
    const int bordo = 2;
    for (const auto& off : OffsetLed) {
        const double cx = off[0] / geom::TwipsPerPixel - bordo + LatoLed / geom::TwipsPerPixel / 2;
        const double cy = off[1] / geom::TwipsPerPixel - bordo + LatoLed / geom::TwipsPerPixel / 2;
        QRadialGradient anello(QPointF(cx, cy), 5.6);
        anello.setColorAt(0.7, QColor(10, 10, 10));
        anello.setColorAt(0.85, QColor(150, 156, 164));
        anello.setColorAt(1, QColor(40, 44, 48));
        p.setPen(Qt::NoPen);
        p.setBrush(anello);
        p.drawEllipse(QPointF(cx, cy), 5.6, 5.6);
    }

    // Level marks over the bottom row: five bars rising from the reserve (left) to full (right).
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        const int cx = int(OffsetLed[4 - i][0] / geom::TwipsPerPixel) - bordo + 4;
        const int h = 2 + (3 * i) / 2;
        p.fillRect(QRect(cx - 2, 56 - h, 4, h), i == 0 ? QColor(220, 70, 60) : QColor(190, 196, 204));
    }

    // The push button: a metal ring round a dark face carrying the changeover arrows.
    const QPointF centro(W / 2.0, 30.5);
    QRadialGradient anello(centro - QPointF(4, 5), 22);
    anello.setColorAt(0, QColor(235, 238, 242));
    anello.setColorAt(0.6, QColor(150, 156, 164));
    anello.setColorAt(1, QColor(70, 74, 80));
    p.setBrush(anello);
    p.setPen(QPen(QColor(20, 22, 25), 1));
    p.drawEllipse(centro, 17, 17);
    QRadialGradient faccia(centro - QPointF(3, 4), 16);
    faccia.setColorAt(0, QColor(70, 76, 84));
    faccia.setColorAt(1, QColor(22, 24, 28));
    p.setBrush(faccia);
    p.setPen(QPen(QColor(15, 16, 18), 1));
    p.drawEllipse(centro, 13.5, 13.5);

    // Two curved arrows chasing each other round the button's centre.
    QPen freccia(QColor(120, 230, 110), 2.2, Qt::SolidLine, Qt::RoundCap);
    const double r = 7.5;
    const QRectF arco(centro.x() - r, centro.y() - r, 2 * r, 2 * r);
    auto punta = [&](double gradi, const QColor& c) {
        // An arrowhead at the arc's end, pointing along the arc (counter-clockwise).
        const double a = gradi * M_PI / 180.0;
        const QPointF tip(centro.x() + r * std::cos(a), centro.y() - r * std::sin(a));
        const QPointF dir(-std::sin(a), -std::cos(a));   // tangent, counter-clockwise on screen
        const QPointF nor(std::cos(a), -std::sin(a));
        QPainterPath pp;
        pp.moveTo(tip + dir * 3.2);
        pp.lineTo(tip - nor * 3.0);
        pp.lineTo(tip + nor * 3.0);
        pp.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(pp);
    };
    p.setBrush(Qt::NoBrush);
    p.setPen(freccia);
    p.drawArc(arco, 20 * 16, 130 * 16);
    punta(150, freccia.color());
    QPen freccia2(QColor(255, 170, 40), 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(freccia2);
    p.setBrush(Qt::NoBrush);
    p.drawArc(arco, 200 * 16, 130 * 16);
    punta(330, freccia2.color());
    return img;
}

ImageBox* NuovaScalaLambda(QWidget* parent, const char* name) {
    auto* i = new ImageBox(parent);
    i->setObjectName(QLatin1String(name));
    i->setStretch(true);
    i->setPicture(ScalaLambda());
    return i;
}

Shape* NuovoCursoreLambda(QWidget* parent, const char* name, Shape::Kind kind) {
    constexpr uint32_t AzzurroCursore = 16744576, Nero = 0;
    auto* s = new Shape(parent, kind);
    s->setObjectName(QLatin1String(name));
    s->setBackStyle(1);
    s->setBackColor(AzzurroCursore);
    s->setBorderColor(Nero);
    s->setBorderWidth(2);
    return s;
}

}  // namespace dashboard
