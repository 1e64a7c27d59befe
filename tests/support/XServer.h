// What the tests under a real X server share: the program pinned to one CPU, xdotool driving the X
// server's keyboard and mouse from the CPUs the program had before (so it never competes with it), and
// the X server itself, which a test may also start for a program it runs as a process of its own.
// Header-only: only those tests and their main include it.
#pragma once
#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#if GASTOOL_XCB_XKB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace xserver {

inline cpu_set_t& cpusBefore() {
    static cpu_set_t set;
    return set;
}

// Pins the calling thread, and every thread and process it starts from now on, to one of its CPUs:
// where the fault of a held key showed most.
inline void pinToOneCpu() {
    cpu_set_t& before = cpusBefore();
    CPU_ZERO(&before);
    if (::sched_getaffinity(0, sizeof before, &before) != 0) return;
    // Test programs run side by side: each takes the CPU its process number points at.
    const int count = CPU_COUNT(&before);
    int pick = count > 0 ? static_cast<int>(::getpid() % count) : 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &before) || pick-- > 0) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::sched_setaffinity(0, sizeof one, &one);
        return;
    }
}

// Turns the X server's key auto-repeat off, for every program on it: each key xdotool types is then one key
// however long a busy machine leaves it down. For the tests that judge where keys go, not how a held key
// repeats. False when the server could not be told.
inline bool keyRepeatOff() {
#if GASTOOL_XCB_XKB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_change_keyboard_control_checked(c, XCB_KB_AUTO_REPEAT_MODE, &off));
    std::free(error);
    return error == nullptr;
#else
    return false;
#endif
}

// Asks `window` to close as a window manager does when its close button is clicked (a WM_DELETE_WINDOW message
// through the X server). False when the server could not be told.
inline bool askToClose(const QWidget* window) {
#if GASTOOL_XCB_XKB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window) return false;
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    return xcb_flush(c) > 0;
#else
    (void)window;
    return false;
#endif
}

// Starts xdotool with `args` and returns at once: the program's event loop (also one nested in a
// dialog) goes on while xdotool works. The process belongs to `parent`.
inline QProcess* xdotool(QObject* parent, const QStringList& args) {
    auto* p = new QProcess(parent);
    p->setProgram(QStringLiteral("xdotool"));
    p->setArguments(args);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setChildProcessModifier([] { ::sched_setaffinity(0, sizeof(cpu_set_t), &cpusBefore()); });
    p->start();
    return p;
}

// Runs xdotool with `args` to its end while the program's event loop goes on; true when it succeeded.
inline bool xdotoolDone(const QStringList& args) {
    QObject owner;
    QProcess* p = xdotool(&owner, args);
    QElapsedTimer t;
    t.start();
    // A guard for an xdotool that hangs, far beyond any series of keys on a loaded machine.
    while (p->state() != QProcess::NotRunning && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return p->state() == QProcess::NotRunning && p->error() == QProcess::UnknownError &&
           p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
}

// A process the test started, ended and reaped with the object that started it.
class OwnChild {
public:
    OwnChild() = default;
    OwnChild(const OwnChild&) = delete;
    OwnChild& operator=(const OwnChild&) = delete;
    ~OwnChild() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

protected:
    pid_t pid_ = -1;
};

// An X server of its own on a free display, started by a test or the tests' main and stopped with it.
class Xvfb : public OwnChild {
public:

    // Starts it with one screen of `screen` ("1024x768x24") and returns its display (":N"), or an empty text.
    std::string start(const char* screen) {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);   // it goes with the test, however the test ends
            const std::string fd = std::to_string(fds[1]);
            // Repeats begin after 250 ms and come 33 times a second, like a workshop PC's keyboard.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                     "-ardelay", "250", "-arinterval", "30", static_cast<char*>(nullptr));
            std::perror("Xvfb");
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && ::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }
};

// A window manager on such an X server, as on an installer's desktop: it decorates the program's windows and
// decides which of them gets the keyboard when one is shown. Openbox, started and stopped by a test that
// judges what a window manager decides.
class WindowManager : public OwnChild {
public:
    // Starts it on `display` and returns once it manages the screen (it runs its start-up command then);
    // false when it could not be started.
    bool start(const std::string& display) {
        char dir[] = "/tmp/gastool-wm-XXXXXX";
        if (!::mkdtemp(dir)) return false;
        const std::string ready = std::string(dir) + "/ready";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::setenv("DISPLAY", display.c_str(), 1);
            const std::string touch = "touch " + ready;
            ::execlp("openbox", "openbox", "--sm-disable", "--startup", touch.c_str(), static_cast<char*>(nullptr));
            std::perror("openbox");
            ::_exit(127);
        }
        bool managing = false;
        for (int i = 0; i < 2000 && pid_ > 0 && !managing; ++i) {
            managing = ::access(ready.c_str(), F_OK) == 0;
            if (!managing && ::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;   // it ended: no window manager
            if (!managing) ::usleep(10000);
        }
        ::unlink(ready.c_str());
        ::rmdir(dir);
        return managing;
    }
};

}  // namespace xserver
