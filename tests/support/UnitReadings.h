// What the simulated unit reads besides what it reports live, as it follows from its live values: its
// supply in millivolts, the gas-pressure sensor's voltage, the gas valves' current and the state of a
// lambda signal. The tests that judge its freeze frame against its live values share them, and the
// values of a block as ecusim's report gives them.
#pragma once
#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <vector>

namespace readings {

// A block's values from a field of ecusim's report ("v,v,...").
inline std::vector<int32_t> Values(const QByteArray& field) {
    std::vector<int32_t> v;
    for (const QByteArray& x : field.split(',')) v.push_back(x.toInt());
    return v;
}

// The live supply reading (counts of 32.8125 mV) in millivolts.
inline int32_t SupplyMv(int32_t raw) { return int32_t(std::lround(raw * 32.8125)); }

// The gas-pressure sensor: 0.5 V at no pressure up to 4.5 V at its full scale (2 bar for sensor type 1,
// 4 bar for the others), as a 10-bit count over 5 V.
inline int32_t PressureSensorCount(int32_t mbar, int32_t sensorType) {
    const double fullScale = sensorType == 1 ? 2000.0 : 4000.0;
    return int32_t(std::lround((0.5 + 4.0 * mbar / fullScale) * 1024.0 / 5.0));
}

// The tank and reducer valves (6 ohm together) draw the supply while they are open, mA.
inline int32_t ValvesMa(int32_t supplyMv, bool open) { return open ? int32_t(std::lround(supplyMv / 6.0)) : 0; }

// A lambda signal's two-bit state: 2 high (rich) above the middle of its pair of emulation levels
// (counts of 19.6 mV), 1 low (lean) at or below it.
inline int Signal(double mv, int32_t highLevel, int32_t lowLevel) {
    return mv > (highLevel + lowLevel) / 2.0 * 19.6 ? 2 : 1;
}

}  // namespace readings
