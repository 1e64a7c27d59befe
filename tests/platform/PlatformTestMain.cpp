// Entry point of the platform tests. No application object here: the tests that need an event loop
// create one themselves, so the no-application paths are tested too. Weak, so a shared entry point
// can take its place.
#include <gtest/gtest.h>

__attribute__((weak)) int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
