// The hourglass pointer for the length of a scope (see WaitCursor.h).
#include "ui/WaitCursor.h"
#include <QApplication>
#include <QCursor>

WaitCursor::WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        active_ = true;
    }
}

WaitCursor::~WaitCursor() {
    if (active_) QApplication::restoreOverrideCursor();
}
