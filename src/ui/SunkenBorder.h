// The classic two-pixel sunken border that picture controls draw around their inside area.
#pragma once
#include <QPainter>
#include <QPalette>
#include <QRect>

// Draws the frame from one-pixel strips in two nested rings, dark at the top and left and light at
// the bottom and right, inside the given rectangle.
inline void drawSunkenBorder(QPainter& p, const QRect& r, const QPalette& pal) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), pal.color(QPalette::Mid));
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), pal.color(QPalette::Mid));
    p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), pal.color(QPalette::Shadow));
    p.fillRect(QRect(r.left() + 1, r.top() + 1, 1, r.height() - 2), pal.color(QPalette::Shadow));
    // Drawn after the dark strips, so the light colour takes the two corners they share, bottom
    // left and top right.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), pal.color(QPalette::Light));
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), pal.color(QPalette::Light));
    p.fillRect(QRect(r.left() + 1, r.bottom() - 1, r.width() - 2, 1), pal.color(QPalette::Midlight));
    p.fillRect(QRect(r.right() - 1, r.top() + 1, 1, r.height() - 2), pal.color(QPalette::Midlight));
}
