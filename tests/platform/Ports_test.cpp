// The port map: reading Ports.ini, defaults, and the existence probe.
#include "platform/Ports.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The file is flushed and closed when `f` goes out of scope, so a reader called next sees it
// whole. A failed open ends only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

}  // namespace

TEST(Ports, DefaultsWithoutAMap) {
    const struct {
        int port;
        const char* device;
    } cases[] = {{0, "/dev/ttyUSB0"}, {1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {19, "/dev/ttyS18"}};
    // No map file is in here, so the lookup has to fall back: port 0 is the USB adapter, port n
    // from 1 on is ttyS(n-1), as 19 gives ttyS18.
    QTemporaryDir empty;
    for (const auto& c : cases) {
        EXPECT_EQ(ports::defaultDevice(c.port), QString::fromLatin1(c.device));
        EXPECT_EQ(ports::deviceForPort(c.port, empty.path()), QString::fromLatin1(c.device));
    }
}

TEST(Ports, MapLinesOverrideDefaultsAndBadLinesAreSkipped) {
    QTemporaryDir dir;
    writeFile(ports::mapFile(dir.path()),
              "; comment\r\n0=sim\r\n3 = /dev/pts/7 \n\nx=/dev/bad\n25=/dev/toohigh\n4=\n5=sim:cng\r\n");
    const QMap<int, QString> map = ports::readMap(ports::mapFile(dir.path()));
    // Ports 0, 3 and 5 remain; the key `x`, the port 25 and the empty value of 4 leave no entry.
    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(ports::deviceForPort(0, dir.path()), "sim");
    EXPECT_EQ(ports::deviceForPort(3, dir.path()), "/dev/pts/7");
    // Its line was skipped, so the default holds: 4 - 1 = 3.
    EXPECT_EQ(ports::deviceForPort(4, dir.path()), "/dev/ttyS3");
    EXPECT_EQ(ports::deviceForPort(5, dir.path()), "sim:cng");
    EXPECT_EQ(ports::simulatorOptions("sim:cng"), "cng");
    EXPECT_TRUE(ports::isSimulated("sim"));
    EXPECT_FALSE(ports::isSimulated("/dev/simx"));
}

TEST(Ports, ExistenceProbe) {
    QTemporaryDir dir;
    // A pseudo-terminal stands in for a serial port that is there.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns a static buffer, so it is copied at once. The master stays open until the
    // probes are done, since closing it removes the slave.
    const QString slave = QString::fromLatin1(ptsname(master));
    writeFile(ports::mapFile(dir.path()), "0=sim\r\n1=" + slave.toLatin1() + "\r\n2=/dev/no-such-tty\r\n");
    EXPECT_TRUE(ports::portExists(0, dir.path()));
    EXPECT_TRUE(ports::portExists(1, dir.path()));
    EXPECT_FALSE(ports::portExists(2, dir.path()));
    EXPECT_FALSE(ports::deviceExists(QString()));
    ::close(master);
}
