// What every test program does after each test, so that each test leaves the process as it found it
// whatever the order its program runs them in: a test that put the process on the virtual clock hands
// the next one the real clock (and the next children it starts), as a process of its own would have it.
#pragma once
#include "platform/VirtualTime.h"
#include <gtest/gtest.h>

namespace testmain {

class ProcessAsFound : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { platform::virtualtime::disable(); }
};

// Call after InitGoogleTest.
inline void LeaveEachTestsProcessAsFound() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessAsFound);
}

}  // namespace testmain
