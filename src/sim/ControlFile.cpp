// Option lines appended to a file, applied to the simulated unit as they come.
#include "sim/ControlFile.h"
#include "sim/ControlUnit.h"
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace sim {

namespace {

template <typename Bytes>
QByteArray hex(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex().toUpper();
}

}  // namespace

// A block holding 3 and 7 comes out as "b0=3,7 ", and one with no values still shows as "b0= ".
QByteArray report(ControlUnit& unit) {
    QByteArray line;
    for (int b = 0; b < unit.layout().count(); ++b) {
        line += "b" + QByteArray::number(b) + "=";
        const std::vector<int32_t>& values = unit.values(b);
        for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + QByteArray::number(values[i]);
        line += ' ';
    }
    quint64 fnv = 1469598103934665603ull;   // FNV-1a: any change of the flash changes it
    for (uint8_t byte : unit.flash()) fnv = (fnv ^ byte) * 1099511628211ull;
    line += "map=" + hex(unit.map(false)) + " obd=" + hex(unit.map(true)) + " params=" + hex(unit.mapParameters()) +
            " id=" + hex(unit.identification()) + " programming=" + QByteArray::number(unit.programming() ? 1 : 0) +
            " incomplete=" + QByteArray::number(unit.firmwareIncomplete() ? 1 : 0) +
            " flash=" + QByteArray::number(fnv, 16).toUpper();
    return line;
}

void ControlFile::apply(ControlUnit& unit, const char* who, const std::function<void(const QByteArray&)>& answer) {
    if (path_.isEmpty()) return;
    QFile f(path_);
    // The file is opened afresh on each call, so one that does not exist yet, or has not grown
    // past read_, is simply looked at again next time.
    if (!f.open(QIODevice::ReadOnly) || f.size() <= read_) return;
    f.seek(read_);
    const QByteArray added = f.readAll();
    read_ += added.size();
    // A line may arrive in pieces: "rpm=30" waits here until "00" and its newline follow, and is
    // then applied once as rpm=3000.
    partial_ += added;
    int nl;
    while ((nl = partial_.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(partial_.left(nl)).trimmed();
        // Taken out before it is acted on, so that the continue below moves on to the next line
        // instead of meeting this one again.
        partial_.remove(0, nl + 1);
        if (line == QLatin1String("report")) {
            if (answer) answer(report(unit));
            else std::fprintf(stderr, "%s: simulated unit: %s\n", who, report(unit).constData());
            continue;
        }
        QString error;
        // Blank lines are skipped, and a refused line does not stop those after it.
        if (!line.isEmpty() && !unit.applyOptions(line, &error))
            std::fprintf(stderr, "%s: simulated unit: %s\n", who, qPrintable(error));
    }
}

QString ControlFile::takeFrom(QString& options) {
    QString path;
    QStringList rest;
    for (const QString& item : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Everything after the first "=" is the path, so "control=/tmp/a=b" gives "/tmp/a=b", but
        // a comma ends it; of several control items the last one counts.
        if (item.trimmed().startsWith(QLatin1String("control="))) path = item.section(QLatin1Char('='), 1).trimmed();
        else rest << item;
    }
    options = rest.join(QLatin1Char(','));
    return path;
}

}  // namespace sim
