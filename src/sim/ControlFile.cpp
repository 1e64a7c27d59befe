// Option lines appended to a file, applied to the simulated unit as they come.
#include "sim/ControlFile.h"
#include "sim/ControlUnit.h"
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace sim {

void ControlFile::apply(ControlUnit& unit, const char* who) {
    if (path_.isEmpty()) return;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= read_) return;
    f.seek(read_);
    const QByteArray added = f.readAll();
    read_ += added.size();
    partial_ += added;
    int nl;
    while ((nl = partial_.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(partial_.left(nl)).trimmed();
        partial_.remove(0, nl + 1);
        QString error;
        if (!line.isEmpty() && !unit.applyOptions(line, &error))
            std::fprintf(stderr, "%s: simulated unit: %s\n", who, qPrintable(error));
    }
}

QString ControlFile::takeFrom(QString& options) {
    QString path;
    QStringList rest;
    for (const QString& item : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (item.trimmed().startsWith(QLatin1String("control="))) path = item.section(QLatin1Char('='), 1).trimmed();
        else rest << item;
    }
    options = rest.join(QLatin1Char(','));
    return path;
}

}  // namespace sim
