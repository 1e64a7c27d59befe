// The simulated gas-injection control unit: answers request frames like the real unit, keeps its
// blocks, maps and flash, stores what it is told to keep, and runs a live engine behind them.
//
// Options (the control surface), "key=value" items separated by "," — the same in PrjCom's "sim:"
// device, in KSIM_OPTIONS, on ecusim's command line and its control input:
//   key=on|off           ignition key                      rpm=N        engine speed (0 stops it)
//   load=0..100          engine load                       ambient=C    air temperature
//   reducer=C            reducer temperature now           gastemp=C    gas temperature now
//   fuel=petrol|gas      fuel selected and in use now      install=lpg|cng  factory configuration
//   level=0..100         gas in the tank, percent          switch=press the dashboard switch
//   error=E:S            present state S of error E (0 clears; for error 20 S is the injector 1..8)
//   stamp=older|newer|HHHHHHHHHHHH   firmware stamp against the installed image
//   seed=N               noise seed                        state=PATH   file of what the unit keeps
//   production=S:B:W:Y   the unit's own production data: serial within the batch, batch, week, year
//                        (default 1234:42:3:9); they stay through a firmware update, so two units differ
//                        (a block-5 write changes them as it does on a real unit)
//   restart=1            power cycle (what was stored comes back)
//   loader=1             the flash erased, the unit waiting in its loader for a new firmware (as an
//                        update cut short leaves it): it answers only the programming commands
//   injstates=S          every cylinder's injector state (block 3) S, 0..4, as stored: a configuration
//                        file written leaves 1, the factory 4 (every cylinder on gas while the unit is)
//   injflow=P            the fitted gas injectors deliver P % of what the factory map assumes
//                        (default 115: about 15 % too big, so a calibration has something to correct)
//   delayms=N            answer every request N ms late (a slow unit)
//   trace=PATH           append every request frame the unit receives to PATH, one line of hex each
//   baud=N               the line speed the unit listens at (in-process line only)
// Line faults, where N counts the request frames the unit received (1 = the first; "all" = every one):
//   mute=N               no answer from the Nth request on      mutecmd=HH  never answer command HH
//   shortcmd=HH          every answer to command HH is a whole frame with only the first half of its
//                        data (a firmware whose reply has another length)
//   shortcmd=HH:N        the same, the frame lacking only the last N bytes of its data
//   late=N  latems=MS    the Nth answer comes MS ms late (default 300)
//   badsum=N             the Nth answer has a wrong checksum
//   split=N splitms=MS   the Nth answer comes in two pieces MS ms apart (default 20)
//   garbage=N            junk bytes come before the Nth answer
// Faults on one command HH (hex), N counting the frames carrying HH from the moment the option is
// given (at start, or by a control line later); "off" clears the fault:
//   refuse=HH:N          the Nth frame carrying HH gets no answer (the unit refuses it once)
//   silent=HH:N          from the Nth frame carrying HH on, the unit answers nothing at all
//   reset=HH:N           the Nth frame carrying HH finds the unit just reset (a power cycle: what it
//                        last stored comes back), and is then answered as usual
// Request numbers count every frame the unit received since it was made, also across the port
// being closed and opened again.
#pragma once
#include "sim/Engine.h"
#include "sim/MessageLayout.h"
#include "sim/SimClock.h"
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// One piece of an answer as the line carries it: its bytes, sent `afterUsec` after the request arrived.
struct Piece {
    double afterUsec = 0.0;
    ByteString bytes;
};
using Answer = std::vector<Piece>;   // empty: the unit stays silent

// A fault that hits one request number, or every request.
struct FaultRule {
    int at = 0;          // 1-based request number; 0 = off
    bool every = false;
    bool hits(int request) const { return every || (at > 0 && request == at); }
};

// A fault on the Nth frame carrying one command, counted from when the rule was given.
struct CommandRule {
    int command = -1;   // -1: off
    int at = 0;         // 1-based occurrence
    int seenBefore = 0; // frames of that command the unit had received when the rule was given
};

struct LineFaults {
    int muteFrom = 0;       // silent from this request on (0: never)
    int muteCommand = -1;   // silent for this command
    int shortCommand = -1;  // this command's answers with half their data
    int shortBy = -1;       // or, from 0 on, with that many bytes of their data fewer
    CommandRule refuse;     // no answer to that one frame
    CommandRule silence;    // no answer to anything from that frame on
    CommandRule reset;      // a power cycle just before that frame
    bool silent = false;    // the silence rule has struck
    FaultRule late, badChecksum, split, garbage;
    double lateMs = 300.0;
    double splitMs = 20.0;
};

constexpr int MapBytes = 552;
constexpr int MapParameterBytes = 16;
constexpr int IdentificationBytes = 38;
constexpr int LiveDataBytes = 95;

class ControlUnit {
public:
    struct Setup {
        QString binDir;                 // SetCom.ini, Flash.ini and the image; ../lng/ConfigScale.ini
        const Clock* clock = nullptr;   // the steady clock when null
    };

    explicit ControlUnit(const Setup& setup, const QString& options = QString());
    ~ControlUnit();

    // ---- The line side
    // The answer to one complete request frame, with the line faults applied.
    Answer receive(const ByteString& frame);
    // The unit's clean reply to a frame (no line faults, no request counted); nothing when silent.
    std::optional<ByteString> reply(const ByteString& frame);
    int requestsReceived() const { return requests_; }
    int listeningBaud() const { return baud_; }

    // ---- The control surface
    bool applyOptions(const QString& options, QString* error = nullptr);
    bool applyOption(const QString& key, const QString& value, QString* error = nullptr);
    void setKey(bool on);
    void setEngineSpeed(int rpm);
    void setLoad(int percent);
    void setAmbient(double celsius);
    void setReducerTemperature(double celsius);
    void setGasTemperature(double celsius);
    void setTankLevel(double percent);
    void setFuel(bool gas);
    void setError(int error, int state);
    void pressSwitch();
    // Power cycle: the running data come back from what was stored; the engine keeps running.
    void restart();
    LineFaults& faults() { return faults_; }

    // ---- Inspection (brought up to the clock's time first)
    const std::vector<int32_t>& values(int block);
    void setValue(int block, int element, int32_t value);
    std::array<uint8_t, MapBytes> map(bool obd) const { return obd ? mapObd_ : map_; }
    std::array<uint8_t, MapParameterBytes> mapParameters() const { return params_; }
    ByteString identification() const;
    bool programming() const { return programming_; }
    // Erased and not yet closed by the end command: the unit would start into its loader.
    bool firmwareIncomplete() const { return firmwareIncomplete_; }
    const std::vector<uint8_t>& flash() const { return flash_; }
    const MessageLayout& layout() const { return layout_; }
    Engine& engine() { return engine_; }
    bool valid() const { return layout_.count() > 0; }
    // What was wrong with the options given to the constructor (empty when nothing).
    const QString& optionErrors() const { return optionErrors_; }

private:
    struct Kept;   // what the unit keeps through a power cycle

    void update();
    void step(double dt);
    void stepChangeover(double dt);
    void stepInjectors();
    void stepErrors();
    void stepTank(double dt);
    void composeLive();
    // Whether the unit drives the probe outputs from its emulation map now.
    bool emulating() const;
    void captureFreezeFrame(int error);
    int probeState(int probe) const;
    int pressureSensorCount(int32_t mbar) const;
    double fuellingMixture();
    int ledPattern() const;
    int periodFromRpm(double rpm) const;
    int costanteGiri() const;

    void factoryReset();
    // Erases every sector: the unit waits for a new firmware, which starts from its factory data.
    void eraseFlash();
    void loadFirmwareImage();
    void applyStamp(const QString& how);
    void keep();
    bool loadKept();
    void saveKept() const;
    void writeBlock(int block, const std::vector<int32_t>& incoming);
    std::optional<ByteString> programmingReply(int command, const ByteString& payload);
    ByteString blockReply(int block, int command);
    void readScaleFile();

    std::vector<int32_t>& v(int block) { return blocks_[size_t(block)]; }

    Setup setup_;
    SteadyClock steady_;
    const Clock* clock_;
    MessageLayout layout_;
    Engine engine_;
    LineFaults faults_;
    int requests_ = 0;
    std::array<int, 256> commandsReceived_{};   // frames received, per command byte
    int baud_ = 57600;
    double delayMs_ = 0.0;
    QString statePath_;
    QString tracePath_;
    QString optionErrors_;

    // Running memory.
    std::vector<std::vector<int32_t>> blocks_;
    std::array<uint8_t, MapBytes> map_{}, mapObd_{};
    std::array<uint8_t, MapParameterBytes> params_{};
    std::unique_ptr<Kept> kept_;

    // Flash and programming.
    std::vector<uint8_t> flash_;
    std::vector<std::pair<uint32_t, uint32_t>> sectors_;
    uint32_t flashBase_ = 0;
    uint32_t idAddress_ = 0x00FFC000;
    bool programming_ = false;
    bool firmwareIncomplete_ = false;   // erased and not yet closed with the end command

    // Car and unit state that the blocks do not hold.
    Engine::Inputs inputs_;
    bool cng_ = false;
    std::array<int32_t, 4> production_{1234, 42, 3, 9};   // serial, batch, week, year
    double simTime_ = 0.0;       // seconds of unit time already simulated
    // The live block's noise is drawn afresh at each step of unit time, so every read within one step
    // (a request, a report, the freeze frame) finds the same values, as a unit's own sampling gives.
    Rng liveNoise_{7};
    uint64_t liveSeed_ = 1;
    double lastClock_ = -1.0;
    double phaseTime_ = 0.0;     // seconds spent in the current changeover phase
    double onGasTime_ = 0.0;
    double lowPressureTime_ = 0.0;
    double tankLevel_ = 70.0;
    double levelFiltered_ = 0.0;
    double gasPressure_ = 0.0;
    std::array<double, 8> stateTwoSince_{};   // when each injector was put in state 2 (-1: not)
    std::array<int, 32> faultsPresent_{};
    bool freezeCaptured_ = false;
    std::vector<double> timeAxisUs_, rpmAxis_;   // the correction map's axes
    double petrolOffsetUs_ = 0.0;                // the program adds it back to every petrol time
    double injectorFlow_ = 1.15;                 // fitted gas injectors against the factory map's
    // Fitted injector type (MinTimePPG, PwmOff, PwmOn, TempoInjMinimo) and level sensor (six
    // thresholds, direction), from the scale file when it has them.
    std::array<int32_t, 4> injectorType_{1200, 20, 40, 1800};
    std::array<int32_t, 7> levelSensor_{100, 250, 400, 550, 700, 900, 1};
    bool flashRewritten_ = false;
};

}  // namespace sim
