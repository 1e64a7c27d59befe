// The simulated unit as an autotuning run needs it: in calibration mode only the injectors put on
// gas run on gas, with the global correction; leaving calibration mode leaves them on gas (mode 4);
// its injectors are off the factory map by default, so the petrol ECU has something to compensate.
#include "SimFixture.h"

using namespace simtest;
using namespace sim;

namespace {
constexpr int kStato = 2, kConfig = 3;

class Calibration : public UnitTest {
protected:
    // The unit on gas in calibration mode with `correction`, injector states as given (cylinder 1 first).
    void calibrate(std::vector<int> states, int correction) {
        make(QStringLiteral("fuel=gas"));
        for (size_t i = 0; i < states.size(); ++i)
            ASSERT_TRUE(writeElement(kConfig, 0x11, b3::StatoIniettore(int(i)), states[i]));
        ASSERT_TRUE(writeElement(kStato, 0x10, b2::CorrezioneGlobale, correction));
        ASSERT_TRUE(writeElement(kStato, 0x10, b2::OpzioniFunzionamento,
                                 value(kStato, b2::OpzioniFunzionamento) | b2::BitTaratura | b2::BitModoSlaveMaster));
        run(0.5);
    }
    double meanPetrol(double seconds) {
        double sum = 0;
        int n = 0;
        run(seconds, [&] {
            sum += value(1, b1::TempoInjBenzina(0));
            ++n;
        });
        return sum / n;
    }
};

TEST_F(Calibration, OnlyTheInjectorsPutOnGasRunOnGasWithTheGlobalCorrection) {
    calibrate({1, 0, 2, 0}, 1536);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool onGas = i == 0 || i == 2;
        EXPECT_EQ(value(1, b1::TempoInjGas(i)) > 0, onGas);
        if (onGas) {
            EXPECT_EQ(value(1, b1::TempoInjCorrezione(i)), 1536);
            EXPECT_NEAR(value(1, b1::TempoInjGas(i)), value(1, b1::TempoInjBenzina(i)) + 1536, 20);
        }
    }
    // State 2 is not moved on to 3 while calibrating... until the unit leaves calibration mode:
    // then every injector the calibration had on gas (1 or 2) stays on gas, in mode 4.
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::OpzioniFunzionamento,
                             value(kStato, b2::OpzioniFunzionamento) & ~(b2::BitTaratura | b2::BitModoSlaveMaster)));
    EXPECT_EQ(value(kConfig, b3::StatoIniettore(0)), 4);
    EXPECT_EQ(value(kConfig, b3::StatoIniettore(1)), 0);
    run(1.0);
    EXPECT_EQ(value(kConfig, b3::StatoIniettore(2)), 4);
    EXPECT_GT(value(1, b1::TempoInjGas(0)), 0);
    EXPECT_EQ(value(1, b1::TempoInjGas(1)), 0);
    // On its map again: the correction is the map's, not the global one.
    EXPECT_NE(value(1, b1::TempoInjCorrezione(0)), 1536);
}

TEST_F(Calibration, ThePetrolEcuAnswersALeanGasMixtureLateAndByLengtheningItsTime) {
    calibrate({1, 2, 2, 2}, 2560);
    run(20.0);
    const double settled = meanPetrol(3.0);
    // Less gas: the mixture goes lean, and the ECU's time grows, but only after the probe has seen it.
    ASSERT_TRUE(writeElement(kStato, 0x10, b2::CorrezioneGlobale, 1536));
    run(0.1);
    EXPECT_NEAR(value(1, b1::TempoInjBenzina(0)), settled, settled * 0.03);
    run(15.0);
    EXPECT_GT(meanPetrol(3.0), settled + 600);
}

TEST_F(Calibration, TheFittedInjectorsAreLargerThanTheFactoryMapAssumesUnlessTold) {
    // On gas with the factory map: the bigger injectors make the mixture rich and the ECU shortens
    // its time well below its base; injectors as assumed leave it near its base.
    auto petrolOnGas = [this](const QString& options) {
        make(options);
        run(25.0);
        double sum = 0;
        int n = 0;
        run(5.0, [&] {
            sum += value(1, b1::TempoInjBenzina(0));
            ++n;
        });
        return sum / n / unit->engine().basePetrolUs();
    };
    EXPECT_NEAR(petrolOnGas(QStringLiteral("fuel=gas,injflow=100")), 1.0, 0.05);
    // The ECU's oscillation leaves the mean a few hundredths from run to run (0.91 to 0.94).
    EXPECT_LT(petrolOnGas(QStringLiteral("fuel=gas")), 0.95);
    EXPECT_GT(petrolOnGas(QStringLiteral("fuel=gas,injflow=85")), 1.08);
}

}  // namespace
