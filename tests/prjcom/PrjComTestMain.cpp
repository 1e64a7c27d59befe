// Entry point of the communication-process tests: a core application (the link's waits dispatch its
// events), then GoogleTest.
#include <QCoreApplication>
#include <gtest/gtest.h>

__attribute__((weak)) int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
