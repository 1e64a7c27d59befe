// Monotonic time and the event-dispatching wait that every transaction uses.
#pragma once

namespace platform {

// Microseconds on a steady clock (never jumps with the wall clock); only differences are meaningful.
// On the virtual clock of a test (platform/VirtualTime.h) it is the shared virtual time.
double monotonicMicros();

// Dispatches pending Qt events at least once, then returns when `usec` microseconds have passed since
// the call. The remaining time is spent blocked in the event loop (timers, clicks and paints run
// inside it), never spinning a core. Without a QCoreApplication, or off its thread, it just sleeps.
// On the virtual clock the timers due before the deadline fire in order and the time moves on.
void waitMicros(double usec);

// Waits until `fd` is readable (data, or the writer gone) or `usec` microseconds have passed, serving
// the event loop meanwhile, so a reply wakes the caller at once. On the virtual clock the other side
// moves the time while it works: the timers due by the time the bytes came fire, then it returns.
void waitReadableMicros(int fd, double usec);

// Pauses without running the message loop (nothing else of the program runs meanwhile). On the
// virtual clock it only moves the time on.
void sleepMicros(double usec);

// Process CPU time in microseconds (user + system), for checking that waits do not spin.
double processCpuMicros();

}  // namespace platform
