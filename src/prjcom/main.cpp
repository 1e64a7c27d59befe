// PrjCom, the communication process: reads link requests from its standard input, answers each on
// its standard output, and owns the line to the control unit (see LinkServer.h for the protocol).
// Ends when its standard input ends.
// Environment: PRJCOM_PORTS names a port map to use instead of Ports.ini beside PrjCom; KSIM_OPTIONS
// adds options to every simulated unit ("sim" devices; see sim/ControlUnit.h and prjcom/SimLine.h).
#include "platform/Ports.h"
#include "prjcom/LinkServer.h"
#include "prjcom/SimLine.h"
#include "prjcom/TtyLine.h"
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

QString executableDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return QDir::currentPath();
    buf[n] = '\0';
    return QFileInfo(QString::fromLocal8Bit(buf)).absolutePath();
}

// Reads exactly n bytes; false at end of input.
bool readExactly(int fd, ByteString& into, size_t n) {
    while (n > 0) {
        char buf[512];
        const ssize_t r = ::read(fd, buf, std::min(n, sizeof buf));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        into.append(buf, size_t(r));
        n -= size_t(r);
    }
    return true;
}

bool writeReply(int fd, const ByteString& reply) {
    // Replies are far below the pipe's atomic size: one write puts the whole reply in the pipe.
    for (;;) {
        const ssize_t n = ::write(fd, reply.data(), reply.size());
        if (n < 0 && errno == EINTR) continue;
        return n == ssize_t(reply.size());
    }
}

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    const QString binDir = executableDir();
    const QString simOptions = QString::fromLocal8Bit(qgetenv("KSIM_OPTIONS"));

    // The program names a port held elsewhere by the same map.
    auto lookup = [](int port) { return ports::deviceForPort(port); };
    auto factory = [&](const QString& device) -> std::unique_ptr<prjcom::UnitLine> {
        if (ports::isSimulated(device)) {
            QString options = ports::simulatorOptions(device);
            if (!simOptions.isEmpty()) options += (options.isEmpty() ? QString() : QStringLiteral(",")) + simOptions;
            return std::make_unique<prjcom::SimLine>(binDir, options);
        }
        return std::make_unique<prjcom::TtyLine>(device);
    };
    prjcom::LinkServer server(lookup, factory);

    for (;;) {
        ByteString request;
        if (!readExactly(STDIN_FILENO, request, 2)) break;
        const size_t n = uint8_t(request[0]) | (size_t(uint8_t(request[1])) << 8);
        if (n > 2 && !readExactly(STDIN_FILENO, request, n - 2)) break;
        if (!writeReply(STDOUT_FILENO, server.handle(request))) break;   // the program is gone
    }
    return 0;
}
