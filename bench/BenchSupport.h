// What the benchmarks that run the whole program share: the process's CPU time and running the event
// loop for a while.
#pragma once
#include <QEventLoop>
#include <QTimer>
#include <sys/resource.h>
#include <functional>

namespace bench {

// CPU seconds this process has used (user and system).
inline double CpuSecondsSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop, sleeping between events, for `ms` or until `pred` holds (checked every 10 ms).
inline bool PumpUntil(const std::function<bool()>& pred, int ms) {
    QEventLoop loop;
    QTimer check, limit;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pred()) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(10);
    limit.setSingleShot(true);
    limit.start(ms);
    if (!pred()) loop.exec();
    return pred();
}

inline void Pump(int ms) { PumpUntil([] { return false; }, ms); }

}  // namespace bench
