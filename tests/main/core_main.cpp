// Entry point of the widget-free test programs: a core application (the link's waits dispatch its
// events), then GoogleTest.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "main/AsFound.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testmain::LeaveEachTestsProcessAsFound();
    return RUN_ALL_TESTS();
}
