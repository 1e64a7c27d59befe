// ecusim: serves the simulated control unit on a pseudo-terminal, so PrjCom (or any serial program)
// can talk to it as to a unit on a real serial port.
//
//   ecusim [--root DIR] [OPTION=VALUE ...]
//
// Prints the slave path of the pseudo-terminal as its first output line, then serves until it is
// terminated. The options are the simulated unit's (see sim/ControlUnit.h); DIR is the installation
// root whose bin/ holds SetCom.ini, Flash.ini and the image (default: the folder above ecusim's own).
// While it runs, each line on standard input is a control command, "OPTION=VALUE" (several separated
// by ","), answered by "ok" or "error: ..." on standard output; the line "report" is answered by one
// line of what the unit holds, "name=value" fields separated by spaces:
//   b0..b11=v,v,...   each block's values      map= obd= params=   the maps, hex
//   id=HEX            the flash's identification             programming=0|1  in its loader now
//   incomplete=0|1    erased and not finished (starts in its loader)  flash=HEX  a hash of the flash
// The control line "halt=HH" makes ecusim stop itself (SIGSTOP) once the unit has taken the next request
// with command HH (hex), before it answers ("halt=HH:N": the Nth request with HH from now): a test holds
// the unit there, as a machine too busy to run it would, until it sends SIGCONT. The control surface is
// served by a thread of its own, so the line waits for nothing but the line. Among the options,
// "control=PATH" names a file whose lines act on the unit as control lines do, each before the next
// request reaches it (the scripted operator of a program run by a test writes there); a "report" line
// there is answered on standard output, as on the input. Like a real
// serial port, the line gives its exclusive mode (TIOCEXCL) up once no program has it open any more,
// also after one that was killed.
#include "sim/ControlFile.h"
#include "sim/ControlUnit.h"
#include "sim/LinePlayer.h"
#include "platform/Ports.h"
#include "platform/VirtualTime.h"
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;
// On a test's virtual clock, how long an idle unit waits for PrjCom before it looks whether it is to
// end: PrjCom wakes it at once when it writes or moves the time to its next answer.
constexpr int IdleLookMs = 1000;
void onSignal(int) { g_stop = 1; }

QString executableDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return QDir::currentPath();
    buf[n] = '\0';
    return QFileInfo(QString::fromLocal8Bit(buf)).absolutePath();
}

void say(const QByteArray& line) {
    const QByteArray out = line + '\n';
    if (::write(STDOUT_FILENO, out.constData(), size_t(out.size())) < 0) {
        // Nobody listens to the answers any more; serving goes on.
    }
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            usleep(1000);
            continue;
        }
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The unit as the line and the control surface share it: one of them at a time.
struct SharedUnit {
    explicit SharedUnit(sim::ControlUnit& u) : unit(u) {}
    sim::ControlUnit& unit;
    std::mutex lock;
    int haltAt = -1;     // the command of "halt=HH", until it has come
    int haltCount = 0;   // how many more requests with it come before the one the unit halts at
};

// Answers the control lines on standard input until it ends (then the line is served on without them).
void serveControl(SharedUnit& shared) {
    // The end of the program is the line's to notice.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    std::string control;
    for (;;) {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        control.append(buf, size_t(n));
        size_t nl;
        while ((nl = control.find('\n')) != std::string::npos) {
            const QString command = QString::fromLocal8Bit(control.substr(0, nl).c_str()).trimmed();
            control.erase(0, nl + 1);
            if (command.isEmpty()) continue;
            const std::lock_guard<std::mutex> held(shared.lock);
            if (command == QLatin1String("report")) {
                say(sim::report(shared.unit));
                continue;
            }
            if (command.startsWith(QLatin1String("halt="))) {
                const QStringList parts = command.mid(5).split(QLatin1Char(':'));
                bool commandOk = false, countOk = parts.size() == 1;
                const int at = parts.value(0).toInt(&commandOk, 16);
                const int count = parts.size() == 2 ? parts[1].toInt(&countOk) : 1;
                const bool ok = parts.size() <= 2 && commandOk && countOk && at >= 0 && at <= 0xFF && count >= 1;
                shared.haltAt = ok ? at : -1;
                shared.haltCount = count - 1;
                say(shared.haltAt >= 0 ? QByteArray("ok")
                                       : QByteArray("error: halt takes a command in hex, and a count from 1"));
                continue;
            }
            QString e;
            say(shared.unit.applyOptions(command, &e) ? QByteArray("ok") : ("error: " + e.toLocal8Bit()));
        }
    }
}

// Whether a process other than this one has `device` open, among those whose files it may look at.
bool openElsewhere(const std::string& device) {
    DIR* proc = opendir("/proc");
    if (!proc) return true;   // it cannot tell: as if it were
    const std::string self = std::to_string(getpid());
    bool open = false;
    while (dirent* process = open ? nullptr : readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(process->d_name[0])) || self == process->d_name) continue;
        const std::string fds = std::string("/proc/") + process->d_name + "/fd/";
        DIR* files = opendir(fds.c_str());
        if (!files) continue;
        while (dirent* file = readdir(files)) {
            char target[512];
            const ssize_t n = readlink((fds + file->d_name).c_str(), target, sizeof target);
            if (n > 0 && device.compare(0, std::string::npos, target, size_t(n)) == 0) {
                open = true;
                break;
            }
        }
        closedir(files);
    }
    closedir(proc);
    return open;
}

// A real serial port ends its exclusive mode at its last close, so the next program can open it after
// one that crashed. This line's far end is held open here, and a pseudo-terminal keeps the mode as long
// as anything holds it open: after a killed PrjCom every later open of the device by a user other than
// root would be refused. So the unit gives the mode up once no other program has the device open and
// none holds its lock (a program that takes the mode takes the lock before it and lets it go after), as
// the port's last close would. It looks whenever a user of the device closes it (a killed program's lock
// goes just after its close), and now and then.
void giveUpDeadExclusiveModes(int slave, std::string device) {
    sigset_t ending;   // the end of the program is the line's to notice
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    const QString port = QString::fromStdString(device);
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch >= 0) inotify_add_watch(watch, device.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    int soon = 0;   // looks left at short intervals after a close
    for (;;) {
        pollfd p{watch, POLLIN, 0};
        if (watch >= 0 && poll(&p, 1, soon > 0 ? 2 : 200) > 0) {
            char events[4096];
            if (read(watch, events, sizeof events) > 0) soon = 100;
        } else if (watch < 0) {
            usleep(soon > 0 ? 2000 : 200000);
        }
        if (soon > 0) --soon;
        int on = 0;
        if (ioctl(slave, TIOCGEXCL, &on) != 0 || !on || ports::lockHeld(port) || openElsewhere(device)) continue;
        ioctl(slave, TIOCNXCL);
        // A program (root, whom the mode never stopped) that took the port meanwhile keeps its mode.
        if (ports::lockHeld(port)) ioctl(slave, TIOCEXCL);
        soon = 0;
    }
}

// A unit answers from a processor of its own, on time however busy the PC is. This process stands in for
// it, and on a busy machine its turn can come later than the communication program's wait for the answer:
// a healthy unit would look silent, and the program would rightly say so. So the thread that serves the
// line (the threads started before it keep their priority) asks for the lowest real-time priority, or
// failing that for a higher share of the processor; where the system grants neither, it serves as it is.
void serveOnTime() {
    sched_param lowestRealTime{};
    lowestRealTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &lowestRealTime) == 0) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
}

}  // namespace

int main(int argc, char** argv) {
    QString root = QDir(executableDir() + QStringLiteral("/..")).absolutePath();
    QStringList options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--root") && i + 1 < argc) root = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::printf("usage: ecusim [--root DIR] [OPTION=VALUE ...]\n");
            return 0;
        } else options << arg;
    }

    sim::SteadyClock clock;
    sim::ControlUnit unit({QDir(root).filePath(QStringLiteral("bin")), &clock});
    if (!unit.valid()) {
        std::fprintf(stderr, "ecusim: %s\n", qPrintable(unit.layout().problem()));
        return 2;
    }
    QString unitOptions = options.join(QLatin1Char(','));
    sim::ControlFile controlFile(sim::ControlFile::takeFrom(unitOptions));
    QString error;
    if (!unit.applyOptions(unitOptions, &error)) {
        std::fprintf(stderr, "ecusim: %s\n", qPrintable(error));
        return 2;
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "ecusim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* slaveName = ptsname(master);
    // Hold the slave open ourselves: the master then never reads a hang-up between clients, and the
    // line starts raw (no echo, no CR/LF translation of bytes such as 0x0D).
    const int slave = open(slaveName, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (slave >= 0) std::thread(giveUpDeadExclusiveModes, slave, std::string(slaveName)).detach();
    sim::LinePlayer line(unit);
    // On a test's virtual clock the unit keeps its books on the line with PrjCom, which moves the time
    // only once we have taken its bytes and sent what was due (see platform/VirtualTime.h). They are
    // claimed before the device is named: a PrjCom opening it sooner would find none, trade bytes
    // nobody counts, and at its next opening wait for answers that those bytes already were.
    platform::virtualtime::LineBooks* books = platform::virtualtime::LineBooks::forUnit(QByteArray(slaveName));
    say(QByteArray(slaveName));

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    SharedUnit shared(unit);
    bool halt = false;
    line.taken = [&](const ByteString& frame) {
        if (shared.haltAt < 0 || frame.size() <= 3 || uint8_t(frame[3]) != shared.haltAt) return;
        if (shared.haltCount-- > 0) return;
        shared.haltAt = -1;
        halt = true;
    };
    std::thread(serveControl, std::ref(shared)).detach();
    serveOnTime();
    while (!g_stop) {
        const uint32_t seen = books ? books->hostTurns() : 0;
        int timeoutMs;
        if (books) {
            // PrjCom wakes us when it writes or moves the time: the poll waits only for bytes that are
            // on their way.
            timeoutMs = books->requestCrossing() ? IdleLookMs : 0;
        } else {
            // On a test's virtual clock without books the time moves while we poll: look again every
            // millisecond so an answer goes out when its time comes.
            timeoutMs = platform::virtualtime::enabled() ? 1 : 50;
            const std::lock_guard<std::mutex> held(shared.lock);
            if (auto next = line.nextDue()) {
                const double wait = (*next - clock.nowUsec()) / 1000.0;
                timeoutMs = std::max(0, std::min(timeoutMs, int(wait) + 1));
            }
        }
        pollfd p{master, POLLIN, 0};
        const int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno != EINTR) break;
        std::unique_lock<std::mutex> held(shared.lock);
        // One instant for the whole turn: the bytes read came at it, and what is due by it goes out.
        double now = clock.nowUsec();
        ssize_t bytesRead = 0;
        if (r > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                controlFile.apply(unit, "ecusim", say);
                line.fromHost(std::string(buf, size_t(n)), now);
                bytesRead = n;
            }
            if (halt) {
                halt = false;
                std::raise(SIGSTOP);
            }
        }
        std::string out = line.due(now);
        // PrjCom waits for our next answer, and nothing comes before it: the time goes there now, as
        // PrjCom would move it once we told it when the answer is due, and the answer goes out.
        if (const auto next = line.nextDue(); books && out.empty() && next && books->unitMayMoveTimeTo(std::ceil(*next))) {
            platform::virtualtime::advanceTo(std::ceil(*next));
            now = clock.nowUsec();
            out = line.due(now);
        }
        if (!out.empty()) writeAll(master, out);
        if (books) {
            books->served(bytesRead, qint64(out.size()), line.nextDue());
            held.unlock();
            // Nothing came: until PrjCom does something.
            if (r == 0) books->awaitHostTurn(seen, IdleLookMs);
        }
    }
    if (slave >= 0) close(slave);
    close(master);
    // The control thread may be in the middle of a line: end here, before the unit it uses goes.
    std::_Exit(0);
}
