// The compensation tables' rules: grid texts <-> block values, the step keys with their ranges and
// neighbour rules, Zero Set and the live marker's column.
#include "pages/maps/CompensaLogic.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>

using namespace compensa;

namespace {

// The decimal separator is global and the first test leaves it as a comma, so it is set back to a
// point before each test.
class Compensa : public ::testing::Test {
protected:
    void SetUp() override { ModMain::SeparatoreDecimale = QStringLiteral("."); }
};

// Builds an axis with its first value in column 1; element 0 and the columns not given stay zero.
// The list may hold at most ColonneGriglia - 1 values, since the index is not checked.
std::array<int32_t, ColonneGriglia> Asse(std::initializer_list<int32_t> v) {
    std::array<int32_t, ColonneGriglia> a{};
    int c = 1;
    for (int32_t x : v) a[c++] = x;
    return a;
}

TEST_F(Compensa, PressureTextsAndCells) {
    EXPECT_EQ(TestoPressione(1250), "1.25");
    EXPECT_EQ(TestoPressione(500), "0.5");
    EXPECT_EQ(TestoPressione(4000), "4");
    EXPECT_EQ(TestoPressione(1234), "1.23");
    EXPECT_EQ(TestoPressione(1235), "1.24");   // halves to even
    // With true the pressure text is read as bar and returned in mbar; with false it is a plain
    // number, so -5 stays -5.
    EXPECT_EQ(ValoreCella("1.23", Asse::Pressione, true), 1230);
    EXPECT_EQ(ValoreCella("-5", Asse::Pressione, false), -5);
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    EXPECT_EQ(TestoPressione(1250), "1,25");
    EXPECT_EQ(ValoreCella("1,25", Asse::Pressione, true), 1250);
}

// Column c uses element 2(c - 1) for the axis and the next one for the correction, so column 15
// takes 28 and 29. Elements 30 and 31 are left for the enable flag.
TEST_F(Compensa, BlockRoundTripAndEnableFlag) {
    Blocco b;
    b.Val.assign(32, 0);
    for (int c = 1; c <= 15; ++c) {
        b.Val[2 * (c - 1)] = c * 100 + 34;   // mbar
        b.Val[2 * (c - 1) + 1] = -c;
    }
    b.Val[30] = 5;   // the element before the last decides
    const Tabella t = DaBlocco(b, Asse::Pressione);
    EXPECT_EQ(t.asse[1], "0.13");
    EXPECT_EQ(t.correzione[15], "-15");
    EXPECT_TRUE(t.abilitata);
    // Writing starts from the grid texts, so 134 mbar, shown as 0.13, comes back as 130. The flag
    // read as 5 is written as 1 in both of its elements.
    const Blocco scritto = InBlocco(b, t, Asse::Pressione);
    EXPECT_EQ(scritto.Val[0], 130);   // written back rounded to 10 mbar
    EXPECT_EQ(scritto.Val[29], -15);
    EXPECT_EQ(scritto.Val[30], 1);
    EXPECT_EQ(scritto.Val[31], 1);
    Tabella spenta = t;
    spenta.abilitata = false;
    EXPECT_EQ(InBlocco(b, spenta, Asse::Pressione).Val[31], 0);
}

TEST_F(Compensa, StepKeys) {
    EXPECT_EQ(TastoPasso(187), std::optional<bool>(true));
    EXPECT_EQ(TastoPasso(107), std::optional<bool>(true));
    EXPECT_EQ(TastoPasso(189), std::optional<bool>(false));
    EXPECT_EQ(TastoPasso(109), std::optional<bool>(false));
    EXPECT_FALSE(TastoPasso(13).has_value());

    const auto temp = Asse({-20, -10, 0, 10, 25, 40, 50, 60, 70, 80, 90, 100, 110, 120, 126});
    const auto pres = Asse({0, 500, 1250, 1500, 2000, 2500, 3000, 3200, 3400, 3500, 3600, 3700, 3800, 3900, 3990});
    // v is the value before the step, passed apart from the axis; k is its column, and vicini
    // turns on the limits set by the columns beside it.
    struct Caso {
        const char* nome;
        Stepper s;
        int32_t v;
        bool su;
        int shift;
        bool vicini;
        int k;
        const std::array<int32_t, ColonneGriglia>* asse;
        int32_t atteso;
    } casi[] = {
        {"percent at 100 stays", Stepper::Percentuale, 100, true, 0, false, 0, &temp, 100},
        {"shift from 95", Stepper::Percentuale, 95, true, 1, false, 0, &temp, 100},
        {"minus at -100", Stepper::Percentuale, -100, false, 0, false, 0, &temp, -100},
        {"ctrl+shift is small", Stepper::Percentuale, 5, true, 3, false, 0, &temp, 6},
        {"stops before right neighbour", Stepper::Temperatura, 24, true, 0, true, 4, &temp, 24},
        {"shift stops before right neighbour", Stepper::Temperatura, 20, true, 1, true, 4, &temp, 24},
        {"stops after left neighbour", Stepper::Temperatura, -9, false, 0, true, 3, &temp, -9},
        {"first column down to -127", Stepper::Temperatura, -127, false, 1, true, 1, &temp, -127},
        {"last column up to 127", Stepper::Temperatura, 126, true, 1, true, 15, &temp, 127},
        {"no rules outside the axis row", Stepper::Temperatura, 24, true, 1, false, 4, &temp, 34},
        {"pressure small step", Stepper::Pressione, 1250, true, 0, true, 3, &pres, 1260},
        {"pressure large step", Stepper::Pressione, 1250, true, 1, true, 3, &pres, 1350},
        {"last pressure to 4000", Stepper::Pressione, 3990, true, 1, true, 15, &pres, 4000},
    };
    // A step too long is cut, not refused: in column 4, 20 + 10 would pass the 25 of column 5, so
    // it ends at 24. Shift 1 takes the step of 10 (100 mbar for pressure), shift 0 or 3 the step
    // of 1 (10 mbar).
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(UnPasso(c.s, c.v, c.su, c.shift, c.vicini, c.k, *c.asse), c.atteso);
    }
    // A flat axis cannot push a value out of its range.
    EXPECT_EQ(UnPasso(Stepper::Pressione, 0, true, 0, true, 1, Asse({0, 0, 0})), 0);
    EXPECT_EQ(TestoPasso(Stepper::Pressione, 4000), "4");
}

TEST_F(Compensa, ZeroSetAndMarker) {
    const auto pres = Asse({0, 250, 500, 1000, 1500, 2000, 3000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000});
    // The expected values follow 100 * (1 - sqrt(p / reference)), rounded: against the 1000 of
    // column 4, 250 gives 50 and 2000 gives -41.
    const auto z = ZeroSet(pres, 4);
    const int32_t attesi[] = {100, 50, 29, 0, -22, -41, -73, -100};
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(z[c], attesi[c - 1]) << "column " << c;
    // A low reference would give results far below -100: they stay in the percentage range.
    const auto basso = ZeroSet(pres, 3);
    EXPECT_EQ(basso[3], 0);
    EXPECT_EQ(basso[8], -100);
    EXPECT_EQ(ZeroSet(pres, 1)[1], 100);

    const auto temp = Asse({-20, -10, 0, 10, 25, 40, 50, 60, 70, 80, 90, 100, 110, 120, 126});
    // A value between two columns goes to the higher one, not the nearest: 11 lies just above the
    // 10 of column 4 but gives column 5. Values beyond either end stay on the end column.
    EXPECT_EQ(ColonnaMarker(temp, -40), 1);
    EXPECT_EQ(ColonnaMarker(temp, 11), 5);
    EXPECT_EQ(ColonnaMarker(temp, 200), 15);
}

}  // namespace
