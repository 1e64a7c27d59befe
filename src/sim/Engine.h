// The physical side of the simulated car: engine speed and load, the petrol ECU with its closed-loop
// trim and lambda probes, temperatures that warm up, the battery. The unit reads it like sensors.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>

namespace sim {

// A small deterministic generator, so a given seed always gives the same run.
class Rng {
public:
    explicit Rng(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed) { state_ = seed ? seed : 0x9E3779B97F4A7C15ull; }
    uint64_t next();
    // Uniform in [-amplitude, amplitude].
    double noise(double amplitude);

private:
    uint64_t state_;
};

class Engine {
public:
    struct Inputs {
        bool key = true;
        int targetRpm = 800;   // 0: the engine is stopped
        int loadPercent = 0;
        double ambient = 20.0;
    };

    explicit Engine(uint64_t seed = 1);

    // The gas injectors the factory map was made for: the fuel a gas pulse delivers relative to a
    // petrol pulse of the same length, after the gas injector's opening time. A pulse delivers more
    // at high speed (the reducer's pressure follows the flow), so idle and high speed need
    // different corrections.
    static double gasFlowFactor(double rpm) { return std::min(1.0, 0.74 + 0.04 * std::max(0.0, rpm - 800.0) / 1000.0); }
    static constexpr double GasOpeningUs = 1500.0;
    // The gas time that gives the right mixture for a petrol time, at a speed.
    static double matchingGasUs(double petrolUs, double rpm) { return GasOpeningUs + petrolUs / gasFlowFactor(rpm); }
    void reseed(uint64_t seed) { rng_.reseed(seed); }

    // Moves speed, load, temperatures and the petrol ECU's base injection time by dt seconds.
    void advance(double dt, const Inputs& in);
    // The mixture the cylinders actually got (1 = right; above = rich), averaged: the petrol ECU's
    // closed loop reacts to it through the probes, so its injection time drifts until the mixture is right.
    void closeLoop(double dt, double mixture);

    // Sets the warm-up state directly (control surface).
    void setReducerTemperature(double t);
    void setGasTemperature(double t) { gasTemp_ = t; }
    void setRunningSince(double seconds) { runTime_ = seconds; }

    bool running() const { return rpm_ > 0.0; }
    double rpm() const { return rpm_; }
    double manifoldMbar() const { return manifold_; }
    // Injection time the petrol ECU would need for the right mixture, and the one it commands.
    double basePetrolUs() const { return 8.0 * manifold_; }
    double petrolUs() const { return running() ? basePetrolUs() * trim_ : 0.0; }
    double trim() const { return trim_; }
    double runTime() const { return runTime_; }
    double coolant() const { return coolant_; }
    double reducerTemperature() const { return reducer_; }
    double gasTemperature() const { return gasTemp_; }
    double unitTemperature() const { return hwTemp_; }
    double batteryVolts() const { return battery_; }
    double lambdaMv(int probe) const { return probe == 0 ? lambda1_ : lambda2_; }
    Rng& rng() { return rng_; }

private:
    Rng rng_;
    double rpm_ = 800.0;
    double manifold_ = 330.0;
    double runTime_ = 600.0;
    double coolant_ = 40.0;
    double reducer_ = 35.0;
    double gasTemp_ = 22.0;
    double hwTemp_ = 28.0;
    double battery_ = 14.1;
    double trim_ = 1.0;
    double lambda1_ = 450.0, lambda2_ = 450.0;
    bool richBefore_ = false;
    std::deque<double> mixtureHistory_;   // the exhaust takes a while to reach the probes
};

}  // namespace sim
