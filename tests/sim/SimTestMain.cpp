// Entry point of the simulated-unit tests: a core application, then GoogleTest.
#include <QCoreApplication>
#include <gtest/gtest.h>

__attribute__((weak)) int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
