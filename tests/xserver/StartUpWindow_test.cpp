// The program started as an installer starts it, on a workshop laptop's 1024 x 768 screen: an X server
// of that size of its own, the program itself run there as a process, and its main window's place read
// back from the X server once it is shown.
#include "comm/MDIFrm.h"
#include "support/LiveUnit.h"
#include "support/XServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <gtest/gtest.h>
#include <map>

namespace {

// xdotool on `display`, to its end: what it printed, or nothing when it failed.
QByteArray xdotoolOn(const std::string& display, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    // xdotool's own --sync waits for the window; this only ends a broken run.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

// The place of an X window, as the X server has it.
QRect placeOf(const std::string& display, const QByteArray& window) {
    std::map<QByteArray, int> v;
    for (const QByteArray& line : xdotoolOn(display, {"getwindowgeometry", "--shell", QString::fromLatin1(window)}).split('\n'))
        if (const int eq = line.indexOf('='); eq > 0) v[line.left(eq)] = line.mid(eq + 1).toInt();
    return {v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]};
}

}  // namespace

// The whole main window lies on the screen, status bar and switch included: as large as the screen
// allows and never larger than designed.
TEST(StartUp, OnA1024x768ScreenTheWholeMainWindowIsOnTheScreen) {
    xserver::Xvfb small;
    const std::string display = small.start("1024x768x24");
    ASSERT_FALSE(display.empty()) << "Xvfb could not be started";
    live::LiveUnit unit;
    unit.installProgram();
    unit.mapPorts(0);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("GASTOOL_SKIP_SPLASH"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(unit.path("bin/GasTool"), {});
    ASSERT_TRUE(program.waitForStarted(60000));
    struct Ended {
        QProcess& p;
        ~Ended() {
            p.kill();
            p.waitForFinished(10000);
        }
    } ended{program};

    // The program's windows as the X server shows them, once there is one; the main window is the largest.
    const QByteArray found = xdotoolOn(display, {"search", "--sync", "--onlyvisible", "--pid",
                                                 QString::number(program.processId())});
    ASSERT_FALSE(found.trimmed().isEmpty()) << "no window of the program was shown";
    QRect main;
    for (const QByteArray& window : found.trimmed().split('\n')) {
        const QRect place = placeOf(display, window.trimmed());
        if (place.width() * place.height() > main.width() * main.height()) main = place;
    }
    const QRect screen(0, 0, 1024, 768);
    EXPECT_TRUE(screen.contains(main)) << "the main window at " << main.x() << "," << main.y() << " is "
                                       << main.width() << "x" << main.height() << " on a 1024x768 screen";
    const QSize room = MDIFrm::GeometriaNelloSchermo(screen, MDIFrm::CorniceStimata()).size();
    EXPECT_GE(main.width(), room.width());
    EXPECT_GE(main.height(), room.height());
}
