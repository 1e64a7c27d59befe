// Painting of the drawn shape: interior, fill and an outline kept inside the widget's box.
#include "ui/Shape.h"
#include "ui/Geometry.h"
#include <QPainter>
#include <algorithm>

Shape::Shape(QWidget* parent, Kind kind) : QWidget(parent), kind_(kind) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Whatever paintEvent leaves unpainted shows what lies behind the shape.
    setAttribute(Qt::WA_NoSystemBackground);
}

void Shape::setKind(Kind k) { if (k != kind_) { kind_ = k; update(); } }
void Shape::setBackStyle(int style) { if (style != backStyle_) { backStyle_ = style; update(); } }
void Shape::setBackColor(uint32_t colour) { if (colour != backColor_) { backColor_ = colour; update(); } }
void Shape::setFillStyle(int style) { if (style != fillStyle_) { fillStyle_ = style; update(); } }
void Shape::setFillColor(uint32_t colour) { if (colour != fillColor_) { fillColor_ = colour; update(); } }
void Shape::setBorderStyle(int style) { if (style != borderStyle_) { borderStyle_ = style; update(); } }
void Shape::setBorderColor(uint32_t colour) { if (colour != borderColor_) { borderColor_ = colour; update(); } }
void Shape::setBorderWidth(int pixels) {
    // Limited before the comparison, so asking for 0 when the width is 1 repaints nothing.
    pixels = std::max(1, pixels);
    if (pixels != borderWidth_) { borderWidth_ = pixels; update(); }
}

// Layers go from back to front: interior, fill, outline. A solid fill therefore hides the
// interior.
void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool round = kind_ == Oval || kind_ == Circle;
    const bool rounded = kind_ == RoundedRectangle || kind_ == RoundedSquare;
    // Only curves are smoothed; straight edges stay on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, round || rounded);

    // Squares and circles keep equal sides, centred in the box.
    QRectF box = rect();
    if (kind_ == Square || kind_ == Circle || kind_ == RoundedSquare) {
        // A 30 by 20 box gives a side of 20, from x = 5 to 25.
        const qreal side = std::min(box.width(), box.height());
        box = QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    }
    // Kept as a real number so that half of an odd width is not cut: 3 pixels give an inset of
    // 1.5.
    const qreal bw = borderStyle_ != 0 ? borderWidth_ : 0;
    // The pen is centred on its path, so the path runs half a pen inside the box.
    const QRectF path = bw > 0 ? box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2) : box;
    const qreal radius = std::min(box.width(), box.height()) / 6;

    // Fills with the brush set by the caller. Straight forms ignore `r` and fill the whole box,
    // since their outline strips are painted over its edges afterwards.
    auto drawForm = [&](const QRectF& r) {
        if (!round && !rounded) { p.fillRect(box.toAlignedRect(), p.brush()); return; }
        if (round) p.drawEllipse(r);
        else p.drawRoundedRect(r, radius, radius);
    };

    p.setPen(Qt::NoPen);
    if (backStyle_ == 1) {
        p.setBrush(geom::colour(backColor_));
        drawForm(path);
    }
    // The sense is the reverse of backStyle_: here 0 is the solid one.
    if (fillStyle_ == 0) {
        p.setBrush(geom::colour(fillColor_));
        drawForm(path);
    }
    if (bw > 0) {
        const QColor c = geom::colour(borderColor_);
        if (round || rounded) {
            QPen pen(c, bw);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            drawForm(path);
        } else {
            // Straight outlines as four strips: exact to the pixel at any width.
            const QRect b = box.toAlignedRect();
            // At most half the shorter side, but at least one pixel: a width of 5 on a 10 by 4 box
            // becomes 2.
            const int w = std::min<int>(bw, std::max(1, std::min(b.width(), b.height()) / 2));
            p.fillRect(QRect(b.left(), b.top(), b.width(), w), c);
            // QRect::bottom() is the last row itself: with height 10 and `w` 2 the strip starts at
            // 9 - 2 + 1 = 8 and covers rows 8 and 9.
            p.fillRect(QRect(b.left(), b.bottom() - w + 1, b.width(), w), c);
            p.fillRect(QRect(b.left(), b.top(), w, b.height()), c);
            p.fillRect(QRect(b.right() - w + 1, b.top(), w, b.height()), c);
        }
    }
}
