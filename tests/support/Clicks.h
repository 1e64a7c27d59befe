// A left click as the window system delivers it (press, then release) at a point of a widget, its
// centre unless one is given. Header-only.
#pragma once
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace fake {

inline void Clic(QWidget* w, QPointF p = {-1, -1}) {
    if (p.x() < 0) p = QPointF(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace fake
