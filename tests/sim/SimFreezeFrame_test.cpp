// The simulated unit reads as a car would: its freeze frame holds, element by element, the quantity
// the error page titles it with, as the unit read it when it stored the error; each injector's mode
// does what its label on the injector page says; and every read at one moment finds the same live
// values, so that a frame can be judged against them.
#include "SimFixture.h"
#include "support/UnitReadings.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <iterator>
#include <set>

using namespace simtest;
using namespace sim;

namespace {
constexpr int kLive = 1, kStato = 2, kConfig = 3, kFreeze = 10, kEmulation = 11;

// What the unit holds at one moment, the freeze frame apart.
struct Moment {
    std::vector<int32_t> l, s, c, e;
    int error = 0;
    bool emulating = false;   // the emulation drives the probe outputs (switched on, and on gas past its delay)
};

int32_t Round(double v) { return int32_t(std::lround(v)); }
// A lambda probe's raw count in millivolts, as the program decodes it.
double Mv(int32_t count) { return count * 5000.0 / 1024.0; }
// A probe's two-bit state: off (0) while it is not fitted or the engine is stopped, else its signal's.
int32_t ProbeState(const Moment& m, int probe) {
    const bool fitted = m.e[size_t(b11::ConfigSonda1 + probe)] >= 1 && m.c[b3::TipoSonda] != 0;
    const bool running = m.l[b1::Giri] > 0;
    if (!fitted || !running) return 0;
    return readings::Signal(Mv(m.l[size_t(b1::TensioneLambda1 + probe)]), m.e[size_t(b11::LivelloAltoAnte + 2 * probe)],
                            m.e[size_t(b11::LivelloBassoAnte + 2 * probe)]);
}
int32_t SupplyMv(const Moment& m) { return readings::SupplyMv(m.l[b1::TensioneBatteria]); }

// One quantity of the frame: how to take it out of the frame, and the live value it names.
struct Row {
    const char* quantity;
    std::function<int32_t(const std::vector<int32_t>&)> frozen;
    std::function<int32_t(const Moment&)> live;
};
auto El(int k) {
    return [k](const std::vector<int32_t>& f) { return f.at(size_t(k)); };
}
auto Field(int shift) {
    return [shift](const std::vector<int32_t>& f) { return (f.at(b10::Stati) >> shift) & 3; };
}
auto FlagOf(int bit) {
    return [bit](const std::vector<int32_t>& f) { return (f.at(b10::Bit) & bit) ? 1 : 0; };
}

const Row Rows[] = {
    {"Petrol injection time", El(b10::TempoBenzina), [](const Moment& m) { return m.l[size_t(b1::TempoInjBenzina(0))]; }},
    {"Gas injection time", El(b10::TempoGas), [](const Moment& m) { return m.l[size_t(b1::TempoInjGas(0))]; }},
    {"Gas correction time", El(b10::TempoCorrezione), [](const Moment& m) { return m.l[size_t(b1::TempoInjCorrezione(0))]; }},
    {"Minimum injection time", El(b10::TempoMinimo), [](const Moment& m) { return m.c[b3::TempoInjMinimo]; }},
    {"Engine speed", El(b10::Giri), [](const Moment& m) { return m.l[b1::Giri]; }},
    {"Gas pressure", El(b10::PressioneGas), [](const Moment& m) { return m.l[b1::PressioneGas]; }},
    {"Manifold pressure", El(b10::PressioneCollettore), [](const Moment& m) { return m.l[b1::PressioneCollettore]; }},
    {"Lambda 1 voltage", El(b10::TensioneLambda1), [](const Moment& m) { return m.l[b1::TensioneLambda1]; }},
    {"Lambda 2 voltage", El(b10::TensioneLambda2), [](const Moment& m) { return m.l[b1::TensioneLambda2]; }},
    {"Level sensor voltage", El(b10::TensioneLivello), [](const Moment& m) { return m.l[b1::LivelloImmediato]; }},
    {"Pressure sensor voltage", El(b10::TensionePressione),
     [](const Moment& m) { return readings::PressureSensorCount(m.l[b1::PressioneGas], m.c[b3::TipoSensorePressione]); }},
    {"Reducer temperature", El(b10::TemperaturaRiduttore), [](const Moment& m) { return m.l[b1::TemperaturaRiduttore]; }},
    {"Gas temperature", El(b10::TemperaturaGas), [](const Moment& m) { return m.l[b1::TemperaturaGas]; }},
    {"Control unit temperature", El(b10::TemperaturaHw), [](const Moment& m) { return m.l[b1::TemperaturaHw]; }},
    {"Supply voltage", El(b10::TensioneAlimentazione), SupplyMv},
    {"Gas valve current", El(b10::CorrenteElettrovalvole),
     [](const Moment& m) { return readings::ValvesMa(SupplyMv(m), m.l[b1::StatoEcu] & b1::BitElettrovalvola); }},
    {"Lambda 1 state", Field(b10::CampoLambda1), [](const Moment& m) { return ProbeState(m, 0); }},
    {"Lambda 2 state", Field(b10::CampoLambda2), [](const Moment& m) { return ProbeState(m, 1); }},
    {"Emulation state", Field(b10::CampoEmulazione),
     [](const Moment& m) {
         if (!m.emulating) return 0;
         return readings::Signal(m.l[b1::TensioneLambdaOut1] * 5000.0 / 255.0, m.e[b11::LivelloAltoAnte],
                                 m.e[b11::LivelloBassoAnte]);
     }},
    {"Error code", El(b10::Errore), [](const Moment& m) { return m.error; }},
    {"Map working point: speed", El(b10::Colonna), [](const Moment& m) { return m.l[b1::ColonnaMappa]; }},
    {"Map working point: petrol time", El(b10::Riga), [](const Moment& m) { return m.l[b1::RigaMappa]; }},
    {"Lambda output 1", El(b10::UscitaLambda1), [](const Moment& m) { return Round(m.l[b1::TensioneLambdaOut1] * 5000.0 / 255.0); }},
    {"Lambda output 2", El(b10::UscitaLambda2), [](const Moment& m) { return Round(m.l[b1::TensioneLambdaOut2] * 5000.0 / 255.0); }},
    {"Ignition key on", FlagOf(b10::BitChiave), [](const Moment& m) { return m.l[b1::StatoEcu] & b1::BitChiave; }},
    {"Gas selected", FlagOf(b10::BitGasSelezionato), [](const Moment& m) { return int32_t(m.s[b2::SelezioneCarburante] == b2::Gas); }},
    {"Running on gas", FlagOf(b10::BitAGas), [](const Moment& m) { return int32_t(m.s[b2::CarburanteAttivo] == b2::Gas); }},
    {"Lambda emulation on", FlagOf(b10::BitEmulazione),
     [](const Moment& m) { return int32_t((m.s[b2::OpzioniFunzionamento] & b2::BitAbilEmulazioneSonda) != 0); }},
};

class FreezeFrame : public UnitTest {
protected:
    Moment Now(int error, bool emulating = false) {
        return {unit->values(kLive), unit->values(kStato), unit->values(kConfig), unit->values(kEmulation), error, emulating};
    }
    void EmulationOn(bool bothProbes) {
        ASSERT_TRUE(writeElement(kStato, 0x10, b2::OpzioniFunzionamento,
                                 value(kStato, b2::OpzioniFunzionamento) | b2::BitAbilEmulazioneSonda));
        if (bothProbes) { ASSERT_TRUE(writeElement(kEmulation, 0x42, b11::ConfigSonda2, 1)); }
    }
};

// Raised in a given state of the car, the first error freezes what the unit read at that moment.
TEST_F(FreezeFrame, EachElementHoldsTheLiveValueItsRowNames) {
    struct Case {
        const char* name;
        QString options;
        bool emulation;   // switched on (with both probes fitted) long enough before the error to act
        double seconds;
        int error, state;
        int fuel;         // the fuel in use when the error comes
    };
    const Case cases[] = {
        {"on gas at 2500 rpm, emulation off", QStringLiteral("fuel=gas,reducer=60,rpm=2500,load=30"), false, 6.0, 5, 1,
         b2::Gas},
        {"on gas at idle, emulating both probes", QStringLiteral("fuel=gas,reducer=60,rpm=850"), true, 8.0, 9, 2, b2::Gas},
        {"on petrol at 3000 rpm under load", QStringLiteral("rpm=3000,load=60"), false, 4.0, 12, 1, b2::Benzina},
        {"key on, engine stopped", QStringLiteral("rpm=0"), false, 4.0, 3, 1, b2::Benzina},
        {"injector 6 failing on gas", QStringLiteral("fuel=gas,reducer=60,rpm=1800,load=20"), false, 6.0, 20, 6, b2::Gas},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.options);
        if (c.emulation) EmulationOn(true);
        run(c.seconds);
        ASSERT_EQ(value(kStato, b2::CarburanteAttivo), c.fuel);
        unit->setError(c.error, c.state);
        const Moment m = Now(c.error, c.emulation);
        const std::vector<int32_t> f = unit->values(kFreeze);
        for (const Row& r : Rows) EXPECT_EQ(r.frozen(f), r.live(m)) << r.quantity;
    }
}

// The states the frame gives the probes and the emulation come up as the car runs, not only one of them.
TEST_F(FreezeFrame, ProbesReadRichAndLeanAndTheEmulationIsSeenOnlyWhileItActs) {
    make(QStringLiteral("fuel=gas,reducer=60,rpm=850,seed=3"));
    EmulationOn(true);
    std::set<int> probeStates, emulationStates;
    for (int k = 0; k < 40; ++k) {
        run(0.25);
        unit->setError(4, 1);
        const int32_t states = value(kFreeze, b10::Stati);
        probeStates.insert((states >> b10::CampoLambda1) & 3);
        emulationStates.insert((states >> b10::CampoEmulazione) & 3);
        ASSERT_FALSE(ask(0x14).empty());   // cleared: the next error freezes again
        unit->setError(4, 0);
    }
    EXPECT_EQ(probeStates, (std::set<int>{b10::StatoBasso, b10::StatoAlto}));
    // The first quarter second on gas is within the emulation's delay (3 s): off, then on.
    EXPECT_TRUE(emulationStates.count(b10::StatoSpento));
    EXPECT_TRUE(emulationStates.count(b10::StatoBasso) || emulationStates.count(b10::StatoAlto));
}

// The program adds its petrol-time offset to every live petrol time and to the frame's current: the
// frame's petrol time is the whole time, and its current comes out right once the page has added it.
TEST_F(FreezeFrame, APetrolTimeOffsetLeavesThePagesFiguresRight) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")) && QDir(root.path()).mkpath(QStringLiteral("lng")));
    for (const char* f : {"bin/SetCom.ini", "bin/Flash.ini", "bin/Tessil560.frh"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ROOT_DIR "/") + QLatin1String(f), root.filePath(QLatin1String(f))));
    QFile in(QStringLiteral(ROOT_DIR "/lng/ConfigScale.ini"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray scale = in.readAll();
    const int at = scale.indexOf("[SommaTempoInj_usec]");
    ASSERT_GE(at, 0);
    const int value = scale.indexOf('\n', at) + 1;
    scale.replace(value, scale.indexOf('\n', value) - value, "40\r");
    QFile out(root.filePath(QStringLiteral("lng/ConfigScale.ini")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(scale);
    out.close();

    unit = std::make_unique<ControlUnit>(ControlUnit::Setup{root.filePath(QStringLiteral("bin")), &clock},
                                         QStringLiteral("fuel=gas,reducer=60,rpm=2000"));
    run(5.0);
    ASSERT_EQ(this->value(kStato, b2::CarburanteAttivo), b2::Gas);
    unit->setError(5, 1);
    const Moment m = Now(5);
    const std::vector<int32_t> f = unit->values(kFreeze);
    EXPECT_EQ(f[b10::TempoBenzina], m.l[size_t(b1::TempoInjBenzina(0))] + 40);
    ASSERT_TRUE(m.l[b1::StatoEcu] & b1::BitElettrovalvola);
    EXPECT_EQ(f[b10::CorrenteElettrovalvole] + 40, readings::ValvesMa(SupplyMv(m), true));
}

// ---- Live values

TEST_F(UnitTest, EveryReadAtOneMomentFindsTheSameLiveValues) {
    make(QStringLiteral("fuel=gas,reducer=60,rpm=2500,load=30"));
    run(3.0);
    const std::vector<int32_t> first = unit->values(kLive);
    const ByteString reply = ask(0x0C);
    EXPECT_EQ(unit->values(kLive), first);
    EXPECT_EQ(ask(0x0C), reply);
    clock.advanceMs(10);
    EXPECT_NE(unit->values(kLive), first) << "the next moment brings new readings";
}

// ---- Injector modes

// Each mode the injector page offers does what its label says, on the cylinder it is set for.
TEST_F(UnitTest, EachInjectorInjectsWhatItsModeSays) {
    struct Mode {
        const char* label;
        int state;
        bool gasOnGas;   // gas while the unit runs on gas (never while it runs on petrol)
    };
    const Mode modes[] = {{"Petrol", 3, false}, {"Gas", 4, true}, {"Off", 0, false}};
    for (const char* fuel : {"gas", "petrol"}) {
        make(QStringLiteral("reducer=60,rpm=2000,fuel=") + QLatin1String(fuel));
        // Injector 1 stays on gas, the others take one mode each.
        for (size_t i = 0; i < std::size(modes); ++i)
            ASSERT_TRUE(writeElement(kConfig, 0x11, b3::StatoIniettore(int(i) + 1), modes[i].state));
        run(4.0);
        const bool onGas = value(kStato, b2::CarburanteAttivo) == b2::Gas;
        ASSERT_EQ(onGas, QLatin1String(fuel) == QLatin1String("gas"));
        for (size_t i = 0; i < std::size(modes); ++i) {
            SCOPED_TRACE(std::string(fuel) + ", " + modes[i].label);
            const int injector = int(i) + 1;
            const bool gas = onGas && modes[i].gasOnGas;
            EXPECT_EQ(value(kLive, b1::TempoInjGas(injector)) > 0, gas);
            EXPECT_EQ(value(kLive, b1::TempoInjCorrezione(injector)) != 0, gas);
            EXPECT_GT(value(kLive, b1::TempoInjBenzina(injector)), 0) << "the petrol ECU's pulse is measured";
            if (gas) {
                EXPECT_GT(value(kLive, b1::TempoInjGas(injector)), value(kLive, b1::TempoInjBenzina(injector)));
            }
        }
        EXPECT_EQ(value(kLive, b1::TempoInjGas(0)) > 0, onGas) << "injector 1, in the factory's mode";
    }
}

}  // namespace
