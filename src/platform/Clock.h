// Monotonic time and the event-dispatching wait that every transaction uses.
#pragma once

namespace platform {

// Microseconds on a steady clock (never jumps with the wall clock); only differences are meaningful.
double monotonicMicros();

// Dispatches pending Qt events at least once, then returns when `usec` microseconds have passed since
// the call. The remaining time is spent blocked in the event loop (timers, clicks and paints run
// inside it), never spinning a core. Without a QCoreApplication, or off its thread, it just sleeps.
void waitMicros(double usec);

// Process CPU time in microseconds (user + system), for checking that waits do not spin.
double processCpuMicros();

}  // namespace platform
