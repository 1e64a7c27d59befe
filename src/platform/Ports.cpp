// Port map file, default devices, the non-blocking existence probe and the port's lock.
#include "platform/Ports.h"

#include "platform/System.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ports {

// A port number becomes a device string through a chain of lookups: the map file is chosen, parsed
// afresh, and a fixed rule covers the numbers it does not list. Nothing is cached, so an edited
// map counts from the next lookup. The two probes work on the device string alone: one briefly
// opens the device, the other only reads the kernel's lock table.
QString mapFile(const QString& binDir) { return binDir + QStringLiteral("/Ports.ini"); }

QString mapPath(const QString& binDir) {
    // A given folder wins even when PRJCOM_PORTS is set.
    if (!binDir.isEmpty()) return mapFile(binDir);
    const QByteArray named = qgetenv("PRJCOM_PORTS");
    return named.isEmpty() ? mapFile(platform::executableDir()) : QFile::decodeName(named);
}

QMap<int, QString> readMap(const QString& path) {
    QMap<int, QString> map;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return map;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();   // also drops a CR of CR LF
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Rejects both a missing '=' (-1) and an empty key (0).
        if (eq <= 0) continue;
        bool ok = false;
        const int port = line.left(eq).trimmed().toInt(&ok);
        // Only the first '=' splits, so "3=sim:a=b" maps port 3 to "sim:a=b".
        const QString device = line.mid(eq + 1).trimmed();
        if (!ok || port < 0 || port > HighestPort || device.isEmpty()) continue;
        // A port listed twice keeps its last valid line.
        map.insert(port, device);
    }
    return map;
}

QString defaultDevice(int port) {
    if (port == 0) return QStringLiteral("/dev/ttyUSB0");
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

QString deviceForPort(int port, const QString& binDir) {
    const QMap<int, QString> map = readMap(mapPath(binDir));
    return map.value(port, defaultDevice(port));
}

bool isSimulated(const QString& device) {
    return device == QLatin1String("sim") || device.startsWith(QLatin1String("sim:"));
}

QString simulatorOptions(const QString& device) {
    return device.startsWith(QLatin1String("sim:")) ? device.mid(4) : QString();
}

bool deviceExists(const QString& device) {
    if (isSimulated(device)) return true;
    if (device.isEmpty()) return false;
    // Without O_NONBLOCK the open could wait for a carrier. Missing read or write permission also
    // counts as absent.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool portExists(int port, const QString& binDir) { return deviceExists(deviceForPort(port, binDir)); }

bool lockHeld(const QString& device) {
    struct stat of {};
    // stat follows symbolic links, so a link matches a lock taken on its target.
    if (::stat(QFile::encodeName(device).constData(), &of) != 0) return false;
    char file[64];
    // Mirrors the table's hex device and decimal inode. The enclosing spaces keep inode 3 from
    // matching 34.
    std::snprintf(file, sizeof file, " %02x:%02x:%lu ", major(of.st_dev), minor(of.st_dev),
                  static_cast<unsigned long>(of.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 4711 00:19:3 0 EOF"; a program waiting for the lock has "->" after the number.
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line))
        if (line.find(" FLOCK ") != std::string::npos && line.find("->") == std::string::npos &&
            line.find(file) != std::string::npos)
            return true;
    return false;
}

}  // namespace ports
