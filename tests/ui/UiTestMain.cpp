// Entry point of the display-helper tests: a widget application, then GoogleTest.
// Declared weak so that a shared test entry point, when the suite gets one, takes its place.
#include <QApplication>
#include <gtest/gtest.h>

__attribute__((weak)) int main(int argc, char** argv) {
    // Tests never need a display: the build lists them without one, too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
