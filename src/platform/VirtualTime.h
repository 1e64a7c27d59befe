// A virtual clock for tests: the program, PrjCom and its simulated unit share one time that moves
// only when someone waits, so a run of minutes takes seconds along the same code paths as real time.
#pragma once
#include <QString>
#include <functional>

namespace platform::virtualtime {

// The environment variable naming the file that holds the shared time; processes started while it
// is set (PrjCom) attach to the same time.
inline constexpr const char* EnvironmentVariable = "GASTOOL_VIRTUAL_TIME";

// Turns the virtual clock on for this process and every child started afterwards. Returns false when
// the shared time could not be created. Calling it again keeps the clock that is on.
bool enable();
// Whether this process runs on the virtual clock (also true in a child whose environment named one).
bool enabled();

// Microseconds of virtual time.
double now();
// Moves the time forward to `usec`; never backward.
void advanceTo(double usec);

// ---- The scheduler that makes the program's timers (platform::Timer) fire on virtual time.
// Fires, in time order, every timer due up to `limitUsec`, moving the clock to each one's time and
// letting posted events run after each. Returns when the earliest timer is due later.
void fireTimersUntil(double limitUsec);

// Runs the program for `usec` of virtual time: its timers fire when due and the waits inside them
// advance the clock further, as they would in real time.
void runFor(double usec);
// Runs the program until `done` returns true or `maxUsec` of virtual time has passed; true when
// `done` became true. `done` is asked after each timer that fired.
bool runUntil(const std::function<bool()>& done, double maxUsec);

}  // namespace platform::virtualtime
