// The simulated unit's clock in service: the process's own (steady, or virtual in tests).
#include "sim/SimClock.h"
#include "platform/Clock.h"

namespace sim {

double SteadyClock::nowUsec() const { return platform::monotonicMicros(); }

}  // namespace sim
