// Child process on two pipes: posix_spawn with the pipes as its stdin/stdout, non-blocking I/O here.
#include "platform/ChildProcess.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr int WriteGraceMs = 1000;
constexpr int ReapGraceMs = 1000;

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

QString describe(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

}  // namespace

ChildProcess::~ChildProcess() {
    closeAll();
    running();   // reap it if it has already ended, without waiting
}

void ChildProcess::closeAll() {
    closeFd(toChild_);
    closeFd(fromChild_);
}

bool ChildProcess::start(const QString& program, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (started()) return fail(QStringLiteral("already started"));
    // A child that dies must give us failed writes, never a fatal signal.
    std::signal(SIGPIPE, SIG_IGN);

    int request[2];
    int reply[2];
    if (::pipe2(request, O_CLOEXEC) != 0) return fail(describe(errno));
    if (::pipe2(reply, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(request[0]);
        ::close(request[1]);
        return fail(describe(e));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, reply[1], STDOUT_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);   // the child gets the usual SIGPIPE behaviour back
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    const QByteArray path = QFile::encodeName(program);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    ::close(request[0]);
    ::close(reply[1]);
    if (rc != 0) {
        ::close(request[1]);
        ::close(reply[0]);
        return fail(program + QStringLiteral(": ") + describe(rc));
    }
    pid_ = pid;
    reaped_ = false;
    toChild_ = request[1];
    fromChild_ = reply[0];
    setNonBlocking(toChild_);
    setNonBlocking(fromChild_);
    return true;
}

bool ChildProcess::write(const std::string& bytes) {
    if (toChild_ < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(toChild_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The child is not reading: give it a moment, then give up rather than hang.
            pollfd p{toChild_, POLLOUT, 0};
            if (::poll(&p, 1, WriteGraceMs) > 0 && (p.revents & POLLOUT)) continue;
        }
        return false;
    }
    return true;
}

int ChildProcess::available() {
    if (fromChild_ < 0) return 0;
    int n = 0;
    if (::ioctl(fromChild_, FIONREAD, &n) != 0) return 0;
    return n;
}

std::string ChildProcess::read(int maxBytes) {
    std::string out;
    if (fromChild_ < 0 || maxBytes <= 0) return out;
    out.resize(static_cast<size_t>(maxBytes));
    ssize_t n;
    do {
        n = ::read(fromChild_, out.data(), out.size());
    } while (n < 0 && errno == EINTR);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

bool ChildProcess::alive() {
    if (fromChild_ < 0) return false;
    pollfd p{fromChild_, POLLIN, 0};
    // A closed output with nothing left in it means the child is gone, even before it is reaped.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) && available() == 0) {
        // Its output closes a moment before it has quite ended: reap it then, never leave a zombie.
        for (int ms = 0; ms < ReapGraceMs && running(); ++ms) ::usleep(1000);
        return false;
    }
    return running();
}

bool ChildProcess::running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        reaped_ = true;
        return false;
    }
    return true;
}

}  // namespace platform
