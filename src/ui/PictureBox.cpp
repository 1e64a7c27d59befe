// The picture box's persistent canvas: resized with the widget keeping its drawing, boxes in twips.
#include "ui/PictureBox.h"
#include "ui/Geometry.h"
#include <QPainter>
#include "ui/SunkenBorder.h"
#include <algorithm>
#include <cmath>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(uint32_t colour) {
    backColor_ = colour;
    update();
}

void PictureBox::setBorderStyle(int style) {
    borderStyle_ = style;
    resizeEvent(nullptr);
    update();
}

void PictureBox::cls() {
    canvas_.fill(geom::colour(backColor_));
    update();
}

QRect PictureBox::pixelBox(double x1, double y1, double x2, double y2) const {
    // Twips to whole pixels by truncation toward minus infinity, corners in any order, both included.
    auto pix = [](double tw) {
        const double p = std::floor(tw / geom::TwipsPerPixel);
        return static_cast<int>(std::clamp(p, -1.0e6, 1.0e6));
    };
    const int a = pix(x1), b = pix(x2), c = pix(y1), d = pix(y2);
    return QRect(QPoint(std::min(a, b), std::min(c, d)), QPoint(std::max(a, b), std::max(c, d)));
}

void PictureBox::drawBoxes(std::span<const Box> boxes) {
    if (canvas_.isNull() || boxes.empty()) return;
    // One painter for them all: a bar of several boxes is redrawn on every refresh.
    QPainter p(&canvas_);
    for (const Box& b : boxes) {
        const QRect r = pixelBox(b.x1, b.y1, b.x2, b.y2);
        const QColor c = geom::colour(b.colour);
        if (b.filled) {
            p.fillRect(r, c);
            continue;
        }
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    }
    update();
}

void PictureBox::resizeEvent(QResizeEvent*) {
    const QSize inside(std::max(1, width() - 2 * border()), std::max(1, height() - 2 * border()));
    if (canvas_.size() == inside) return;
    QImage next(inside, QImage::Format_RGB32);
    next.fill(geom::colour(backColor_));
    if (!canvas_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, canvas_);
    }
    canvas_ = next;
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int b = border();
    p.drawImage(b, b, canvas_);
    if (b == 0) return;
    drawSunkenBorder(p, rect(), palette());
}
