// Finding the processes a test started, by name, to kill them as a crash would.
#pragma once
#include <QDir>
#include <QString>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fake {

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
