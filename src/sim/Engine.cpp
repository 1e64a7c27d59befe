// Engine, petrol ECU and sensors of the simulated car, integrated in small fixed steps.
#include "sim/Engine.h"
#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr double kStepDelaySec = 0.15;       // exhaust transport time to probe 1
constexpr double kSecondProbeDelaySec = 0.22;
constexpr double kTrimRatePerSec = 0.05;     // integral action of the petrol ECU's closed loop
constexpr double kTrimKick = 0.012;          // proportional step at each probe switch

// Moves value toward target with time constant tau.
double approach(double value, double target, double tau, double dt) {
    if (tau <= 0.0) return target;
    return value + (target - value) * std::min(1.0, dt / tau);
}
}  // namespace

uint64_t Rng::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
}

double Rng::noise(double amplitude) {
    const double u = double(next() >> 11) / double(1ull << 53);   // [0, 1)
    return (2.0 * u - 1.0) * amplitude;
}

Engine::Engine(uint64_t seed) : rng_(seed) {}

void Engine::setReducerTemperature(double t) {
    reducer_ = t;
    coolant_ = std::max(coolant_, t + 5.0);
}

void Engine::advance(double dt, const Inputs& in) {
    const bool wantRunning = in.key && in.targetRpm > 0;
    if (wantRunning) {
        if (rpm_ <= 0.0) {   // cranking and catching
            rpm_ = 250.0;
            runTime_ = 0.0;
            trim_ = 1.0;
        }
        rpm_ = approach(rpm_, double(in.targetRpm), 0.4, dt) + rng_.noise(2.0);
        rpm_ = std::max(rpm_, 200.0);
        runTime_ += dt;
    } else {
        rpm_ = approach(rpm_, 0.0, 0.3, dt);
        if (rpm_ < 60.0) rpm_ = 0.0;
    }

    const double load = std::clamp(in.loadPercent, 0, 100);
    double target = 1013.0;
    if (running()) target = std::clamp(330.0 + 6.8 * load - 0.015 * (rpm_ - 800.0), 200.0, 1013.0);
    manifold_ = approach(manifold_, target, 0.15, dt) + (running() ? rng_.noise(1.5) : 0.0);

    // Coolant warms while the engine runs and cools slowly otherwise; the reducer is heated by it,
    // the gas a little by the reducer; the unit sits in the warm engine bay.
    if (running()) coolant_ = approach(coolant_, 90.0 + 0.05 * load, 240.0, dt);
    else coolant_ = approach(coolant_, in.ambient, 1500.0, dt);
    reducer_ = approach(reducer_, coolant_ - 10.0, 45.0, dt);
    gasTemp_ = approach(gasTemp_, in.ambient + 0.3 * (reducer_ - in.ambient), 120.0, dt);
    const double bay = in.ambient + 0.15 * (coolant_ - in.ambient) + (in.key ? 8.0 : 0.0);
    hwTemp_ = approach(hwTemp_, bay, 400.0, dt);

    const double volts = running() ? 14.1 : (in.key ? 12.3 : 12.6);
    battery_ = approach(battery_, volts, 1.0, dt);
}

void Engine::closeLoop(double dt, double mixture) {
    if (!running()) {
        mixtureHistory_.clear();
        lambda1_ = approach(lambda1_, 0.0, 2.0, dt);
        lambda2_ = approach(lambda2_, 0.0, 2.0, dt);
        return;
    }
    mixtureHistory_.push_back(mixture);
    const size_t depth = size_t(std::ceil(kSecondProbeDelaySec / std::max(dt, 1e-3))) + 1;
    while (mixtureHistory_.size() > depth) mixtureHistory_.pop_front();
    auto delayed = [&](double delay) {
        const size_t back = std::min(mixtureHistory_.size() - 1, size_t(std::lround(delay / std::max(dt, 1e-3))));
        return mixtureHistory_[mixtureHistory_.size() - 1 - back];
    };
    // A switching probe: about 0.1 V lean, 0.8 V rich, steep around the right mixture.
    auto probe = [](double m) { return 450.0 + 370.0 * std::tanh((m - 1.0) * 60.0); };
    lambda1_ = approach(lambda1_, probe(delayed(kStepDelaySec)), 0.06, dt) + rng_.noise(3.0);
    lambda2_ = approach(lambda2_, probe(delayed(kSecondProbeDelaySec)), 0.08, dt) + rng_.noise(3.0);
    lambda1_ = std::clamp(lambda1_, 0.0, 1000.0);
    lambda2_ = std::clamp(lambda2_, 0.0, 1000.0);

    // The petrol ECU leans out while probe 1 reads rich and richens while it reads lean, with a
    // step at each switch: the mixture then oscillates around the right one, about once a second.
    if (runTime_ < 3.0) return;   // open loop just after the start
    const bool rich = lambda1_ > 450.0;
    if (rich != richBefore_) trim_ += rich ? -kTrimKick : kTrimKick;
    richBefore_ = rich;
    trim_ += (rich ? -kTrimRatePerSec : kTrimRatePerSec) * dt;
    trim_ = std::clamp(trim_, 0.6, 1.6);
}

}  // namespace sim
