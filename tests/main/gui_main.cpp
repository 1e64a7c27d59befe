// Entry point of the window test programs: a widget application, then GoogleTest. Tests never need a
// display; the build lists them without one, too.
#include <QApplication>
#include <gtest/gtest.h>

#include "main/AsFound.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testmain::LeaveEachTestsProcessAsFound();
    return RUN_ALL_TESTS();
}
