// Raw termios access to a serial device: 8 data bits, no parity, one stop bit, no flow control.
#include "prjcom/TtyLine.h"
#include "platform/Clock.h"
#include "platform/Ports.h"
#include "platform/VirtualTime.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace prjcom {

double nowUsec() { return platform::monotonicMicros(); }

namespace {
constexpr int VirtualStepMs = 1;
// How long a wait for a unit keeping its books with us lasts before the guard below is looked at: the
// unit's turn, or its bytes, end it at once.
constexpr int LookMs = 1000;
// Real time a unit keeping its books with us may take to catch up with the virtual time before it is
// taken for a hung one: far beyond any turn on a busy machine, well within a test's own time limit.
constexpr int UnitGuardMs = 60000;

// Real time a pseudo-terminal's far end may take to give up the exclusive mode of a program that died
// holding it: far beyond its turn on a busy machine, well within the program's wait for our answer.
constexpr int DeadModeGivenUpMs = 2000;
// How long the lock of a program that died may still be seen after its death.
constexpr int LockGoesWithItsHolderMs = 20;

// The slave side of a pseudo-terminal (whose far end, a simulated unit, keeps it open).
bool pseudoTerminal(const QByteArray& path) {
    struct stat s {};
    return ::stat(path.constData(), &s) == 0 && S_ISCHR(s.st_mode) && major(s.st_rdev) >= 136 && major(s.st_rdev) <= 143;
}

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

Opening TtyLine::open(int baud, QString* error) {
    close();
    auto fail = [&](Opening how, const QString& why) {
        if (error) *error = device_ + QStringLiteral(": ") + why;
        return how;
    };
    const QString inUse = QStringLiteral("in use by another program");
    const QByteArray path = device_.toLocal8Bit();
    fd_ = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int why = errno;
    if (fd_ < 0 && why == EBUSY && pseudoTerminal(path)) {
        // The exclusive mode with nobody's lock behind it is that of a program that held the line and
        // died: the far end of a pseudo-terminal gives it up then, as a real port's last close does. A
        // lock still there a moment on is a live program's (a dying one's goes with its last file).
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        while (fd_ < 0 && why == EBUSY && Clock::now() - start < std::chrono::milliseconds(DeadModeGivenUpMs)) {
            if (Clock::now() - start > std::chrono::milliseconds(LockGoesWithItsHolderMs) && ports::lockHeld(device_))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fd_ = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            why = errno;
        }
    }
    if (fd_ < 0) {
        // A tty in exclusive mode refuses every further open(): another program holds it.
        return why == EBUSY ? fail(Opening::InUse, inUse) : fail(Opening::Failed, QString::fromLocal8Bit(std::strerror(why)));
    }
    // The lock of a program that took the port first (ours or another serial program) is honoured:
    // two programs writing to one unit would mix their frames, in a firmware update too.
    int locked;
    do locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int lockError = errno;
        ::close(fd_);   // not close(): the holder's exclusive mode is not ours to give up
        fd_ = -1;
        return lockError == EWOULDBLOCK ? fail(Opening::InUse, inUse)
                                        : fail(Opening::Failed, QString::fromLocal8Bit(std::strerror(lockError)));
    }
    if (!setBaud(baud)) {
        close();
        return fail(Opening::Failed, QStringLiteral("not a serial line, or an unknown speed"));
    }
    // No further open() succeeds now, also for a program that takes no lock (the administrator excepted).
    if (::ioctl(fd_, TIOCEXCL) != 0) {
        const int modeError = errno;
        close();
        return fail(Opening::Failed, QString::fromLocal8Bit(std::strerror(modeError)));
    }
    exclusive_ = true;
    books_ = platform::virtualtime::LineBooks::forHost(device_.toLocal8Bit());
    discardInput();
    return Opening::Opened;
}

void TtyLine::close() {
    if (fd_ >= 0) {
        // A pseudo-terminal keeps its exclusive mode past our last close while its other side stays
        // open (ecusim): it is given up first, so that the next program can open the device.
        if (exclusive_) ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);   // gives up the lock
    }
    fd_ = -1;
    exclusive_ = false;
    books_ = nullptr;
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
    if (books_) {
        // What the unit sent by now, counted as it is thrown away (a flush would lose the count).
        ByteString dropped;
        while (awaitUnit(dropped) == Turn::BytesCame) dropped.clear();
        return;
    }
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
            if (books_) books_->sent(n);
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

TtyLine::Turn TtyLine::awaitUnit(ByteString& into, std::optional<double>* nextAnswer) {
    using Unit = platform::virtualtime::LineBooks::Unit;
    const auto start = std::chrono::steady_clock::now();
    bool woken = false;
    for (;;) {
        const uint32_t seen = books_->unitTurns();
        const auto look = books_->look(nowUsec());
        if (look.unit == Unit::Idle) {
            if (nextAnswer) *nextAnswer = look.nextAnswer;
            return Turn::CaughtUp;
        }
        // The time moved on to an answer the unit has not sent yet (here, or in the program's own
        // waits): it is woken for it rather than left to find out.
        if (look.unit == Unit::AnswerDue && !woken) {
            books_->wakeUnit();
            woken = true;
        }
        // Bytes on their way wake the poll as they arrive; otherwise it is the unit's turn, and its
        // books wake us when it has served.
        const bool crossing = look.unit == Unit::Answering;
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, crossing ? LookMs : 0);
        if (r < 0 && errno != EINTR) return Turn::Gone;
        if (r > 0) {
            if (p.revents & (POLLERR | POLLNVAL)) return Turn::Gone;
            char buf[512];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                books_->taken(n);
                into.append(buf, size_t(n));
                return Turn::BytesCame;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) return Turn::Gone;
        }
        if (!crossing) books_->awaitUnitTurn(seen, LookMs);
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(UnitGuardMs)) {
            std::fprintf(stderr,
                         "PrjCom: the unit on %s has not kept up with the virtual clock for %d s of real time: "
                         "it is taken for hung, and from now on the time moves on without waiting for it "
                         "(a guard of the test's clock, not a fault of the program)\n",
                         qPrintable(device_), UnitGuardMs / 1000);
            books_ = nullptr;
            return Turn::CaughtUp;
        }
    }
}

bool TtyLine::readInStep(ByteString& into, double deadlineUsec) {
    // While we wait, the unit may move the time on to its own answer itself.
    struct Waiting {
        platform::virtualtime::LineBooks* books;
        ~Waiting() { books->hostWaits(std::nullopt); }
    } waiting{books_};
    books_->hostWaits(deadlineUsec);
    for (;;) {
        std::optional<double> next;
        switch (awaitUnit(into, &next)) {
        case Turn::Gone: return false;
        case Turn::BytesCame: return true;
        case Turn::CaughtUp: break;
        }
        if (!books_) return read(into, deadlineUsec);
        // Every answer due by now has been read: nothing comes before the unit's next one is due, so
        // the time jumps there, or to the deadline when that comes first.
        if (nowUsec() >= deadlineUsec) return true;
        if (!next || *next > deadlineUsec) {
            platform::virtualtime::advanceTo(deadlineUsec);
            return true;
        }
        platform::virtualtime::advanceTo(*next);
    }
}

bool TtyLine::read(ByteString& into, double deadlineUsec) {
    if (fd_ < 0) return false;
    if (books_) return readInStep(into, deadlineUsec);
    // On a test's shared virtual clock, with a unit that keeps no books with us, nobody else moves
    // the time while we wait for it: look for a real moment, then move the time on by a step, so
    // the unit's answer and our deadline both come.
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
