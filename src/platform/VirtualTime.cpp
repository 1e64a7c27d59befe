// The shared virtual time (one 64-bit count of microseconds in a mapped file) and the scheduler
// that fires the program's timers on it.
#include "platform/VirtualTime.h"

#include "platform/Timer.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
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
constexpr size_t LinesKept = 32;   // serial lines to simulated units in one test: a few at most

struct SharedTime {
    std::atomic<int64_t> usec;
    LineBooks lines[LinesKept];
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the shared time must be lock-free across processes");
static_assert(sizeof(SharedTime) <= CellBytes, "the shared time and the lines' books fit in the shared file");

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
    // Once, however often a test process turns the clock on and off again.
    static const bool removedAtExit = std::atexit(removeOwnedFile) == 0;
    (void)removedAtExit;
    qputenv(EnvironmentVariable, path);
    return true;
}

bool enabled() { return shared() != nullptr; }

void disable() {
    if (shared()) ::munmap(g_time, CellBytes);
    g_time = nullptr;
    removeOwnedFile();
    g_ownedPath.clear();
    qunsetenv(EnvironmentVariable);
}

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

int exec() {
    // A zero timer fires each time the application's loop has nothing else to do. The waits inside a
    // timer's handler move the time themselves (to their end, firing the timers due meanwhile): the
    // time does not jump under them, nor while a box opened there waits for an answer.
    QTimer idle;
    bool firing = false;
    QObject::connect(&idle, &QTimer::timeout, [&firing] {
        if (firing) return;
        Timer* t = earliestTimer();
        if (t == nullptr) {
            QThread::msleep(1);   // nothing armed: nothing to move the time for
            return;
        }
        firing = true;
        advanceTo(t->dueUsec());
        t->fireVirtual();
        firing = false;
    });
    idle.start(0);
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------- serial lines' books

namespace {

// Whether process `pid` runs (neither gone nor ended and waiting to be reaped).
bool processRunning(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char stat[256];
    const ssize_t n = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (n <= 0) return false;
    stat[n] = '\0';
    // "pid (name) state ...": the name may hold blanks and parentheses, the state follows the last ')'.
    const char* end = std::strrchr(stat, ')');
    return end != nullptr && end[1] == ' ' && end[2] != 'Z' && end[2] != 'X';
}

uint64_t deviceKey(const QByteArray& device) {
    uint64_t h = 1469598103934665603ull;   // FNV-1a; 0 is kept for a free place
    for (const char c : device) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return h == 0 ? 1 : h;
}

}  // namespace

LineBooks* LineBooks::find(uint64_t device) {
    SharedTime* t = shared();
    if (!t) return nullptr;
    for (LineBooks& b : t->lines)
        if (b.device_.load() == device) return &b;
    return nullptr;
}

LineBooks* LineBooks::forUnit(const QByteArray& device) {
    SharedTime* t = shared();
    if (!t) return nullptr;
    const uint64_t key = deviceKey(device);
    LineBooks* books = find(key);   // a unit served before on a device of the same name
    for (size_t i = 0; books == nullptr && i < LinesKept; ++i) {
        uint64_t free = 0;
        if (t->lines[i].device_.compare_exchange_strong(free, key)) books = &t->lines[i];
    }
    if (!books) return nullptr;
    for (auto* n : {&books->sent_, &books->read_, &books->wrote_, &books->taken_}) n->store(0);
    books->next_.store(-1);
    books->hostWaitsUntil_.store(-1);
    return books;
}

LineBooks* LineBooks::forHost(const QByteArray& device) { return find(deviceKey(device)); }

void LineBooks::sent(int64_t bytes) {
    sent_ += bytes;
    take(hostTurns_);
}

void LineBooks::taken(int64_t bytes) { taken_ += bytes; }

void LineBooks::wakeUnit() { take(hostTurns_); }

bool LineBooks::requestCrossing() const { return sent_.load() > read_.load(); }

void LineBooks::hostWaits(std::optional<double> deadlineUsec) {
    hostProcess_.store(static_cast<int32_t>(::getpid()));
    hostWaitsUntil_.store(deadlineUsec ? static_cast<int64_t>(*deadlineUsec) : -1);
}

bool LineBooks::unitMayMoveTimeTo(double usec) const {
    const int64_t until = hostWaitsUntil_.load();
    if (until < 0 || usec > static_cast<double>(until)) return false;
    if (requestCrossing() || wrote_.load() > taken_.load()) return false;
    // A host killed while it waited leaves its wait behind: the time is not moved for a host gone.
    return processRunning(hostProcess_.load());
}

void LineBooks::take(std::atomic<uint32_t>& turns) {
    ++turns;
    // A futex shared between processes (the word lives in the shared file): no private flag.
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&turns), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void LineBooks::await(const std::atomic<uint32_t>& turns, uint32_t seen, int maxMs) {
    const timespec limit{maxMs / 1000, (maxMs % 1000) * 1'000'000L};
    ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&turns), FUTEX_WAIT, seen, &limit, nullptr, 0);
}

LineBooks::Look LineBooks::look(double nowUsec) const {
    // served() writes what it wrote, then its next answer, then what it read: read back to front.
    const bool requestRead = read_.load() >= sent_.load();
    const int64_t next = next_.load();
    if (duringLook) duringLook();
    const bool answerCrossing = wrote_.load() > taken_.load();
    if (answerCrossing) return {Unit::Answering, std::nullopt};
    if (!requestRead) return {Unit::Reading, std::nullopt};
    if (next < 0) return {Unit::Idle, std::nullopt};
    if (static_cast<double>(next) <= nowUsec) return {Unit::AnswerDue, std::nullopt};
    return {Unit::Idle, static_cast<double>(next)};
}

void LineBooks::served(int64_t read, int64_t wrote, std::optional<double> next) {
    // The time moves in whole microseconds: an answer due within one is due at its end.
    const int64_t nextUsec = next ? static_cast<int64_t>(std::ceil(*next)) : -1;
    if (read == 0 && wrote == 0 && nextUsec == next_.load()) return;
    wrote_ += wrote;
    next_.store(nextUsec);
    read_ += read;
    take(unitTurns_);
}

}  // namespace virtualtime
}  // namespace platform
