// Steady clock, CPU-time probe and the event-loop wait.
#include "platform/Clock.h"

#include "platform/VirtualTime.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <poll.h>

namespace platform {

double monotonicMicros() {
    if (virtualtime::enabled()) return virtualtime::now();
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

double processCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void sleepMicros(double usec) {
    if (virtualtime::enabled()) {
        virtualtime::advanceTo(virtualtime::now() + usec);
        return;
    }
    if (usec > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(usec));
}

namespace {

bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Runs a local event loop until `ms` milliseconds have passed, or sooner when `fd` (if not -1)
// becomes readable. Returns false when the loop could not run (the application is quitting and
// every loop returns at once), so the caller sleeps instead.
bool blockInEventLoop(int ms, int fd = -1) {
    QEventLoop loop;
    std::unique_ptr<QSocketNotifier> notifier;
    if (fd >= 0) {
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // Once is enough: the bytes stay unread until this wait returns, and a handler that waits in turn
        // inside it (a held key's loop) would otherwise be woken by them over and over, spinning a core
        // for as long as it waits.
        QSocketNotifier* once = notifier.get();
        QObject::connect(once, &QSocketNotifier::activated, &loop, [once, &loop] {
            once->setEnabled(false);
            loop.quit();
        });
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
    return notifier || !timer.isActive();
}

}  // namespace

void waitMicros(double usec) {
    const double deadline = monotonicMicros() + usec;
    const bool dispatch = onApplicationThread();
    if (dispatch) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (virtualtime::enabled()) {
        if (dispatch) virtualtime::fireTimersUntil(deadline);
        virtualtime::advanceTo(deadline);
        if (dispatch) QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    for (;;) {
        const double remaining = deadline - monotonicMicros();
        if (remaining <= 0) return;
        const int wholeMs = static_cast<int>(remaining / 1000.0);
        if (dispatch && wholeMs >= 1) {
            if (!blockInEventLoop(wholeMs)) sleepMicros(deadline - monotonicMicros());
        } else {
            // Less than a millisecond left (or no event loop to block in): sleep the rest.
            sleepMicros(remaining);
            if (dispatch) QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
}

}  // namespace platform

namespace platform {

namespace {

// Real time a test's virtual clock waits for the other process before it counts the wait as spent.
// The other side answers without any real-time wait of its own, however busy the machine: this only
// ends a wait on a process that hangs, and says so, so that the test's failure is not taken for the
// program's. Far beyond any answer on a loaded machine, well within a test's own time limit.
constexpr int VirtualWaitGuardMs = 60000;

bool readableNow(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

}  // namespace

void waitReadableMicros(int fd, double usec) {
    const bool dispatch = onApplicationThread();
    if (dispatch) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (fd < 0) {
        waitMicros(usec);
        return;
    }
    if (virtualtime::enabled()) {
        if (readableNow(fd, VirtualWaitGuardMs)) {
            if (dispatch) virtualtime::fireTimersUntil(virtualtime::now());
        } else {
            std::fprintf(stderr,
                         "virtual clock: no answer on descriptor %d in %d s of real time: the other process is "
                         "taken for hung and this wait of the program counts as spent (a guard of the test's "
                         "clock, not a time-out of the program)\n",
                         fd, VirtualWaitGuardMs / 1000);
            virtualtime::advanceTo(virtualtime::now() + usec);
        }
        return;
    }
    if (usec <= 0 || readableNow(fd, 0)) return;
    const int ms = static_cast<int>(std::ceil(usec / 1000.0));
    if (!dispatch) {
        readableNow(fd, ms);
        return;
    }
    blockInEventLoop(ms, fd);
}

}  // namespace platform
