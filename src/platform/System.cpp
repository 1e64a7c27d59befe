// The executable's folder and the locale queries.
#include "platform/System.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace platform {

QString executableDir() {
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
    // Without an application object (command-line helpers, early start-up) ask the kernel.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

QString decimalSeparator() { return QLocale::system().decimalPoint(); }

QString groupSeparator() { return QLocale::system().groupSeparator(); }

}  // namespace platform
