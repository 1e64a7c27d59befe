// Finding the processes a test started, by name, to kill them as a crash would.
#pragma once
#include <QDir>
#include <QString>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fake {

// The state of process `pid` as /proc shows it ('R' running, 'S' asleep, 'T' stopped, 'Z' ended and
// not reaped yet), or 0 when there is no such process.
inline char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, comm, state;
    return stat >> pidText >> comm >> state && !state.empty() ? state[0] : 0;
}

// A live child of this test named `name` (as /proc shows it, "PrjCom"), or -1.
inline pid_t childProcessNamed(const std::string& name) {
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) continue;
        std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
        std::string pidText, comm, state;
        int parent = 0;
        if (stat >> pidText >> comm >> state >> parent && parent == ::getpid() && comm == "(" + name + ")" && state != "Z")
            return pid;
    }
    return -1;
}

}  // namespace fake
