// Steady clock of the simulated unit.
#include "sim/SimClock.h"
#include <chrono>

namespace sim {

double SteadyClock::nowUsec() const {
    using namespace std::chrono;
    return double(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace sim
