// A child program whose standard input and output are two pipes held by this process.
#pragma once
#include <QString>
#include <string>
#include <sys/types.h>

namespace platform {

class ChildProcess {
public:
    ChildProcess() = default;
    // Closes our ends of both pipes; the child then reads end of file. It is never killed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with no arguments. On failure returns false and says why in `error`.
    // A broken pipe never raises SIGPIPE in this process afterwards: writes just fail.
    bool start(const QString& program, QString* error = nullptr);
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes all bytes; false when the child is gone or does not read (after a short grace time).
    bool write(const std::string& bytes);
    // Bytes ready to read from the child's output now; never blocks.
    int available();
    // Reads at most maxBytes of what is ready now; never blocks.
    std::string read(int maxBytes);
    // Whether the child still runs (reaps it when it has ended).
    bool running();
    // Whether the child can still answer: it runs and its output is not closed with nothing left to read.
    bool alive();
    // The descriptor of the child's output, to wait on (-1 when not started).
    int outputDescriptor() const { return fromChild_; }

private:
    void closeAll();
    int toChild_ = -1;
    int fromChild_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace platform
