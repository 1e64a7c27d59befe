// Entry point of the tests that run the program under a real X server: an Xvfb of their own on a free
// display (with its own key auto-repeat), the program and that server pinned to one CPU as on a
// single-core workshop PC, the xcb platform, then GoogleTest. The build lists the cases without an X server.
#include <QApplication>
#include <gtest/gtest.h>

#include "main/AsFound.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "support/XServer.h"

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    ::testing::InitGoogleTest(&argc, argv);
    testmain::LeaveEachTestsProcessAsFound();
    if (listing) return RUN_ALL_TESTS();

    // One CPU for the program and the X server alike, as on a single-core PC: the X server's repeated
    // release and the press after it then often reach the toolkit apart.
    xserver::pinToOneCpu();
    xserver::Xvfb server;
    const std::string display = server.start("1280x1024x24");
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb could not be started (scripts/setup installs it)\n");
        return 1;
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
