// The autotuning's arithmetic: the starting correction, correction steps rounded to 128 us, the
// tolerance, the gas-time floor, the grace rule, means, the map rescale, the slider's bands and the
// texts of the page and the trace.
#include "pages/autotuning/TaraturaLogic.h"
#include "pages/autotuning/TracciaTaratura.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

namespace {

using namespace taratura;

TEST(TaraturaLogic, StartingCorrectionRisesToTheReserveAndRoundsToAStep) {
    struct Caso {
        int32_t cella, tBenzMax, riserva, atteso;
    };
    const std::vector<Caso> casi = {
        {-10, 2400, 2600, 256},   // -1280 is below the reserve: 200 us, rounded (1.5625 steps) to 2 steps
        {-10, 2600, 2500, 0},     // the reserve is already met: the negative cell gives 0
        {3, 2400, 2600, 384},     // 2400 + 384 reaches the reserve
        {0, 2400, 2600, 256},     // 200 us -> 256
        {0, 2408, 2600, 256},     // 192 us = 1.5 steps -> 2 (even)
        {0, 2280, 2600, 256},     // 320 us = 2.5 steps -> 2 (even)
        {17, 2400, 2600, 2176},   // the cell alone
        {127, 0, 0, 16256},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(CorrezioneIniziale(c.cella, c.tBenzMax, c.riserva), c.atteso)
            << c.cella << " " << c.tBenzMax << " " << c.riserva;
}

TEST(TaraturaLogic, ACorrectionIsAShareOfTheDistanceCappedThenRoundedToAStep) {
    struct Caso {
        int32_t percento, tGas, tRif, massimo, atteso;
    };
    const std::vector<Caso> casi = {
        {100, 3500, 2500, 500, 512},    // 1000 capped at 500, then 3.9 steps -> 4
        {100, 2400, 2500, 500, -128},   // -100 -> -0.78 steps -> -1
        {100, 2564, 2500, 500, 0},      // 64 = half a step -> 0 (even)
        {100, 2692, 2500, 500, 256},    // 192 = 1.5 steps -> 2
        {70, 2700, 2500, 1024, 128},    // 140 -> 1.09 steps
        {70, 1000, 3000, 1024, -1024},  // -1400 capped at -1024
        {50, 2501, 2500, 1024, 0},      // 0.5 us -> 0
    };
    for (const Caso& c : casi)
        EXPECT_EQ(PassoCorrezione(c.percento, c.tGas, c.tRif, c.massimo), c.atteso) << c.tGas << " vs " << c.tRif;
}

TEST(TaraturaLogic, ADifferenceOfExactlyTheToleranceIsWithin) {
    EXPECT_TRUE(InTolleranza(2000, 2100, 5));    // 100 = 5 % of 2000
    EXPECT_FALSE(InTolleranza(2000, 2101, 5));
    EXPECT_TRUE(InTolleranza(2100, 2000, 5));    // the tolerance is a share of the measured time
    EXPECT_TRUE(InTolleranza(2500, 2500, 0));
    EXPECT_FALSE(InTolleranza(2500, 2501, 0));
}

TEST(TaraturaLogic, TheGasTimeFloorStopsAtTheFirstCylinderOnGasBelowIt) {
    // Block 1: petrol times of cylinder n at 16 - n, correction terms at 32 - n; block 3: count at 1,
    // states of cylinder n at 17 - n, floor at 36.
    auto misure = [](std::vector<std::pair<int32_t, int32_t>> cilindri) {
        std::vector<int32_t> b1(50, 0);
        for (size_t i = 0; i < cilindri.size(); ++i) {
            b1[15 - i] = cilindri[i].first;
            b1[31 - i] = cilindri[i].second;
        }
        return b1;
    };
    auto configurazione = [](int32_t n, std::vector<int32_t> stati, int32_t minimo) {
        std::vector<int32_t> b3(48, 0);
        b3[1] = n;
        for (size_t i = 0; i < stati.size(); ++i) b3[16 - i] = stati[i];
        b3[36] = minimo;
        return b3;
    };
    struct Caso {
        const char* nome;
        std::vector<int32_t> b1, b3;
        int32_t passo;
        bool esito;
        int32_t passoDopo;
    };
    const std::vector<Caso> casi = {
        {"all above the floor", misure({{2500, 1000}, {2500, 1000}}), configurazione(2, {1, 2}, 1800), -512, true, -512},
        {"cylinder 2 below: the step that reaches the floor", misure({{2500, 1000}, {1000, 200}}),
         configurazione(2, {1, 2}, 1800), -512, false, 640},   // 1800 - 1200 = 600 -> 640
        {"a cylinder off does not count", misure({{2500, 1000}, {100, 0}}), configurazione(2, {1, 0}, 1800), -512, true, -512},
        {"beyond the cylinder count does not count", misure({{2500, 1000}, {100, 0}}), configurazione(1, {1, 2}, 1800), -512,
         true, -512},
        {"exactly at the floor passes", misure({{1300, 0}}), configurazione(1, {1}, 1800), 500, true, 500},
        {"the first failing cylinder decides", misure({{1000, 0}, {500, 0}}), configurazione(2, {2, 1}, 1800), 0, false, 768},
    };
    for (const Caso& c : casi) {
        int32_t passo = c.passo;
        EXPECT_EQ(VerificaTempoMinimoGas(c.b1, c.b3, passo), c.esito) << c.nome;
        EXPECT_EQ(passo, c.passoDopo) << c.nome;
    }
}

// Cycles as letters: i within tolerance, o out of it (a correction follows), f out with the
// correction cut by the gas-time floor. The outcome: how many cycles ran and how the loop ended.
TEST(TaraturaLogic, CorrectionLoopsEndOnTheirOwnCountOfCycles) {
    using R = ConteggioCicli::Regola;
    using E = ConteggioCicli::Esito;
    struct Caso {
        const char* nome;
        R regola;
        int32_t inTolleranza, massimo;
        const char* cicli;
        int eseguiti;
        E esito;
        bool fermatoDalMinimo;
    };
    const std::vector<Caso> casi = {
        // Injector calibration: every completed cycle counts against the limit.
        {"three corrections allowed, the fourth cycle out fails", R::OgniCiclo, 5, 2, "oooo", 4, E::Fallito, false},
        {"cycles within tolerance count too", R::OgniCiclo, 5, 2, "iiio", 4, E::Fallito, false},
        {"two in a row finish", R::OgniCiclo, 2, 15, "oioii", 5, E::Finito, false},
        {"none asked for: the first in tolerance finishes", R::OgniCiclo, 0, 15, "i", 1, E::Finito, false},
        {"none asked for: the first correction finishes", R::OgniCiclo, 0, 15, "o", 1, E::Finito, false},
        {"a cut correction is the cylinder's last", R::OgniCiclo, 3, 15, "if", 2, E::Finito, false},
        // Idle calibration: only the cycles out of tolerance count.
        {"two corrections allowed, the third out fails", R::SoloFuoriTolleranza, 5, 2, "ooo", 3, E::Fallito, false},
        {"cycles within tolerance do not count", R::SoloFuoriTolleranza, 5, 2, "iiiioo", 6, E::Continua, false},
        {"three in a row after one out", R::SoloFuoriTolleranza, 3, 10, "ioiii", 5, E::Finito, false},
        {"a cut correction ends the loop", R::SoloFuoriTolleranza, 3, 10, "iof", 3, E::Finito, true},
    };
    for (const Caso& c : casi) {
        ConteggioCicli conteggio(c.regola, c.inTolleranza, c.massimo);
        E esito = E::Continua;
        int eseguiti = 0;
        for (const char* p = c.cicli; *p && esito == E::Continua; ++p, ++eseguiti) {
            if (*p == 'i') {
                esito = conteggio.InTolleranza();
            } else {
                esito = conteggio.FuoriTolleranza();
                if (esito == E::Continua) esito = conteggio.Corretto(*p == 'f');
            }
        }
        EXPECT_EQ(eseguiti, c.eseguiti) << c.nome;
        EXPECT_EQ(esito, c.esito) << c.nome;
        EXPECT_EQ(conteggio.FermatoDalMinimo(), c.fermatoDalMinimo) << c.nome;
    }
}

TEST(TaraturaLogic, ElevenLowReadsAfterAGoodOneAreToleratedTheTwelfthEndsThePhase) {
    int32_t residue = 3;
    ASSERT_TRUE(GiriAccettati(800, 400, residue));
    EXPECT_EQ(residue, 10);
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(GiriAccettati(0, 400, residue)) << i;
    EXPECT_FALSE(GiriAccettati(300, 400, residue));
    // A good read in between refills the counter.
    ASSERT_TRUE(GiriAccettati(400, 400, residue));
    EXPECT_EQ(residue, 10);
    // A minimum of 0 still takes a stopped engine as low.
    residue = -1;
    EXPECT_FALSE(GiriAccettati(0, 0, residue));
}

TEST(TaraturaLogic, MeansRoundHalvesToEven) {
    EXPECT_EQ(Media(2000 + 2001 + 2001, 3), 2001);
    EXPECT_EQ(Media(2000 + 2001, 2), 2000);
    EXPECT_EQ(Media(2001 + 2002, 2), 2002);
    EXPECT_EQ(Media(12345, 0), 0);
}

TEST(TaraturaLogic, TheRescaleKeepsEveryCellsDistanceFromMinus127InProportion) {
    ASSERT_TRUE(MappaRiscalabile(5, 10));
    const double f = FattoreScala(5, 10);
    EXPECT_DOUBLE_EQ(f, 137.0 / 132.0);
    struct Caso {
        int32_t prima, dopo;
    };
    const std::vector<Caso> casi = {{5, 10}, {0, 5}, {127, 127}, {-127, -127}, {-128, -128}, {-100, -99}, {100, 109}};
    Mappa m{};
    for (size_t i = 0; i < casi.size(); ++i) m[i][i] = static_cast<uint8_t>(static_cast<int8_t>(casi[i].prima));
    m[22][23] = 5;   // the last cell, last column
    RiscalaMappa(m, f);
    for (size_t i = 0; i < casi.size(); ++i) EXPECT_EQ(Cella(m, int32_t(i), int32_t(i)), casi[i].dopo) << casi[i].prima;
    EXPECT_EQ(Cella(m, 22, 23), 10);
    EXPECT_EQ(Cella(m, 1, 0), 5);   // a zero cell elsewhere

    // A factor of 1 leaves the map as it is; a lower final correction lowers it.
    Mappa uguale{};
    uguale[3][4] = static_cast<uint8_t>(-40);
    const Mappa prima = uguale;
    RiscalaMappa(uguale, FattoreScala(17, 17));
    EXPECT_EQ(uguale, prima);
    Mappa giu{};
    giu[0][0] = 17;
    RiscalaMappa(giu, FattoreScala(17, 14));
    EXPECT_EQ(Cella(giu, 0, 0), 14);
}

TEST(TaraturaLogic, AnIdleCellOfMinus127OrMinus128CannotBeRescaled) {
    EXPECT_FALSE(MappaRiscalabile(-127, 10));   // the divisor would be 0
    EXPECT_FALSE(MappaRiscalabile(-128, 10));   // the factor would turn the map upside down
    EXPECT_TRUE(MappaRiscalabile(-126, 10));
    EXPECT_FALSE(MappaRiscalabile(5, -127));
}

TEST(TaraturaLogic, TheOppositeMapDiffersInEveryByte) {
    Mappa m{};
    m[4][7] = 0xFF;
    const Mappa o = MappaOpposta(m);
    for (size_t r = 0; r < 23; ++r)
        for (size_t c = 0; c < 24; ++c) EXPECT_NE(o[r][c], m[r][c]);
    ParametriMappaT p{};
    const ParametriMappaT q = ParametriOpposti(p);
    for (size_t i = 0; i < 16; ++i) EXPECT_NE(p[i], q[i]);
}

TEST(TaraturaLogic, TheSliderStandsInItsRangeAndTheBandsSplitIt) {
    EXPECT_EQ(ValoreSlider(4500, 0, 4000), 4000);
    EXPECT_EQ(ValoreSlider(-100, 0, 4000), 0);
    EXPECT_EQ(ValoreSlider(2500, 0, 4000), 2500);
    struct Caso {
        int32_t v;
        Fascia f;
    };
    for (const Caso& c : std::vector<Caso>{{2500, Fascia::Corretti},
                                           {2000, Fascia::TroppoGrandi},
                                           {0, Fascia::TroppoGrandi},
                                           {3000, Fascia::TroppoPiccoli},
                                           {5000, Fascia::TroppoPiccoli},
                                           {2001, Fascia::Corretti},
                                           {2999, Fascia::Corretti}})
        EXPECT_EQ(FasciaDelValore(c.v, 3000, 2000), c.f) << c.v;
    const LarghezzeFasce f = Fasce(3000, 2000, 5000);
    EXPECT_DOUBLE_EQ(f.troppoGrandi, 2000);
    EXPECT_DOUBLE_EQ(f.corretti, 1000);
    EXPECT_DOUBLE_EQ(f.troppoPiccoli, 2000);
    const LarghezzeFasce g = Fasce(7000, 3500, 2100);
    EXPECT_DOUBLE_EQ(g.troppoGrandi + g.corretti + g.troppoPiccoli, 2100);
    EXPECT_DOUBLE_EQ(g.troppoGrandi, 700);
}

TEST(TaraturaLogic, TextsOfTheValuesAndOfTheTraceRows) {
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    EXPECT_EQ(TestoTempo(2450), QStringLiteral("2.45 (ms)"));
    EXPECT_EQ(TestoTempo(3000), QStringLiteral("3 (ms)"));
    EXPECT_EQ(TestoTempo(0), QStringLiteral("0 (ms)"));
    EXPECT_EQ(TestoNumero(2176 / 128.0), QStringLiteral("17"));
    EXPECT_EQ(TestoNumero(200 / 128.0), QStringLiteral("1.5625"));
    EXPECT_EQ(TestoNumero(-256 / 128.0), QStringLiteral("-2"));
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    EXPECT_EQ(TestoTempo(2450), QStringLiteral("2,45 (ms)"));
    EXPECT_EQ(SecondiMancanti(5500000, 1000000), 4);   // 4.5 s -> 4
    EXPECT_EQ(SecondiMancanti(6500000, 1000000), 6);   // 5.5 s -> 6
    EXPECT_EQ(RigaCampione(1234567.0, 3, 2601, 7803, 0, -5, 812, -256), QStringLiteral("#1235#3#2601#7803#0#-5#812#-256"));
    EXPECT_EQ(RigaCampione(2500.0, 1, 0, 0, 0, 0, 0, 0), QStringLiteral("#2#1#0#0#0#0#0#0"));   // 2.5 ms -> 2
}

TEST(TaraturaLogic, TheTraceIsWrittenInAnEightBitCodePageWithCrLf) {
    QTemporaryDir dir;
    TracciaTaratura t;
    const QString path = dir.filePath(QStringLiteral("SatoTun.txt"));
    ASSERT_TRUE(t.Apri(path));
    t.Riga(QStringLiteral("Cilindro n\u00B0 1"));
    t.Riga(QStringLiteral("#1#2"));
    t.Chiudi();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Cilindro n\xB0 1\r\n#1#2\r\n"));

    // A new run replaces the last one's trace; a folder that does not exist gives a reason.
    ASSERT_TRUE(t.Apri(path));
    t.Chiudi();
    EXPECT_EQ(QFile(path).size(), 0);
    QString motivo;
    EXPECT_FALSE(t.Apri(dir.filePath(QStringLiteral("missing/SatoTun.txt")), &motivo));
    EXPECT_FALSE(motivo.isEmpty());
}

}  // namespace
