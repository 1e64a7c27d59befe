// Painting, sizing and mouse reporting of the picture control.
#include "ui/ImageBox.h"
#include <QMouseEvent>
#include <QPainter>
#include "ui/SunkenBorder.h"

// Keeps a picture and its look as plain state that the setters change and paintEvent draws from. A
// setter that can alter the box's size calls fitToPicture before asking for a repaint. Sizing and
// painting both take the border's thickness from border(), so an unstretched picture exactly fills
// the inside.
ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {}

void ImageBox::setPicture(const QImage& image) {
    // Lamps are set on every refresh: the picture they already show needs no repaint.
    const bool uguale = image == picture_;
    // Must follow the comparison, which would otherwise always find the pictures equal.
    picture_ = image;
    fitToPicture();
    if (!uguale) update();
}

bool ImageBox::loadPicture(const QString& path) {
    QImage img;
    if (path.isEmpty() || !img.load(path) || img.isNull()) return false;
    setPicture(img);
    return true;
}

void ImageBox::setStretch(bool on) {
    stretch_ = on;
    fitToPicture();
    update();
}

void ImageBox::setBorderStyle(int style) {
    borderStyle_ = style;
    fitToPicture();
    update();
}

// No refit here: either look takes the same thickness.
void ImageBox::setAppearance(int look) {
    if (look == appearance_) return;
    appearance_ = look;
    update();
}

// A 32 x 32 picture with a border gives a 36 x 36 box; stretched or without a picture, the box
// keeps its size.
void ImageBox::fitToPicture() {
    if (stretch_ || picture_.isNull()) return;
    resize(picture_.width() + 2 * border(), picture_.height() + 2 * border());
}

void ImageBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int b = border();
    const QRect inside = rect().adjusted(b, b, -b, -b);
    if (!picture_.isNull()) {
        if (stretch_) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(inside, picture_);
        } else {
            p.drawImage(inside.topLeft(), picture_);
        }
    }
    if (b == 0) return;
    const QRect r = rect();
    if (appearance_ == 1) {
        drawSunkenBorder(p, r, palette());
    } else {
        // Flat: one dark line at the edge; the picture stays where the sunken look puts it.
        const QColor line = palette().color(QPalette::WindowText);
        // QRect's right() and bottom() are the last pixels inside, so all four lines stay within
        // the widget.
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), line);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), line);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
    }
}

// Accepting the press keeps it from the parent.
void ImageBox::mousePressEvent(QMouseEvent* e) {
    emit pressed(e->button());
    e->accept();
}

void ImageBox::mouseReleaseEvent(QMouseEvent* e) {
    emit released(e->button());
    e->accept();
}
