// Steady clock, CPU-time probe and the event-loop wait.
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

double monotonicMicros() {
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

double processCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

namespace {

void sleepMicros(double usec) {
    if (usec > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(usec));
}

bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Runs a local event loop until `ms` milliseconds have passed. Returns false when the loop could not
// run (the application is quitting and every loop returns at once), so the caller sleeps instead.
bool blockInEventLoop(int ms) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
    return !timer.isActive();
}

}  // namespace

void waitMicros(double usec) {
    const double deadline = monotonicMicros() + usec;
    const bool dispatch = onApplicationThread();
    if (dispatch) QCoreApplication::processEvents(QEventLoop::AllEvents);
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
