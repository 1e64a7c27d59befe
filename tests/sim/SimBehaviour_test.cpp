// What the simulated unit does by itself over time: changeover, injector states, error memory and
// freeze frame, the live engine the program decodes, the switch LEDs, reflashing.
#include "SimFixture.h"
#include "startup/ModMain.h"
#include <QTemporaryDir>
#include <algorithm>
#include <set>

using namespace simtest;
using namespace sim;

namespace {
// Drives the simulated unit as an object, with no process or serial line in between. make() builds
// a fresh unit from options, ask() and writeElement() send it commands, and run() lets its time
// pass, calling an optional function at steps of 0.05 s so that a test can watch values change.
// value() and values() give the unit's raw elements; the rpm test also puts replies through
// ModBlck's decoder, which depends on globals set beforehand. A unit keeps its state between
// calls, so loops call make() again where a case needs a clean start.
constexpr int kStato = 2, kConfig = 3, kErrors = 4, kFreeze = 10;

// LED n's two bits from the pattern of block 1 element 47.
int led(int pattern, int n) {
    // The table gives the lower bit of each LED's pair, which does not follow the LED's number:
    // LED 4 is in bits 0 and 1, LED 5 in bits 12 and 13. A pattern of 0x3000 therefore gives 3,
    // steady, for LED 5 and 0, off, for the others. n must be 0 to 6.
    static const int shift[7] = {8, 6, 4, 2, 0, 12, 10};
    return (pattern >> shift[n]) & 3;
}
}  // namespace

// ---- Changeover

TEST_F(UnitTest, ChangesOverToGasThroughItsPhasesWithinTwoSecondsAndBackAtOnce) {
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::SelezioneCarburante, b2::Gas));
    // Starting with the phase in force gives back() something to compare with. After that only
    // changes are added, so the list does not depend on how many steps a phase lasts.
    std::vector<int> phases{value(kStato, b2::CarburanteAttivo)};
    double reachedAt = -1;
    double t = 0;
    run(3.0, [&] {
        t += 0.05;
        const int active = value(kStato, b2::CarburanteAttivo);
        if (active != phases.back()) phases.push_back(active);
        if (active == b2::Gas && reachedAt < 0) reachedAt = t;
    });
    EXPECT_EQ(phases, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_GT(reachedAt, 0.3);
    EXPECT_LT(reachedAt, 2.0);
    EXPECT_EQ(value(1, b1::StatoEcu) & b1::BitElettrovalvola, b1::BitElettrovalvola);
    EXPECT_GT(value(1, b1::TempoInjGas(0)), 0);

    ASSERT_TRUE(writeElement(kStato, 0x10, b2::SelezioneCarburante, b2::Benzina));
    // One step is enough: the way back to petrol has no phases to pass through.
    run(0.05);
    EXPECT_EQ(value(kStato, b2::CarburanteAttivo), b2::Benzina);
    EXPECT_EQ(value(1, b1::TempoInjGas(0)), 0);
}

TEST_F(UnitTest, StaysOnPetrolWhileTheConditionsForGasAreNotMet) {
    struct Case {
        const char* name;
        QString options;
        int expected;   // CarburanteAttivo after 3 s with gas selected
    };
    // With the key off or the engine stopped the unit does not leave petrol at all. With a cold
    // reducer it goes as far as phase 1 and waits there, so that row expects 1.
    const Case cases[] = {
        {"key off", QStringLiteral("key=off"), b2::Benzina},
        {"engine stopped", QStringLiteral("rpm=0"), b2::Benzina},
        {"reducer cold", QStringLiteral("reducer=5"), 1},
        {"warm, running", QString(), b2::Gas},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.options);
        ASSERT_TRUE(writeElement(kStato, 0x10, b2::SelezioneCarburante, b2::Gas));
        run(3.0);
        EXPECT_EQ(value(kStato, b2::CarburanteAttivo), c.expected);
        EXPECT_EQ(value(kStato, b2::SelezioneCarburante), b2::Gas) << "the unit never changes the selection";
    }
}

TEST_F(UnitTest, TheFuelInUseIsTheUnitsWhateverAWriteCarries) {
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::CarburanteAttivo, b2::Gas));
    EXPECT_EQ(value(kStato, b2::CarburanteAttivo), b2::Benzina);
}

TEST_F(UnitTest, TheDashboardSwitchActsOnlyWhileThePcHasNotTakenOver) {
    unit->pressSwitch();
    EXPECT_EQ(value(kStato, b2::SelezioneCarburante), b2::Gas);
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::OpzioniFunzionamento,
                             value(kStato, b2::OpzioniFunzionamento) | b2::BitModoSlaveMaster));
    // If this second press acted, it would turn the selection back to petrol; gas left in place
    // shows that it was ignored.
    unit->pressSwitch();
    EXPECT_EQ(value(kStato, b2::SelezioneCarburante), b2::Gas);
}

// ---- Injector states

TEST_F(UnitTest, AnInjectorPutInStateTwoMovesToThreeByItselfWithinASecond) {
    const int k = b3::StatoIniettore(5);
    ASSERT_TRUE(writeElement(kConfig, 0x11, k, 2));
    // State 2 must still be there after 0.4 s and be gone after 1.0 s in all, which brackets the
    // unit's delay without fixing it.
    run(0.4);
    EXPECT_EQ(value(kConfig, k), 2);
    run(0.6);
    EXPECT_EQ(value(kConfig, k), 3);
    // The other states stay as written.
    for (int state : {0, 1, 4}) {
        ASSERT_TRUE(writeElement(kConfig, 0x11, k, state));
        run(1.5);
        EXPECT_EQ(value(kConfig, k), state);
    }
}

// ---- Error memory and freeze frame

TEST_F(UnitTest, StoredErrorsLatchAndTheFirstOneFreezesTheLiveValues) {
    unit->setError(3, 1);
    EXPECT_EQ(value(kErrors, 3), 1);
    EXPECT_EQ(value(kErrors, 32 + 3), 1);
    EXPECT_EQ(value(kFreeze, b10::Errore), 3);
    // No time passes between the error and this check, so the live period is still the one that
    // was frozen; after a run() the two could differ.
    EXPECT_EQ(value(kFreeze, b10::Giri), value(1, b1::Giri)) << "the frame holds the live period";

    unit->setError(7, 2);
    unit->setError(20, 5);   // injector 5
    EXPECT_EQ(value(kFreeze, b10::Errore), 3) << "later errors do not overwrite the frame";
    EXPECT_EQ(value(kErrors, 32 + 7), 2);
    EXPECT_EQ(value(kErrors, 20), 5);

    unit->setError(3, 0);
    unit->setError(7, 0);
    unit->setError(20, 0);
    EXPECT_EQ(value(kErrors, 3), 0);
    EXPECT_EQ(value(kErrors, 32 + 3), 1) << "a stored error stays once the fault is gone";

    ASSERT_FALSE(ask(0x14).empty());
    const auto& e = unit->values(kErrors);
    EXPECT_TRUE(std::all_of(e.begin(), e.end(), [](int32_t x) { return x == 0; }));
    const auto& f = unit->values(kFreeze);
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](int32_t x) { return x == 0; }));
}

TEST_F(UnitTest, AFaultStillPresentIsStoredAgainAfterClearing) {
    unit->setError(12, 1);
    ASSERT_FALSE(ask(0x14).empty());
    // Clearing emptied the frame as well, so when this step finds the fault again it counts as the
    // first error and the frame takes number 12.
    run(0.05);
    EXPECT_EQ(value(kErrors, 32 + 12), 1);
    EXPECT_EQ(value(kFreeze, b10::Errore), 12);
}

TEST_F(UnitTest, WithDiagnosisOffNothingIsDetected) {
    // Zero clears the whole options element, BitAbilDiagnosi with it, and must be written before
    // the error is raised.
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::OpzioniFunzionamento, 0));
    unit->setError(3, 1);
    EXPECT_EQ(value(kErrors, 3), 0);
    EXPECT_EQ(value(kErrors, 32 + 3), 0);
}

TEST_F(UnitTest, AnEmptyTankEndsGasWithAPressureError) {
    make(QStringLiteral("fuel=gas"));
    run(2.0);
    ASSERT_EQ(value(kStato, b2::CarburanteAttivo), b2::Gas);
    unit->setTankLevel(0);
    run(8.0);
    EXPECT_EQ(value(kStato, b2::CarburanteAttivo), b2::Benzina);
    EXPECT_EQ(value(kErrors, 32 + b4::ErrorePressioneGas), 1);
}

// ---- The live engine as the program decodes it

TEST_F(UnitTest, EngineSpeedDecodesWithTheProgramsConstant) {
    struct Case {
        int cylinders, coils, rpm, fattore;
        bool noFilo;
    };
    const Case cases[] = {{4, 4, 800, 1, false}, {4, 4, 3000, 1, false}, {6, 3, 2500, 1, false},
                          {8, 4, 1200, 1, false}, {4, 2, 4000, 1, false}, {4, 4, 3000, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cylinders << " cylinders, " << c.coils << " coils, " << c.rpm);
        make(QStringLiteral("rpm=%1").arg(c.rpm));
        ASSERT_TRUE(writeElement(kConfig, 0x11, b3::NumCilindri, c.cylinders));
        ASSERT_TRUE(writeElement(kConfig, 0x11, b3::NumBobine, c.coils));
        ASSERT_TRUE(writeElement(kConfig, 0x11, b3::FattoreGiri, c.fattore));
        ASSERT_TRUE(writeElement(kConfig, 0x11, b3::OpzioniConfigurazione, c.noFilo ? b3::BitNoFiloRpm : 0));
        run(3.0);
        Blocco live = programBlock(1);
        Blocco config = programBlock(kConfig);
        ASSERT_TRUE(ModBlck::DecodificaMessaggio(ask(0x0E), config));
        // The configuration and the rpm constant go into ModBlck's globals before block 1 is
        // decoded, because the decoder needs the constant to turn the period into rpm. One left by
        // the preceding case, with other cylinders or coils, could give a wrong speed.
        ModBlck::Blocchi[kConfig] = config;
        ModBlck::CostanteGiri = ModBlck::CalcolaCostanteGiri(c.cylinders, c.coils);
        ASSERT_TRUE(ModBlck::DecodificaMessaggio(ask(0x0C), live));
        EXPECT_NEAR(live.Val[b1::Giri], c.rpm, c.rpm * 0.02);
    }
}

TEST_F(UnitTest, LambdaProbesSwingLikeWorkingProbes) {
    std::vector<int> mv;
    // Converts a 10-bit reading over 5 V to millivolts: 92 * 5000 / 1024 = 449, just under the 450
    // that counts as the switching point below.
    run(10.0, [&] { mv.push_back(value(1, b1::TensioneLambda1) * 5000 / 1024); });
    // The first 60 samples, 3 s at 0.05 s each, are left out as a settling time; the extremes and
    // the crossings both come from the remaining 7 s.
    const auto [lo, hi] = std::minmax_element(mv.begin() + 60, mv.end());
    EXPECT_LT(*lo, 300);
    EXPECT_GT(*hi, 600);
    int switches = 0;
    for (size_t i = 61; i < mv.size(); ++i) switches += (mv[i - 1] < 450) != (mv[i] < 450);
    EXPECT_GE(switches, 6) << "a working probe crosses 0.45 V about twice a second";
    EXPECT_LE(switches, 60);
}

TEST_F(UnitTest, ThePetrolEcuCompensatesAGasMapThatIsTooLean) {
    // With injectors as the factory map assumes, the mixture on gas is right and the petrol ECU's
    // time stays near its base; with too little gas its closed loop lengthens the petrol time, which
    // the unit reports.
    auto petrolOnGas = [this] {
        // The unit gets 20 s to settle before about 100 samples over 5 s are averaged, which evens
        // out the swing of the closed loop.
        run(20.0);
        double sum = 0;
        int n = 0;
        run(5.0, [&] {
            sum += value(1, b1::TempoInjBenzina(0));
            ++n;
        });
        return sum / n;
    };
    make(QStringLiteral("fuel=gas,injflow=100"));
    const double right = petrolOnGas();
    // A fresh unit with the same options, so that the map written next is what sets the two
    // averages apart.
    make(QStringLiteral("fuel=gas,injflow=100"));
    for (int offset = 0; offset <= 440; offset += 110) {
        // Five chunks cover the 23 * 24 = 552 cells: four of 110 bytes, then one of 112, as 440 +
        // 112 = 552.
        const int length = offset == 440 ? 112 : 110;
        ASSERT_FALSE(ask(0x13, mapChunkPayload(offset, length) + ByteString(size_t(length), '\0')).empty()) << offset;
    }
    const double lean = petrolOnGas();
    EXPECT_GT(lean, right * 1.15);
    EXPECT_NEAR(right, unit->engine().basePetrolUs(), unit->engine().basePetrolUs() * 0.06);
}

TEST_F(UnitTest, TemperaturesWarmUpWhileTheEngineRuns) {
    make(QStringLiteral("reducer=20,ambient=15"));
    const int start = value(1, b1::TemperaturaRiduttore);
    run(180.0);
    EXPECT_GT(value(1, b1::TemperaturaRiduttore), start + 10);
    EXPECT_GT(value(1, b1::TemperaturaRiduttore), value(1, b1::TemperaturaGas));
}

TEST_F(UnitTest, TheWorkingPointFollowsSpeedAndPetrolTimeOnTheMapAxes) {
    const struct {
        int rpm, load;
    } cases[] = {{800, 0}, {3000, 30}, {6500, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpm);
        make(QStringLiteral("rpm=%1,load=%2").arg(c.rpm).arg(c.load));
        run(3.0);
        const int column = value(1, b1::ColonnaMappa), row = value(1, b1::RigaMappa);
        ASSERT_GE(column, 0);
        ASSERT_LT(column, 24);
        ASSERT_LT(row, 23);
        // The scale file's rpm axis is in tens of rpm: the column is the last breakpoint at or below.
        const QStringList lines = ModBlck::LeggiFileQualsiasi(QStringLiteral(ROOT_DIR "/lng/ConfigScale.ini"));
        const int at = lines.indexOf(QStringLiteral("[Scala Rpm map]"));
        ASSERT_GE(at, 0);
        const QStringList axis = lines[at + 1].split(QLatin1Char('|'));
        // The raw element is a period, so the speed is 15000000 divided by it: 5000 gives 3000
        // rpm. A stopped engine reads 0, which must not be used as a divisor.
        const int rpm = value(1, b1::Giri) ? int(15000000 / value(1, b1::Giri)) : 0;
        EXPECT_LE(axis[column].toInt() * 10, rpm + 30);
        // Column 23 is the last and has no next breakpoint, so only the lower bound applies to it.
        if (column + 1 < 24) {
            EXPECT_GT(axis[column + 1].toInt() * 10, rpm - 30);
        }
    }
}

TEST_F(UnitTest, LedsShowFuelAndLevel) {
    // Petrol in use, key on: LED 5 steady; LED 6 off.
    int p = value(1, b1::LedCommutatore);
    EXPECT_EQ(led(p, 5), 3);
    EXPECT_EQ(led(p, 6), 0);
    // Changing over: LED 6 slow blink while waiting, fast blink while switching, steady on gas.
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::SelezioneCarburante, b2::Gas));
    std::set<int> seen;
    // Blinking is a code in the pattern, 2 for slow and 1 for fast, not a change from step to
    // step, so collecting the codes that occur is enough.
    run(2.5, [&] { seen.insert(led(value(1, b1::LedCommutatore), 6)); });
    EXPECT_EQ(seen, (std::set<int>{2, 1, 3}));
    EXPECT_EQ(led(value(1, b1::LedCommutatore), 5), 0);

    // Level bars: more gas, more green LEDs (3, 2, 1, 0); below the second threshold the reserve LED
    // lights, below the first it blinks.
    const struct {
        double level;
        int bars;
        int reserve;
    } levels[] = {{100, 4, 0}, {75, 3, 0}, {50, 2, 0}, {25, 1, 0}, {10, 0, 3}, {2, 0, 1}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        unit->setTankLevel(l.level);
        // The pattern is worked out as time passes, so a new level needs a step before it shows.
        run(0.05);
        p = value(1, b1::LedCommutatore);
        int bars = 0;
        for (int n = 0; n < 4; ++n) bars += led(p, n) == 3;
        EXPECT_EQ(bars, l.bars);
        EXPECT_EQ(led(p, 4), l.reserve);
    }
    unit->setKey(false);
    run(0.05);
    EXPECT_EQ(value(1, b1::LedCommutatore), 0);
}

TEST_F(UnitTest, KeyOffLeavesOnlyTheUnitsOwnReadings) {
    unit->setKey(false);
    run(2.0);
    EXPECT_EQ(value(1, b1::StatoEcu), 0);
    EXPECT_EQ(value(1, b1::Giri), 0);
    EXPECT_EQ(value(1, b1::TempoInjBenzina(0)), 0);
    EXPECT_GT(value(1, b1::TemperaturaHw), 0);
    EXPECT_FALSE(ask(0x0C).empty()) << "the unit answers with the key off";
}

TEST_F(UnitTest, AGivenSeedGivesTheSameRun) {
    auto trace = [this](const QString& options) {
        make(options);
        ByteString all;
        run(5.0, [&] { all += ask(0x0C); });
        return all;
    };
    EXPECT_EQ(trace(QStringLiteral("seed=7")), trace(QStringLiteral("seed=7")));
    // The equal pair above would also hold for a unit that ignored its seed; this unequal pair
    // rules that out.
    EXPECT_NE(trace(QStringLiteral("seed=7")), trace(QStringLiteral("seed=8")));
}

// ---- Reflashing

namespace {
ByteString flashWrite(uint32_t address, const ByteString& data) {
    // The address goes out as four bytes, high byte first, with the top one fixed at 0: 0x00FFC000
    // becomes 00 FF C0 00. Addresses above 24 bits would lose their top byte.
    ByteString p{'\0', char(address >> 16), char(address >> 8), char(address)};
    return p + data;
}
}  // namespace

TEST_F(UnitTest, ReflashingReplacesTheIdentificationAndResetsTheConfiguration) {
    ModMain::PathFlash = binDir() + QStringLiteral("/Flash.ini");
    ModMain::IndirizzoIdFirmware = QStringLiteral("00FFC000");
    const ByteString image = ModMain::CaricaImmagineFirmware(binDir() + QStringLiteral("/Tessil560.frh"));
    ASSERT_EQ(image.size(), 38u);
    const uint32_t base = uint32_t(ModMain::SettoriFlash[0].Inizio);
    const uint32_t idAddress = ModMain::IndirizzoIdFirmware.toUInt(nullptr, 16);

    // 55 differs from the factory value of 30, so the last check can tell a reset from an edit
    // that stayed.
    ASSERT_TRUE(writeElement(kConfig, 0x11, b3::TemperaturaCommutazione, 55));
    // The commands have an order: 0x06 enters programming, 0x07 erases, 0x08 writes one block and
    // 0x0A ends programming. A write sent before 0x06 gets no reply.
    EXPECT_TRUE(ask(0x08, flashWrite(base, ByteString(128, '\0'))).empty()) << "not programming yet";
    ASSERT_FALSE(ask(0x06).empty());
    EXPECT_TRUE(ask(0x0C).empty()) << "while programming only programming commands are answered";
    ASSERT_FALSE(ask(0x07).empty());
    EXPECT_TRUE(unit->programming());

    // Write the image with a new identification, in 128-byte blocks, skipping erased ones.
    std::vector<uint8_t> flash = ModMain::ImmagineFlash;
    // flash[0] corresponds to the start of the first sector, so subtracting base turns an address
    // into an index.
    const size_t idAt = idAddress - base;
    flash[idAt] = 0x02;
    flash[idAt + 1] = 0x00;
    for (size_t offset = 0; offset + 128 <= flash.size(); offset += 128) {
        const ByteString block(flash.begin() + long(offset), flash.begin() + long(offset) + 128);
        // Erased flash already reads 0xFF, so a block of nothing else can be skipped without
        // changing the result.
        if (block == ByteString(128, '\xFF')) continue;
        ASSERT_FALSE(ask(0x08, flashWrite(base + uint32_t(offset), block)).empty()) << offset;
    }
    EXPECT_TRUE(ask(0x08, flashWrite(base, ByteString(128, '\x55'))).empty()) << "written flash is not rewritten";
    EXPECT_TRUE(ask(0x08, flashWrite(0x10000, ByteString(128, '\0'))).empty()) << "outside every sector";
    ASSERT_FALSE(ask(0x0A).empty());
    EXPECT_FALSE(unit->programming());

    const ByteString id = dataOf(ask(0x21));
    EXPECT_EQ(id.substr(0, 2), ByteString("\x02\x00", 2));
    EXPECT_EQ(id.substr(2), image.substr(2));
    EXPECT_EQ(value(kConfig, b3::TemperaturaCommutazione), 30) << "the erase restored the factory data";
}

TEST_F(UnitTest, AReflashSurvivesARestartFromTheStateFile) {
    QTemporaryDir dir;
    const QString state = QStringLiteral("state=") + dir.filePath(QStringLiteral("unit.state"));
    make(state);
    // Entering, erasing and ending without a single write leaves the identification area at 0xFF.
    ASSERT_FALSE(ask(0x06).empty());
    ASSERT_FALSE(ask(0x07).empty());
    ASSERT_FALSE(ask(0x0A).empty());
    EXPECT_EQ(dataOf(ask(0x21)), ByteString(38, '\xFF')) << "an erased unit has no identification";
    // The new unit can know of the erase only through the state file named in its options.
    make(state);
    EXPECT_EQ(dataOf(ask(0x21)), ByteString(38, '\xFF'));
}

TEST_F(UnitTest, EmulationDrivesTheProbeOutputsFromItsMapAfterTheDelay) {
    make(QStringLiteral("fuel=gas"));
    // Emulation map at 40 counts everywhere, one second of delay, the emulation bit on.
    std::vector<int32_t> e = unit->values(11);
    // A flat map makes the expected output 40 at any working point, so the check does not depend
    // on where the engine happens to run.
    for (int k = 0; k < 48; ++k) e[size_t(b11::Mappa + k)] = 40;
    e[b11::Ritardo] = 1000;
    Blocco b = programBlock(11);
    b.Val = e;
    ByteString data;
    ModBlck::CodificaMessaggio(data, b);
    ASSERT_FALSE(ask(0x42, data).empty());
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::OpzioniFunzionamento,
                             value(kStato, b2::OpzioniFunzionamento) | b2::BitAbilEmulazioneSonda));
    run(0.5);
    EXPECT_NE(value(1, b1::TensioneLambdaOut1), 40) << "not before the delay";
    // With this, 1.5 s have passed since the bit was set, beyond the delay of 1000 ms.
    run(1.0);
    EXPECT_EQ(value(1, b1::TensioneLambdaOut1), 40);
    // Writing BitAbilDiagnosi alone drops the emulation bit while diagnosis stays on.
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::OpzioniFunzionamento, b2::BitAbilDiagnosi));
    run(0.5);
    // Without emulation the probe's own signal passes through (10-bit input, 8-bit output).
    EXPECT_NEAR(value(1, b1::TensioneLambdaOut1), value(1, b1::TensioneLambda1) * 255 / 1024, 1);
}
