// The simulated unit's time source: the process's clock in service, a clock the test drives by hand.
#pragma once

namespace sim {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowUsec() const = 0;
};

// Microseconds on the process's clock: the steady clock, or the virtual time a test shares with
// the program (platform/VirtualTime.h).
class SteadyClock : public Clock {
public:
    double nowUsec() const override;
};

// A clock that moves only when told to.
class ManualClock : public Clock {
public:
    double nowUsec() const override { return now_; }
    void advanceUsec(double us) { now_ += us; }
    void advanceMs(double ms) { now_ += ms * 1000.0; }

private:
    double now_ = 0.0;
};

}  // namespace sim
