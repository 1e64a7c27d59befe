// The map from the program's port numbers (0 the USB interface, 1..19 COM1..COM19) to devices.
// root/bin/Ports.ini holds one "N=device" line per mapped port; a device is a tty path or "sim"
// (optionally "sim:OPTIONS"), the simulated unit. Unlisted numbers take the defaults:
// 0 -> /dev/ttyUSB0, n -> /dev/ttyS<n-1>. Both the program and PrjCom read the same file: the one
// PRJCOM_PORTS names, when set, in place of the installation's (tests, trials on another machine).
#pragma once
#include <QMap>
#include <QString>

namespace ports {

constexpr int HighestPort = 19;

// The file that holds the map, in the given bin folder.
QString mapFile(const QString& binDir);
// The map file the program and PrjCom read: in binDir, or when that is empty the installation's (the
// executable's folder, or the file PRJCOM_PORTS names).
QString mapPath(const QString& binDir = QString());

// Reads a map file; lines that are not "N=device" (comments, blanks, bad numbers) are skipped.
// A missing file gives an empty map.
QMap<int, QString> readMap(const QString& path);

// The device of a port without any map.
QString defaultDevice(int port);

// The device of a port by the map in binDir; when binDir is empty, by the installation's map (the
// executable's folder, or the file PRJCOM_PORTS names).
QString deviceForPort(int port, const QString& binDir = QString());

// Whether a device names the simulated unit, and the options after "sim:".
bool isSimulated(const QString& device);
QString simulatorOptions(const QString& device);

// Whether a device can be opened now: "sim" always; a tty is opened without becoming the
// controlling terminal and without blocking, and closed at once.
bool deviceExists(const QString& device);

// Whether port n exists, by the map in binDir (the installation's map when binDir is empty).
bool portExists(int port, const QString& binDir = QString());

// Whether a program holds the lock serial programs honour (flock) on a device: read from the kernel's
// list of locks, without taking it, which would refuse the port to a program opening it meanwhile.
bool lockHeld(const QString& device);

}  // namespace ports
