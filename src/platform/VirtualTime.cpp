// The shared virtual time (one 64-bit count of microseconds in a mapped file) and the scheduler
// that fires the program's timers on it.
#include "platform/VirtualTime.h"

#include "platform/Timer.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace platform {

// The timers armed on the virtual clock (Timer.cpp adds and removes them).
std::vector<Timer*>& virtualTimers() {
    static std::vector<Timer*> timers;
    return timers;
}

namespace virtualtime {

namespace {

// Where the clock starts: far enough from zero that no caller mistakes it for "no clock".
constexpr int64_t StartUsec = 1'000'000'000;
constexpr size_t CellBytes = 4096;

struct SharedTime {
    std::atomic<int64_t> usec;
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the shared time must be lock-free across processes");

SharedTime* g_time = nullptr;
bool g_looked = false;
QByteArray g_ownedPath;   // the file this process created, removed at exit

SharedTime* mapFile(int fd) {
    void* p = ::mmap(nullptr, CellBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<SharedTime*>(p);
}

void removeOwnedFile() {
    if (!g_ownedPath.isEmpty()) ::unlink(g_ownedPath.constData());
}

SharedTime* shared() {
    if (!g_looked) {
        g_looked = true;
        const QByteArray path = qgetenv(EnvironmentVariable);
        if (!path.isEmpty()) {
            const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                g_time = mapFile(fd);
                ::close(fd);
            }
        }
    }
    return g_time;
}

bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void letEventsRun() {
    if (onApplicationThread()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

Timer* earliestTimer() {
    Timer* first = nullptr;
    for (Timer* t : virtualTimers())
        if (!t->firing() && (first == nullptr || t->dueUsec() < first->dueUsec())) first = t;
    return first;
}

}  // namespace

bool enable() {
    if (shared()) return true;
    QByteArray path = QFile::encodeName(QDir::tempPath()) + "/gastool-time-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return false;
    if (::ftruncate(fd, CellBytes) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    g_time = mapFile(fd);
    ::close(fd);
    if (!g_time) {
        ::unlink(path.constData());
        return false;
    }
    g_time->usec.store(StartUsec);
    g_ownedPath = path;
    std::atexit(removeOwnedFile);
    qputenv(EnvironmentVariable, path);
    return true;
}

bool enabled() { return shared() != nullptr; }

double now() {
    SharedTime* t = shared();
    return t ? static_cast<double>(t->usec.load()) : 0.0;
}

void advanceTo(double usec) {
    SharedTime* t = shared();
    if (!t) return;
    const auto target = static_cast<int64_t>(usec + 0.5);
    int64_t seen = t->usec.load();
    while (seen < target && !t->usec.compare_exchange_weak(seen, target)) {
    }
}

void fireTimersUntil(double limitUsec) {
    for (;;) {
        Timer* t = earliestTimer();
        if (t == nullptr || t->dueUsec() > limitUsec) return;
        advanceTo(t->dueUsec());
        t->fireVirtual();
        letEventsRun();
    }
}

void runFor(double usec) {
    const double limit = now() + usec;
    letEventsRun();
    fireTimersUntil(limit);
    advanceTo(limit);
    letEventsRun();
}

bool runUntil(const std::function<bool()>& done, double maxUsec) {
    const double limit = now() + maxUsec;
    for (;;) {
        letEventsRun();
        if (done()) return true;
        Timer* t = earliestTimer();
        if (t == nullptr || t->dueUsec() > limit) {
            advanceTo(limit);
            letEventsRun();
            return done();
        }
        advanceTo(t->dueUsec());
        t->fireVirtual();
    }
}

}  // namespace virtualtime
}  // namespace platform
