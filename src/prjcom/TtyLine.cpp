// Raw termios access to a serial device: 8 data bits, no parity, one stop bit, no flow control.
#include "prjcom/TtyLine.h"
#include "platform/Clock.h"
#include "platform/VirtualTime.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace prjcom {

double nowUsec() { return platform::monotonicMicros(); }

namespace {
constexpr int VirtualStepMs = 1;

speed_t speedOf(int baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}
}  // namespace

bool TtyLine::open(int baud, QString* error) {
    close();
    fd_ = ::open(device_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        if (error) *error = device_ + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!setBaud(baud)) {
        if (error) *error = device_ + QStringLiteral(": not a serial line, or an unknown speed");
        close();
        return false;
    }
    discardInput();
    return true;
}

void TtyLine::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TtyLine::setBaud(int baud) {
    if (fd_ < 0) return true;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t s = speedOf(baud);
    if (s == B0) return false;
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
    return tcsetattr(fd_, TCSANOW, &t) == 0;
}

void TtyLine::discardInput() {
    if (fd_ < 0) return;
    tcflush(fd_, TCIFLUSH);
    char buf[256];
    while (::read(fd_, buf, sizeof buf) > 0) {
    }
}

bool TtyLine::write(const ByteString& bytes) {
    if (fd_ < 0) return false;
    size_t done = 0;
    const double deadline = nowUsec() + 1e6;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EINTR)) continue;
        if (n < 0 && errno == EAGAIN && nowUsec() < deadline) {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 10);
            continue;
        }
        return false;
    }
    return true;
}

bool TtyLine::read(ByteString& into, double deadlineUsec) {
    if (fd_ < 0) return false;
    // On a test's shared virtual clock nobody else moves the time while we wait for the unit (the
    // program waits on us, the unit's own process waits for its time to come): look for a real
    // moment, then move the time on by a step, so the unit's answer and our deadline both come.
    const bool virtualClock = platform::virtualtime::enabled();
    for (;;) {
        const double left = deadlineUsec - nowUsec();
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, left <= 0 ? 0 : virtualClock ? VirtualStepMs : int(left / 1000.0) + 1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) {
            if (virtualClock && left > 0) platform::sleepMicros(std::min(left, VirtualStepMs * 1000.0));
            return true;   // nothing yet; the caller looks at its deadline
        }
        if (p.revents & (POLLERR | POLLNVAL)) return false;
        char buf[512];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, size_t(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return false;   // hang-up (device unplugged, pseudo-terminal closed) or a read error
    }
}

}  // namespace prjcom
