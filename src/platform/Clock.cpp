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
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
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

// Real time a test's virtual clock waits for the other process before it counts the wait as spent:
// the other side answers at once in real time, so this only ends a wait on a process that hangs.
constexpr int VirtualWaitGuardMs = 10000;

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
