// What the simulated unit does by itself as time passes: the changeover between petrol and gas,
// the injectors' own state changes, gas injection over the petrol ECU's times, the error memory and
// its freeze frame, the tank, and the live block it reports.
#include "sim/ControlUnit.h"
#include "sim/Elements.h"
#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr int kLive = 1, kStato = 2, kConfig = 3, kErrors = 4, kFreeze = 10, kEmulation = 11;
constexpr double kStepSec = 0.01;
constexpr double kMaxCatchUpSec = 120.0;    // a longer pause is skipped, not replayed
constexpr double kWaitPhaseMinSec = 0.3;     // phase 1 lasts at least this
constexpr double kStateTwoToThreeSec = 0.6;  // an injector left in state 2 moves to 3 by itself
constexpr double kLowPressureErrorSec = 1.0;

constexpr double kValveCoilsOhm = 6.0;     // the tank and reducer valves' coils together

int clampInt(double v, int lo, int hi) { return int(std::clamp<long>(std::lround(v), lo, hi)); }

// The middle of a probe's pair of emulation levels (0 the front pair, 1 the rear), mV: where its
// signal turns from lean to rich.
double switchingMv(const std::vector<int32_t>& emulation, int probe) {
    return (emulation[size_t(b11::LivelloAltoAnte + 2 * probe)] + emulation[size_t(b11::LivelloBassoAnte + 2 * probe)]) /
           2.0 * b11::PassoLivello_mV;
}

// Linear interpolation over (x, y) pairs stored as 15 consecutive (axis, value) element pairs.
double interpolatePairs(const std::vector<int32_t>& b, double x) {
    if (b.size() < 30) return 0.0;
    double prevX = b[0], prevY = b[1];
    if (x <= prevX) return prevY;
    for (size_t k = 1; k < 15; ++k) {
        const double nx = b[2 * k], ny = b[2 * k + 1];
        if (nx <= prevX) break;   // axis no longer rising: stop at the last good point
        if (x <= nx) return prevY + (ny - prevY) * (x - prevX) / (nx - prevX);
        prevX = nx;
        prevY = ny;
    }
    return prevY;
}
}  // namespace

void ControlUnit::update() {
    const double now = clock_->nowUsec();
    if (lastClock_ < 0.0) lastClock_ = now;
    double elapsed = (now - lastClock_) / 1e6;
    lastClock_ = now;
    if (elapsed <= 0.0 || !valid()) return;
    if (elapsed > kMaxCatchUpSec) {
        simTime_ += elapsed - kMaxCatchUpSec;
        elapsed = kMaxCatchUpSec;
    }
    // Fixed steps keep a run deterministic whatever the pattern of requests.
    double pending = elapsed;
    while (pending >= kStepSec) {
        step(kStepSec);
        pending -= kStepSec;
    }
    lastClock_ -= pending * 1e6;   // the remainder is simulated next time
}

void ControlUnit::step(double dt) {
    simTime_ += dt;
    liveSeed_ = liveNoise_.next();
    engine_.advance(dt, inputs_);
    stepChangeover(dt);
    stepInjectors();
    engine_.closeLoop(dt, fuellingMixture());
    stepTank(dt);
    stepErrors();
}

int ControlUnit::costanteGiri() const {
    const auto& c = blocks_[kConfig];
    const int cylinders = c[b3::NumCilindri], coils = c[b3::NumBobine];
    if (cylinders <= 0 || cylinders > 8 || coils > 8) return 1;
    return int(std::lround(float(coils) * 240000000.0f / float(cylinders * 16)));
}

int ControlUnit::periodFromRpm(double rpm) const {
    if (rpm <= 0.0) return 0;
    const auto& c = blocks_[kConfig];
    double divisor = rpm;
    if ((c[b3::OpzioniConfigurazione] & b3::BitNoFiloRpm) && c[b3::FattoreGiri] > 0) divisor *= c[b3::FattoreGiri];
    return clampInt(costanteGiri() / divisor, 1, 65535);
}

// ---- Changeover: selection -> 1 (waiting for temperature, start delay, speed) -> 2 (valves open,
// injectors switching one after another) -> 3 (running on gas). Petrol is taken at once.
void ControlUnit::stepChangeover(double dt) {
    auto& s = v(kStato);
    const auto& c = blocks_[kConfig];
    int& active = s[b2::CarburanteAttivo];
    const bool wantGas = s[b2::SelezioneCarburante] == b2::Gas;
    if (!wantGas || !inputs_.key || !engine_.running()) {
        if (active != b2::Benzina) phaseTime_ = 0.0;
        active = b2::Benzina;
        onGasTime_ = 0.0;
        return;
    }
    const int before = active;
    phaseTime_ += dt;
    if (active == b2::Benzina) {
        active = 1;
    } else if (active == 1) {
        const double delaySec = interpolatePairs(blocks_[6], engine_.reducerTemperature()) / 1000.0;
        const int threshold = c[b3::SogliaGiriCommutazione];
        const bool fastEnough = threshold <= 0 || threshold >= b3::NessunaSoglia ||
                                periodFromRpm(engine_.rpm()) <= threshold;
        if (phaseTime_ >= kWaitPhaseMinSec && engine_.reducerTemperature() >= c[b3::TemperaturaCommutazione] &&
            engine_.runTime() >= delaySec && fastEnough)
            active = 2;
    } else if (active == 2) {
        const int cylinders = std::clamp(c[b3::NumCilindri], 1, 8);
        const double switching = std::min(1.0, 0.3 + (cylinders - 1) * c[b3::RitardoCommutazioneIniettori] / 1000.0);
        if (phaseTime_ >= switching) active = b2::Gas;
    }
    if (active != before) phaseTime_ = 0.0;
    onGasTime_ = active == b2::Gas ? onGasTime_ + dt : 0.0;
}

// An injector switched on reaches state 3 by itself from state 2, except in calibration mode, where
// state 2 marks a cylinder being calibrated on gas.
void ControlUnit::stepInjectors() {
    auto& c = v(kConfig);
    const bool calibrating = blocks_[kStato][b2::OpzioniFunzionamento] & b2::BitTaratura;
    for (int i = 0; i < 8; ++i) {
        double& since = stateTwoSince_[size_t(i)];
        if (c[size_t(b3::StatoIniettore(i))] != 2 || calibrating) {
            since = -1.0;
            continue;
        }
        if (since < 0.0) since = simTime_;
        if (simTime_ - since >= kStateTwoToThreeSec) {
            c[size_t(b3::StatoIniettore(i))] = 3;
            since = -1.0;
        }
    }
}

// Which cylinders run on gas now, and with what time.
namespace {
struct CylinderFuel {
    bool onGas = false;
    double gasUs = 0.0;
    double correctionUs = 0.0;
};

// What an injector's state makes of its cylinder while the unit is on gas: mode 4 ("Gas") injects gas;
// mode 3 ("Petrol") and off (0) leave the cylinder to the petrol ECU's own injector; states 1 and 2,
// on their way to running, inject gas only in calibration mode, where they mark the cylinders being
// calibrated.
bool injectsGas(int state, bool calibrating) {
    return state == 4 || (calibrating && (state == 1 || state == 2));
}
}  // namespace

static std::array<CylinderFuel, 8> cylindersFuel(const std::vector<int32_t>& s, const std::vector<int32_t>& c,
                                                  const std::array<uint8_t, MapBytes>& map, int column, int row,
                                                  double petrolUs, double phaseTime, double compensationPercent) {
    std::array<CylinderFuel, 8> out{};
    const int active = s[b2::CarburanteAttivo];
    const bool calibrating = s[b2::OpzioniFunzionamento] & b2::BitTaratura;
    const int cylinders = std::clamp(c[b3::NumCilindri], 0, 8);
    const double step = c[b3::RitardoCommutazioneIniettori] / 1000.0;
    for (int i = 0; i < cylinders; ++i) {
        const int state = c[size_t(b3::StatoIniettore(i))];
        bool gas = false;
        if (active == b2::Gas) gas = injectsGas(state, calibrating);
        else if (active == 2) gas = injectsGas(state, calibrating) && phaseTime >= i * step;
        if (!gas || petrolUs <= 0.0) continue;
        const double fromMap = int8_t(map[size_t(row + 23 * column)]) * 128.0;
        const double correction = (calibrating ? double(s[b2::CorrezioneGlobale]) : fromMap) +
                                  c[size_t(b3::OffsetIniettore(i))];
        double t = (petrolUs + correction) * (1.0 + compensationPercent / 100.0);
        t = std::max(t, double(c[b3::TempoInjMinimo]));
        out[size_t(i)] = {true, t, t - petrolUs};
    }
    return out;
}

double ControlUnit::fuellingMixture() {
    if (!engine_.running()) return 1.0;
    const auto& c = blocks_[kConfig];
    const double petrol = engine_.petrolUs();
    const double base = std::max(engine_.basePetrolUs(), 1.0);
    const int cylinders = std::clamp(c[b3::NumCilindri], 1, 8);
    // Compensation tables in use shift every gas time by their percentages.
    double comp = 0.0;
    if (blocks_[7].size() >= 32 && blocks_[7][30]) comp += interpolatePairs(blocks_[7], engine_.reducerTemperature());
    if (blocks_[8].size() >= 32 && blocks_[8][30]) comp += interpolatePairs(blocks_[8], engine_.gasTemperature());
    if (blocks_[9].size() >= 32 && blocks_[9][30]) comp += interpolatePairs(blocks_[9], gasPressure_);
    int column = 0, row = 0;
    for (int k = 0; k < 24; ++k)
        if (engine_.rpm() >= rpmAxis_[size_t(k)] * 10.0) column = k;
    for (int k = 0; k < 23; ++k)
        if (petrol >= timeAxisUs_[size_t(k)]) row = k;
    const auto fuel = cylindersFuel(blocks_[kStato], c, map_, column, row, petrol, phaseTime_, comp);
    double sum = 0.0;
    for (int i = 0; i < cylinders; ++i) {
        const CylinderFuel& f = fuel[size_t(i)];
        sum += f.onGas ? Engine::gasFlowFactor(engine_.rpm()) * injectorFlow_ * (f.gasUs - Engine::GasOpeningUs) / base
                       : petrol / base;
    }
    return sum / cylinders;
}

void ControlUnit::stepTank(double dt) {
    const int active = v(kStato)[b2::CarburanteAttivo];
    const bool valveOpen = inputs_.key && (active == 2 || active == b2::Gas);
    if (active == b2::Gas) tankLevel_ = std::max(0.0, tankLevel_ - dt * engine_.rpm() / 800.0 * 0.0015);
    double nominal = cng_ ? 2000.0 : 1150.0;
    if (tankLevel_ <= 0.0) nominal *= 0.1;   // nothing left to evaporate
    const double target = valveOpen ? nominal - 0.5 * inputs_.loadPercent : 0.0;
    gasPressure_ += (target - gasPressure_) * std::min(1.0, dt / (valveOpen ? 0.3 : 8.0));
    // A sensor with direction 1 reads more as the tank fills, one with direction 0 less.
    const bool rising = blocks_[kConfig][b3::DirezioneSensoreLivello] != 0;
    const double count = rising ? 60.0 + tankLevel_ * 8.4 : 900.0 - tankLevel_ * 8.4;
    levelFiltered_ = levelFiltered_ <= 0.0 ? count : levelFiltered_ + (count - levelFiltered_) * std::min(1.0, dt / 10.0);

    // Running out of gas: back to petrol once the pressure stayed low for the set time.
    const auto& c = blocks_[kConfig];
    if (active == b2::Gas && onGasTime_ > kLowPressureErrorSec && gasPressure_ < c[b3::PressioneFineGas]) {
        lowPressureTime_ += dt;
        if ((c[b3::OpzioniConfigurazione] & b3::BitAbilFineGas) && lowPressureTime_ * 1000.0 >= c[b3::TempoFineGas]) {
            v(kStato)[b2::SelezioneCarburante] = b2::Benzina;
            v(kStato)[b2::CarburanteAttivo] = b2::Benzina;
        }
    } else if (active == b2::Gas || gasPressure_ >= c[b3::PressioneFineGas]) {
        lowPressureTime_ = 0.0;
    }
}

// ---- Error memory: present states follow the faults while diagnosis is on; a present error is
// stored and stays stored; the first error stored since the last clearing captures the freeze frame.
void ControlUnit::stepErrors() {
    auto& e = v(kErrors);
    if (e.size() < size_t(2 * b4::NumeroErrori)) return;
    const bool diagnosis = v(kStato)[b2::OpzioniFunzionamento] & b2::BitAbilDiagnosi;
    for (int k = 0; k < b4::NumeroErrori; ++k) {
        int present = faultsPresent_[size_t(k)];
        if (k == b4::ErrorePressioneGas && present == 0 && lowPressureTime_ >= kLowPressureErrorSec) present = 1;
        e[size_t(k)] = diagnosis ? present : 0;
        int& stored = e[size_t(b4::Memoria + k)];
        if (e[size_t(k)] != 0 && stored == 0) {
            stored = e[size_t(k)];
            if (!freezeCaptured_) captureFreezeFrame(k);
        }
    }
}

// The freeze frame holds what the unit read at that moment, each quantity in the unit the program
// converts it from: injector 1's times, the speed, pressures and sensor voltages, temperatures, the
// supply and the gas valves' current, the probes' and the emulation's states, the error, the map's
// working point, the probe outputs and the key, fuel and emulation bits.
void ControlUnit::captureFreezeFrame(int error) {
    if (kFreeze >= int(blocks_.size()) || blocks_[kFreeze].size() < 23) return;
    composeLive();
    const auto& l = blocks_[kLive];
    const auto& s = blocks_[kStato];
    const auto& c = blocks_[kConfig];
    auto& f = v(kFreeze);
    std::fill(f.begin(), f.end(), 0);
    // The unit measures the petrol pulse short by the offset the program adds to every live petrol
    // time; the frame holds the time itself, which the program shows as it stands.
    const int32_t petrol = l[size_t(b1::TempoInjBenzina(0))];
    f[b10::TempoBenzina] = petrol >= 1 ? clampInt(std::nearbyint(petrol + petrolOffsetUs_), 0, 65535) : 0;
    f[b10::TempoGas] = l[size_t(b1::TempoInjGas(0))];
    f[b10::TempoCorrezione] = l[size_t(b1::TempoInjCorrezione(0))];
    f[b10::TempoMinimo] = c[b3::TempoInjMinimo];
    f[b10::Giri] = l[b1::Giri];
    f[b10::PressioneGas] = l[b1::PressioneGas];
    f[b10::PressioneCollettore] = l[b1::PressioneCollettore];
    f[b10::TensioneLambda1] = l[b1::TensioneLambda1];
    f[b10::TensioneLambda2] = l[b1::TensioneLambda2];
    f[b10::TensioneLivello] = l[b1::LivelloImmediato];
    f[b10::TensionePressione] = pressureSensorCount(l[b1::PressioneGas]);
    f[b10::TemperaturaRiduttore] = l[b1::TemperaturaRiduttore];
    f[b10::TemperaturaGas] = l[b1::TemperaturaGas];
    f[b10::TemperaturaHw] = l[b1::TemperaturaHw];
    const int supplyMv = clampInt(l[b1::TensioneBatteria] * 32.8125, 0, 65535);
    f[b10::TensioneAlimentazione] = supplyMv;
    // The tank and reducer valves' coils draw the supply while they are open. The program adds its
    // petrol-time offset to this element whenever the petrol time is at least 1 us: it is taken off here.
    const double valvesMa = (l[b1::StatoEcu] & b1::BitElettrovalvola) ? supplyMv / kValveCoilsOhm : 0.0;
    const double offset = f[b10::TempoBenzina] >= 1 ? petrolOffsetUs_ : 0.0;
    f[b10::CorrenteElettrovalvole] = valvesMa > 0.0 ? clampInt(valvesMa - offset, 0, 65535) : 0;
    int emulation = b10::StatoSpento;
    if (emulating())
        emulation = l[b1::TensioneLambdaOut1] * 5000.0 / 255.0 > switchingMv(blocks_[kEmulation], 0) ? b10::StatoAlto
                                                                                                   : b10::StatoBasso;
    f[b10::Stati] = (probeState(0) << b10::CampoLambda1) | (probeState(1) << b10::CampoLambda2) |
                    (emulation << b10::CampoEmulazione);
    f[b10::Errore] = error;
    f[b10::Colonna] = l[b1::ColonnaMappa];
    f[b10::Riga] = l[b1::RigaMappa];
    f[b10::UscitaLambda1] = clampInt(l[b1::TensioneLambdaOut1] * 5000.0 / 255.0, 0, 65535);
    f[b10::UscitaLambda2] = clampInt(l[b1::TensioneLambdaOut2] * 5000.0 / 255.0, 0, 65535);
    f[b10::Bit] = ((l[b1::StatoEcu] & b1::BitChiave) ? b10::BitChiave : 0) |
                  (s[b2::SelezioneCarburante] == b2::Gas ? b10::BitGasSelezionato : 0) |
                  (s[b2::CarburanteAttivo] == b2::Gas ? b10::BitAGas : 0) |
                  ((s[b2::OpzioniFunzionamento] & b2::BitAbilEmulazioneSonda) ? b10::BitEmulazione : 0);
    freezeCaptured_ = true;
}

// A probe (0 the front, 1 the rear) as the unit reads it: off while it is not fitted or the engine
// gives it nothing to read, else high (rich) above the middle of its pair of emulation levels and
// low (lean) below.
int ControlUnit::probeState(int probe) const {
    const auto& e = blocks_[kEmulation];
    if (e.size() < 71 || e[size_t(b11::ConfigSonda1 + probe)] < 1 || blocks_[kConfig][b3::TipoSonda] == 0 ||
        !inputs_.key || !engine_.running())
        return b10::StatoSpento;
    const double mv = blocks_[kLive][size_t(b1::TensioneLambda1 + probe)] * 5000.0 / 1024.0;
    return mv > switchingMv(e, probe) ? b10::StatoAlto : b10::StatoBasso;
}

// The gas-pressure sensor: 0.5 V with no pressure up to 4.5 V at its full scale (2 bar for the two-bar
// type, 4 bar for the others), read over 5 V in 10 bits.
int ControlUnit::pressureSensorCount(int32_t mbar) const {
    const double fullScale = blocks_[kConfig][b3::TipoSensorePressione] == 1 ? 2000.0 : 4000.0;
    const double volts = std::clamp(0.5 + 4.0 * mbar / fullScale, 0.0, 5.0);
    return clampInt(volts * 1024.0 / 5.0, 0, 1023);
}

bool ControlUnit::emulating() const {
    const auto& e = blocks_[kEmulation];
    const auto& s = blocks_[kStato];
    return e.size() >= 71 && (s[b2::OpzioniFunzionamento] & b2::BitAbilEmulazioneSonda) &&
           s[b2::CarburanteAttivo] == b2::Gas && onGasTime_ * 1000.0 >= e[b11::Ritardo];
}

// ---- LEDs of the changeover switch, two bits per LED (high+low steady, high slow blink, low fast blink):
// LEDs 3, 2, 1, 0 the gas level in four steps, LED 4 the reserve, LED 5 petrol in use, LED 6 gas
// (slow blink while waiting to change over, fast blink while changing over, steady on gas).
int ControlUnit::ledPattern() const {
    if (!inputs_.key) return 0;
    const auto& c = blocks_[kConfig];
    const int active = blocks_[kStato][b2::CarburanteAttivo];
    constexpr int steady = 3, slow = 2, fast = 1;
    auto put = [](int pattern, int shift, int state) { return pattern | (state << shift); };
    const int ledShift[7] = {8, 6, 4, 2, 0, 12, 10};
    int p = 0;
    const bool rising = c[b3::DirezioneSensoreLivello] != 0;
    auto above = [&](int threshold) { return rising ? levelFiltered_ >= threshold : levelFiltered_ <= threshold; };
    // Thresholds 2..5 light the bars from LED 3 to LED 0; below the first, the reserve LED.
    for (int bar = 0; bar < 4; ++bar)
        if (above(c[size_t(b3::SogliaLivello1 + 1 + bar)])) p = put(p, ledShift[3 - bar], steady);
    if (!above(c[b3::SogliaLivello1])) p = put(p, ledShift[4], fast);
    else if (!above(c[size_t(b3::SogliaLivello1 + 1)])) p = put(p, ledShift[4], steady);
    if (active == b2::Benzina) p = put(p, ledShift[5], steady);
    if (active == 1) p = put(p, ledShift[6], slow);
    else if (active == 2) p = put(p, ledShift[6], fast);
    else if (active == b2::Gas) p = put(p, ledShift[6], steady);
    return p;
}

// ---- The live block as the unit reports it now.
void ControlUnit::composeLive() {
    auto& l = v(kLive);
    if (l.size() < 50) return;
    const auto& s = blocks_[kStato];
    const auto& c = blocks_[kConfig];
    const bool key = inputs_.key;
    const bool running = key && engine_.running();
    Rng rng(liveSeed_);
    std::fill(l.begin(), l.end(), 0);

    const double rpm = running ? engine_.rpm() : 0.0;
    const double petrol = running ? engine_.petrolUs() : 0.0;
    int column = 0, row = 0;
    for (int k = 0; k < 24; ++k)
        if (rpm >= rpmAxis_[size_t(k)] * 10.0) column = k;
    for (int k = 0; k < 23; ++k)
        if (petrol >= timeAxisUs_[size_t(k)]) row = k;

    double comp = 0.0;
    if (blocks_[7].size() >= 32 && blocks_[7][30]) comp += interpolatePairs(blocks_[7], engine_.reducerTemperature());
    if (blocks_[8].size() >= 32 && blocks_[8][30]) comp += interpolatePairs(blocks_[8], engine_.gasTemperature());
    if (blocks_[9].size() >= 32 && blocks_[9][30]) comp += interpolatePairs(blocks_[9], gasPressure_);
    const auto fuel = cylindersFuel(s, c, map_, column, row, petrol, phaseTime_, comp);
    const int cylinders = std::clamp(c[b3::NumCilindri], 0, 8);
    for (int i = 0; i < cylinders && running; ++i) {
        // The unit measures the petrol pulse a little short; the program adds the difference back.
        const double measured = petrol + rng.noise(4.0) - petrolOffsetUs_;
        l[size_t(b1::TempoInjBenzina(i))] = clampInt(measured, 1, 65535);
        if (fuel[size_t(i)].onGas) {
            l[size_t(b1::TempoInjGas(i))] = clampInt(fuel[size_t(i)].gasUs + rng.noise(4.0), 0, 65535);
            l[size_t(b1::TempoInjCorrezione(i))] = clampInt(fuel[size_t(i)].correctionUs, -32768, 32767);
        }
    }

    l[b1::Giri] = periodFromRpm(rpm);
    const int active = s[b2::CarburanteAttivo];
    const double ripple = running ? rng.noise(6.0 + rpm / 300.0) : 0.0;
    l[b1::PressioneGas] = clampInt(gasPressure_ + ripple, 0, 65535);
    l[b1::PressioneCollettore] = clampInt(engine_.manifoldMbar(), 0, 65535);
    l[b1::Pressione2] = clampInt(gasPressure_ + ripple + engine_.manifoldMbar(), 0, 65535);
    const double mv1 = key ? engine_.lambdaMv(0) : 0.0, mv2 = key ? engine_.lambdaMv(1) : 0.0;
    l[b1::TensioneLambda1] = clampInt(mv1 * 1024.0 / 5000.0, 0, 1023);
    l[b1::TensioneLambda2] = clampInt(mv2 * 1024.0 / 5000.0, 0, 1023);

    int state = 0;
    if (key) state |= b1::BitChiave;
    if (key && (active == 2 || active == b2::Gas)) state |= b1::BitElettrovalvola;
    if (key && !running) state |= b1::BitTempiNonDisponibili;
    l[b1::StatoEcu] = state;

    // Emulated probe outputs: the emulation map's cell at the working point once the emulation is
    // on and the set delay has passed on gas; otherwise the probes' own signal passes through.
    auto passThrough = [](double mv) { return clampInt(mv * 255.0 / 5000.0, 0, 255); };
    l[b1::TensioneLambdaOut1] = passThrough(mv1);
    l[b1::TensioneLambdaOut2] = passThrough(mv2);
    const auto& e = blocks_[kEmulation];
    if (emulating()) {
        int ec = 0, er = 0;
        for (int k = 0; k < 12; ++k)
            if (rpm >= e[size_t(b11::AsseGiri + k)]) ec = k;
        for (int k = 0; k < 4; ++k)
            if (engine_.manifoldMbar() >= e[size_t(b11::AssePressione + k)]) er = k;
        const int cell = std::clamp(e[size_t(b11::Mappa + 4 * ec + er)], 0, 255);
        l[b1::TensioneLambdaOut1] = cell;
        if (e[b11::ConfigSonda2] >= 1) l[b1::TensioneLambdaOut2] = cell;
    }

    l[b1::LivelloFiltrato] = clampInt(levelFiltered_, 0, 1023);
    l[b1::LivelloImmediato] = clampInt(levelFiltered_ + (running ? rng.noise(15.0) : 0.0), 0, 1023);
    l[b1::TemperaturaRiduttore] = clampInt(engine_.reducerTemperature(), -128, 127);
    l[b1::TemperaturaGas] = clampInt(engine_.gasTemperature(), -128, 127);
    l[b1::TemperaturaHw] = clampInt(engine_.unitTemperature(), -128, 127);
    l[b1::TensioneBatteria] = clampInt(engine_.batteryVolts() / 0.0328125, 0, 65535);
    l[b1::LedCommutatore] = ledPattern();
    l[b1::ColonnaMappa] = column;
    l[b1::RigaMappa] = row;
}

}  // namespace sim
