// Entry point of the platform tests. No application object here: the tests that need an event loop
// create one themselves, so the paths without an application are tested too.
#include <gtest/gtest.h>

#include "main/AsFound.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testmain::LeaveEachTestsProcessAsFound();
    return RUN_ALL_TESTS();
}
