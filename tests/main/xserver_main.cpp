// Entry point of the tests that run the program under a real X server: an Xvfb of their own on a free
// display (with its own key auto-repeat), the program and that server pinned to one CPU as on a
// single-core workshop PC, the xcb platform, then GoogleTest. The build lists the cases without an X server.
#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/XServer.h"

namespace {

// The X server, started before the application and stopped when the program ends.
class Xvfb {
public:
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    // Starts it and returns its display (":N"), or an empty text.
    std::string start() {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);   // it goes with the test, however the test ends
            const std::string fd = std::to_string(fds[1]);
            // Repeats begin after 250 ms and come 33 times a second, like a workshop PC's keyboard.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-ardelay", "250", "-arinterval", "30", static_cast<char*>(nullptr));
            std::perror("Xvfb");
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && ::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    // One CPU for the program and the X server alike, as on a single-core PC: the X server's repeated
    // release and the press after it then often reach the toolkit apart.
    xserver::pinToOneCpu();
    Xvfb server;
    const std::string display = server.start();
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb could not be started (scripts/setup installs it)\n");
        return 1;
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
