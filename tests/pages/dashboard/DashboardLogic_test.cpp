// The dashboard's decisions and arithmetic: layouts, cursors, bars, lamps, status bar and LEDs.
#include "pages/dashboard/DashboardLogic.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>
#include <limits>

using namespace dashboard;

namespace {

// Checks the dashboard's calculation functions as plain input-to-output calls, with no page or
// window created. The tests that depend on live data start from Unita(), a healthy connected unit,
// change the elements that matter, and go through Stato() whenever the link is to differ. They
// then compare the returned view or colour with expected values, mostly from tables whose rows are
// named by SCOPED_TRACE. Layout, cursor, bar and LED tests pass their numbers directly.
class Dashboard : public ::testing::Test {
protected:
    // The separator is static state in ModMain, so it is set before each test. Expected texts such
    // as "3.45" are compared character by character and would fail with a comma.
    void SetUp() override { ModMain::SeparatoreDecimale = QStringLiteral("."); }
};

// The displays' view of a communication state and of the last reply's status byte: connected, unconnected
// work on a file, link lost.
void Stato(IngressiLive& in, int32_t statoComunicazione, int32_t rispostaStato = 1) {
    // The link flag, the reply byte and the live-values flag have to agree, so tests change them
    // together here. The last two can contradict the state: a connected state with reply 0 is the
    // case of a unit whose last reply failed. The data blocks are left untouched, which lets a
    // test keep plausible values in place while the link goes away.
    in.InLinea = ModMain::UnitaCollegata(statoComunicazione);
    in.RispostaStato = rispostaStato;
    in.Valori = ModMain::ValoriLiveAttuali(statoComunicazione, rispostaStato);
}

// A unit answering, idling on petrol with the key on and a known probe (record 1, 0..1000 mV).
IngressiLive Unita() {
    IngressiLive in;
    Stato(in, StatoConnesso);
    // The blocks are sized so that the elements the tests write exist. Tests that need a missing
    // element shorten a block afterwards with resize() or clear(), so these lengths matter to
    // them.
    in.B1.assign(50, 0);
    in.B2.assign(7, 0);
    in.B3.assign(43, 0);
    in.B11.assign(71, 0);
    in.Filtrati.assign(50, 0);
    in.B1[el::StatoEcu] = BitChiave;
    in.B3[el::NumCilindri] = 4;
    // Both probes are configured and a probe record above 0 is chosen, so the lambda gauges show
    // text and a moving cursor by default. Tests of the other cases take one of these conditions
    // away.
    in.B11[el::ConfigSonda1] = 1;
    in.B11[el::ConfigSonda2] = 1;
    in.IndiceSonda = 1;
    in.SondaMinimo = 0;
    in.SondaMassimo = 1000;
    return in;
}

void AttesoRett(const Rett& r, double left, double top, double width, double height, const char* what) {
    SCOPED_TRACE(what);
    // Non-fatal checks report all four sides of a wrong rectangle at once. The tolerance of 0.01
    // absorbs the fractions in some expected values, such as the petrol caption's top of 1455 -
    // 125/3 - 300, about 1113.33.
    EXPECT_NEAR(r.Left, left, 0.01);
    EXPECT_NEAR(r.Top, top, 0.01);
    EXPECT_NEAR(r.Width, width, 0.01);
    EXPECT_NEAR(r.Height, height, 0.01);
}

}  // namespace

// ---------------------------------------------------------------- general page layout

TEST_F(Dashboard, GeneralLayoutAtReferenceSize) {
    // The frames follow from a margin of 120: each column is (12000 - 3 * 120) / 2 = 5820 wide and
    // 7200 - 2 * 120 = 6960 - 120 = 6840 high. The left column is split one third to two thirds,
    // 2280 and 4560, and the right one starts at 120 + 5820 + 120 = 6060.
    const auto l = CalcolaLayoutGenerale(12000, 7200, MisureGenerale{});
    ASSERT_TRUE(l.has_value());
    AttesoRett(l->FrmVisual, 120, 120, 5820, 2280, "indicator frame");
    AttesoRett(l->FrmInjBar, 120, 2400, 5820, 4560, "bar frame");
    AttesoRett(l->FrmStatus, 6060, 120, 5820, 6840, "status frame");

    // Cells 1940 x 1140, column gap 647, row gap 456; the gauges keep the lower three quarters.
    AttesoRett(l->Celle[CellaRpm], 3234, 456, 1940, 1140, "rpm");
    // Columns start at 647 and 647 + 1940 + 647 = 3234. Rows step by 1140 + 456 = 1596, giving
    // tops of 456, 2052, 3648 and 5244. The lambda row gives its upper quarter, 285, to the scale,
    // so its gauges start at 5244 + 285 = 5529.
    AttesoRett(l->Celle[CellaTemp1], 647, 2052, 1940, 1140, "temp 1");
    AttesoRett(l->Celle[CellaTemp2], 3234, 2052, 1940, 1140, "temp 2");
    AttesoRett(l->Celle[CellaMap1], 647, 3648, 1940, 1140, "pressure 1");
    AttesoRett(l->Celle[CellaMap2], 3234, 3648, 1940, 1140, "pressure 2");
    AttesoRett(l->Celle[CellaLambda1], 647, 5529, 1940, 855, "lambda 1 below its scale");
    AttesoRett(l->Celle[CellaLambda2], 3234, 5529, 1940, 855, "lambda 2 below its scale");
    AttesoRett(l->Lambda[0].Bordo, 647, 5244, 1940, 285, "lambda 1 border strip");
    // The scale lies 2.5 inside its border on each side, hence 1935 by 280. The cursor is a square
    // of half the scale's height, 140, and starts in the middle: 647 + 970 - 70 = 1547.
    AttesoRett(l->Lambda[0].Scala, 649.5, 5246.5, 1935, 280, "lambda 1 scale");
    AttesoRett(l->Lambda[0].Cursore, 1547, 5316.5, 140, 140, "lambda 1 cursor centred");

    // Captions 2m wider than their cells (m = 308), the right column at its left twin's top.
    AttesoRett(l->Didascalie[CellaRpm], 2926, 80, 2556, 300, "rpm caption");
    // A caption starts 308 left of its cell, 3234 - 308 = 2926, and its width is 1940 + 2 * 308 =
    // 2556. It ends 76 above the cell, so its top is 2052 - 76 - 300 = 1676. For lambda the
    // reference is the strip's top, not the gauge's: 5244 - 376 = 4868.
    AttesoRett(l->Didascalie[CellaTemp2], 2926, 1676, 2556, 300, "temp 2 caption");
    AttesoRett(l->Didascalie[CellaLambda1], 339, 4868, 2556, 300, "lambda 1 caption over the strip");
    // A value is centred in the height of its gauge: 456 + (1140 - 570) / 2 = 741. The lower
    // lambda gauge keeps the same text height, so its offset shrinks to (855 - 570) / 2 = 142.5.
    AttesoRett(l->Valori[CellaRpm], 3234, 741, 1940, 570, "rpm value");
    AttesoRett(l->Valori[CellaLambda1], 647, 5671.5, 1940, 570, "lambda 1 value under the scale");

    // The switch centred in the free cell, its LEDs at their offsets on the picture.
    AttesoRett(l->ShpLevelS, 957, 396, 1320, 1260, "switch frame");
    // Frame and free cell share one centre, 1617 across and 1026 down. The picture begins 60
    // inside the frame, and the LEDs are placed from the picture's corner: LED 0 at 945, 960 and
    // LED 6 at 135, 90. Moving the picture therefore has to move the LEDs with it.
    AttesoRett(l->ImgLogoS, 1017, 456, 1215, 1155, "switch picture");
    AttesoRett(l->Led[0], 1962, 1416, 120, 120, "LED 0");
    AttesoRett(l->Led[6], 1152, 546, 120, 120, "LED 6");
    AttesoRett(l->LabelDidaSwitch, 339, 80, 2556, 300, "switch caption");

    // Indicators: g = 125.
    AttesoRett(l->ImgCom, 120, 245, 330, 330, "link lamp");
    AttesoRett(l->ImgKey, 120, 575, 330, 330, "key lamp");
    // The right-hand lamps mirror the left ones: 5820 - 120 - 330 = 5370. Each caption leaves 120
    // to its lamp, so the left one starts at 120 + 330 + 120 = 570 and the right one ends at 2970
    // + 2280 = 5250.
    AttesoRett(l->ImgEv1, 5370, 245, 330, 330, "valve lamp");
    AttesoRett(l->ImgAlim, 5370, 575, 330, 330, "fuel lamp");
    AttesoRett(l->LblCom, 570, 245, 2280, 330, "link caption right of its lamp");
    AttesoRett(l->LblEv1, 2970, 245, 2280, 330, "valve caption left of its lamp");
    AttesoRett(l->BenShape, 120, 1455, 1940, 570, "petrol cell");
    AttesoRett(l->GasShape, 3760, 1455, 1940, 570, "gas cell");
    AttesoRett(l->LabBenMs, 120, 1455 - 125.0 / 3 - 300, 1940, 300, "petrol caption");
    AttesoRett(l->BenLabel, 240, 1515, 1700, 450, "petrol value");
    // The list is centred in the frame, 5820 / 2 - 1455 / 2 = 2182.5, and on the middle of the
    // petrol and gas cells, which is 285 below their top.
    AttesoRett(l->CmbInjectors, 2182.5, 1455 + 285 - 165, 1455, 330, "injector list");

    // Bars: pitch 525, each 435 high; Y3 = 345 and Y2 = 172.5 rounded to the even 172.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The rectangles are laid out for eight bars whatever the cylinder count, because the
        // layout takes only sizes. The number is centred on its bar: (435 - 300) / 2 = 67.5.
        AttesoRett(l->PctInjLoad[i], 600, 240 + 525.0 * i, 5130, 435, "bar picture");
        AttesoRett(l->LblInjNum[i], 240, 240 + 525.0 * i + 67.5, 300, 300, "injector number");
    }
    EXPECT_EQ(l->X0, 30);
    EXPECT_EQ(l->Y1, 15);
    EXPECT_EQ(l->Y3, 345);
    EXPECT_EQ(l->Y2, 172);
}

TEST_F(Dashboard, GeneralLayoutRefusesSizesWithoutRoom) {
    // Besides zero and negative sizes, one case is too narrow with ample height and one too low
    // with ample width, so each dimension has to be checked on its own. A refusal is an empty
    // optional, never a layout with negative sizes.
    for (auto [w, h] : {std::pair{0.0, 0.0}, {600.0, 7200.0}, {12000.0, 900.0}, {-500.0, -500.0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        EXPECT_FALSE(CalcolaLayoutGenerale(w, h, MisureGenerale{}).has_value());
    }
    EXPECT_TRUE(CalcolaLayoutGenerale(11000, 7000, MisureGenerale{}).has_value());
}

// ---------------------------------------------------------------- lambda cursors

TEST_F(Dashboard, CursorOfTheGeneralPageAtBelowAndAboveItsEnds) {
    // Scale 2000 wide, cursor 200: the centre runs from 200 to 1800.
    struct Caso { int32_t valore; double left; };
    // The centre travels 2000 - 2 * 200 = 1600 and the result is the left edge, half a cursor
    // less: value 500 of 0..1000 gives 200 + 800 - 100 = 900. Values outside the scale stop at its
    // ends. The smallest 32-bit integer is included because a difference or product taken in 32
    // bits could overflow before the limit is applied.
    for (const Caso& c : {Caso{0, 100}, Caso{-400, 100}, Caso{1000, 1700}, Caso{5000, 1700}, Caso{500, 900},
                          Caso{std::numeric_limits<int32_t>::min(), 100}}) {
        SCOPED_TRACE(c.valore);
        const auto left = LeftCursoreGenerale(0, 2000, 200, c.valore, 0, 1000);
        ASSERT_TRUE(left.has_value());
        EXPECT_DOUBLE_EQ(*left, c.left);
    }
}

TEST_F(Dashboard, CursorOfTheStatusBarAtBelowAndAboveItsEnds) {
    // Scale at 100, 1000 wide, cursor 100: the left edge runs from 100 to 1000.
    struct Caso { int32_t valore; double left; };
    // Here the cursor's edges, not its centre, touch the ends of the scale, so the travel is 1000
    // - 100 = 900. Value 700 is halfway between 200 and 1200, which gives 100 + 450 = 550. The
    // scale's minimum is not 0, so forgetting to subtract it would show.
    for (const Caso& c : {Caso{200, 100}, Caso{0, 100}, Caso{1200, 1000}, Caso{99999, 1000}, Caso{700, 550}}) {
        SCOPED_TRACE(c.valore);
        const auto left = LeftCursoreBarra(100, 1000, 100, c.valore, 200, 1200);
        ASSERT_TRUE(left.has_value());
        EXPECT_DOUBLE_EQ(*left, c.left);
    }
}

TEST_F(Dashboard, CursorOffsetRoundsHalvesToEvenAndSurvivesExtremeScales) {
    // The offset is the travel times the value's share of the scale: 1600 * 1 / 3 = 533.33,
    // rounded to 533. The two halves that follow tell rounding to even from rounding up, which
    // would give 3 for the first.
    EXPECT_EQ(ScostamentoCursore(1600, 1, 0, 3), 533);
    EXPECT_EQ(ScostamentoCursore(5, 1, 0, 2), 2);   // 2.5 -> 2
    EXPECT_EQ(ScostamentoCursore(7, 1, 0, 2), 4);   // 3.5 -> 4
    // Ends at the limits of 32 bits: no overflow, the middle value lands in the middle.
    EXPECT_EQ(ScostamentoCursore(1000, 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
              500);
}

TEST_F(Dashboard, ProbeWhoseScaleEndsCoincideGivesNoCursorPlace) {
    // A probe record with minimum = maximum must not divide by zero: the cursor simply stays put.
    for (int32_t valore : {0, 500, -1, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(valore);
        EXPECT_FALSE(ScostamentoCursore(1000, valore, 500, 500).has_value());
        EXPECT_FALSE(LeftCursoreGenerale(0, 2000, 200, valore, 500, 500).has_value());
        EXPECT_FALSE(LeftCursoreBarra(0, 2000, 200, valore, 500, 500).has_value());
    }
}

// ---------------------------------------------------------------- injector list

TEST_F(Dashboard, InjectorListFollowsTheCylinderCount) {
    struct Caso { std::optional<int32_t> n; int voci; };
    // The count comes from the unit, so it is limited to 0..8 before the list is built: 12 gives
    // eight entries, and a negative or missing count gives none. Entries are numbered from 1 while
    // list indexes start at 0.
    for (const Caso& c : {Caso{6, 6}, Caso{0, 0}, Caso{12, 8}, Caso{-3, 0}, Caso{std::nullopt, 0}}) {
        const QStringList voci = VociIniettori(c.n);
        ASSERT_EQ(voci.size(), c.voci);
        for (int i = 0; i < voci.size(); ++i) EXPECT_EQ(voci[i], QStringLiteral("INJ# %1").arg(i + 1));
    }
}

TEST_F(Dashboard, InjectorChoiceAfterARefill) {
    struct Caso { int ricordato, voci, atteso; };
    // A remembered index is kept while the new list still has it, so 5 of 6 stays. An index past
    // the end, or -1, falls back to the first entry. An empty list gives -1, no selection, since
    // index 0 would not exist there.
    for (const Caso& c : {Caso{2, 6, 2}, Caso{7, 6, 0}, Caso{-1, 4, 0}, Caso{3, 0, -1}, Caso{-1, 0, -1}, Caso{5, 6, 5}}) {
        SCOPED_TRACE(testing::Message() << c.ricordato << " of " << c.voci);
        EXPECT_EQ(IndiceDopoRiempimento(c.ricordato, c.voci), c.atteso);
    }
}

// ---------------------------------------------------------------- injection-time bars

TEST_F(Dashboard, BarLengthsSpan25000MicrosecondsOverThePicture) {
    struct Caso { double larghezza; int32_t tempo, lunghezza; };
    // The length is width * time / 25000, with halves rounded to even: 2 * 6250 / 25000 = 0.5
    // gives 0, and 1.5 gives 2. It is not cut at the picture's width, so 50000 gives 6000. Only
    // the 32-bit limit holds it: a width of 1e6 with the longest time would be 40 times too large
    // and saturates.
    for (const Caso& c : {Caso{3000, 25000, 3000}, Caso{3000, 12500, 1500}, Caso{3000, 1, 0}, Caso{3000, 0, 0},
                          Caso{3000, 50000, 6000}, Caso{2, 6250, 0}, Caso{2, 18750, 2},
                          Caso{3000, std::numeric_limits<int32_t>::max(), 257698038},
                          Caso{1e6, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}}) {
        SCOPED_TRACE(c.tempo);
        EXPECT_EQ(LunghezzaBarra(c.larghezza, c.tempo), c.lunghezza);
    }
}

TEST_F(Dashboard, BarRectanglesOfOneCylinder) {
    const GeometriaBarre g{30, 15, 172, 345};
    // The arguments are the picture's width, then the petrol bar's length, fill and outline
    // colours, then for gas the outline colour before the length and the fill, and last the
    // background. The order differs between the two bars, and since they are plain numbers a swap
    // would still compile.
    const auto r = RettangoliBarra(g, 3000, 3000, 255, 128, 32768, 1500, 65280, 0xC0C0C0);
    struct Atteso { int32_t x1, y1, x2, y2; bool pieno; uint32_t colore; };
    // The six rectangles come in drawing order, petrol before gas. Fills lie 15 units inside their
    // outline, so a length of 1500 runs from 15 to 1485, and clearing begins 15 beyond the bar, at
    // 1515. With the petrol bar at full width the clearing rectangle starts at 3015, past its own
    // right edge at 3000, so nothing of the picture is left to clear.
    const Atteso attesi[6] = {
        {15, 15, 2985, 157, true, 255},           // petrol fill, one pixel inside its outline
        {0, 0, 3000, 172, false, 128},            // petrol outline from the left edge
        {3015, 172, 3000, 0, true, 0xC0C0C0},     // clears right of the petrol bar
        {15, 217, 1485, 390, true, 65280},        // gas fill
        {0, 202, 1500, 405, false, 32768},        // gas outline
        {1515, 202, 3000, 405, true, 0xC0C0C0},   // clears right of the gas bar
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].X1, attesi[i].x1);
        EXPECT_EQ(r[i].Y1, attesi[i].y1);
        EXPECT_EQ(r[i].X2, attesi[i].x2);
        EXPECT_EQ(r[i].Y2, attesi[i].y2);
        EXPECT_EQ(r[i].Pieno, attesi[i].pieno);
        EXPECT_EQ(r[i].Colore, attesi[i].colore);
    }
    // A time of 0 collapses both rectangles onto the left edge.
    const auto zero = RettangoliBarra(g, 3000, 0, 255, 128, 32768, 0, 65280, 0);
    // The fill keeps its inset even without a length, so its right edge, 0 - 15 = -15, lies left
    // of its left edge. The coordinates are not sorted or limited at 0.
    EXPECT_EQ(zero[0].X1, 15);
    EXPECT_EQ(zero[0].X2, -15);
    EXPECT_EQ(zero[1].X2, 0);
}

TEST_F(Dashboard, GasTimeWarning) {
    struct Caso { const char* what; int32_t carburante, benzina, correzione, minimo, com; uint32_t colore; };
    const int32_t connessa = StatoConnesso;
    // The warning needs fuel state 3, a live unit and petrol time plus correction strictly below
    // the minimum: 2000 + 500 is not below 2500 but is below 2501. In the last row the sum exceeds
    // 32 bits; wrapped to a negative number it would raise a false warning.
    const Caso casi[] = {
        {"on gas, sum equals the minimum", 3, 2000, 500, 2500, connessa, 0},
        {"on gas, sum below the minimum", 3, 2000, 500, 2501, connessa, 255},
        {"negative correction", 3, 2000, -600, 1500, connessa, 255},
        {"on petrol", 0, 2000, 500, 9999, connessa, 0},
        {"gas phase 1", 1, 2000, 500, 9999, connessa, 0},
        {"gas phase 2", 2, 2000, 500, 9999, connessa, 0},
        {"link lost", 3, 2000, 500, 9999, StatoNonConnesso, 0},
        {"working without the unit, a file loaded", 3, 2000, 500, 9999, StatoScollegato, 0},
        {"sum beyond 32 bits", 3, std::numeric_limits<int32_t>::max(), 10, std::numeric_limits<int32_t>::max(),
         connessa, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        // A fresh unit for each row keeps one case's fuel state or link from leaking into the
        // next.
        IngressiLive in = Unita();
        Stato(in, c.com);
        in.B2[el::CarburanteAttivo] = c.carburante;
        in.B1[el::TempoInjBenzina0] = c.benzina;
        in.B1[el::TempoInjCorrezione0] = c.correzione;
        in.B3[el::TempoInjMinimo] = c.minimo;
        EXPECT_EQ(ColoreTempoGas(in), c.colore);
    }
    IngressiLive corto = Unita();
    corto.B2[el::CarburanteAttivo] = 3;
    corto.B3.resize(20);   // no minimum time: no warning
    EXPECT_EQ(ColoreTempoGas(corto), 0u);
}

TEST_F(Dashboard, TimeTextsAndBarInputs) {
    IngressiLive in = Unita();
    for (int i = 0; i < 8; ++i) {
        // Times are stored backwards: injector 0 has the highest element and each following one
        // the element before it. All eight are filled, although the unit has four cylinders, so
        // that a missing bar later on can only come from the cylinder count.
        in.B1[el::TempoInjBenzina0 - i] = 3456 + i;
        in.B1[el::TempoInjGas0 - i] = 4000 + 10 * i;
    }
    // Injector 3 shows elements 12 and 4, in milliseconds cut to two decimals.
    VistaTempi t = CalcolaTempi(in, 3, QStringLiteral("n/a"));
    EXPECT_EQ(t.Benzina, QStringLiteral("3.45"));
    EXPECT_EQ(t.Gas, QStringLiteral("4.03"));
    EXPECT_EQ(t.NumeroBarre, 4);
    EXPECT_EQ(t.Benzine[3], 3459);
    EXPECT_EQ(t.Gasi[0], 4000);
    // A bar beyond the cylinder count has no value at all, although the block holds a time for it.
    // This differs from a value of 0, which means a bar that exists and is drawn empty.
    EXPECT_FALSE(t.Benzine[4].has_value());

    // No injector chosen: nothing to show.
    t = CalcolaTempi(in, -1, QStringLiteral("n/a"));
    EXPECT_EQ(t.Benzina, NonDisponibile);
    EXPECT_EQ(t.Gas, NonDisponibile);

    // Times not available: both texts say so, the bars are still drawn from the times.
    in.B1[el::StatoEcu] |= BitTempiNonDisponibili;
    t = CalcolaTempi(in, 0, QStringLiteral("n/a"));
    EXPECT_TRUE(t.NonDisponibili);
    EXPECT_EQ(t.Benzina, QStringLiteral("n/a"));
    EXPECT_EQ(t.Gas, QStringLiteral("n/a"));
    EXPECT_EQ(t.Benzine[0], 3456);

    // Link lost or being searched: no times, empty bars.
    in.B1[el::StatoEcu] &= ~BitTempiNonDisponibili;
    Stato(in, StatoNonConnesso);
    t = CalcolaTempi(in, 0, QStringLiteral("n/a"));
    EXPECT_EQ(t.Benzina, NonDisponibile);
    EXPECT_EQ(t.Benzine[0], 0);
    EXPECT_EQ(t.Gasi[3], 0);

    // Working without the unit: a file's times (or the last unit's) are no injection going on now.
    Stato(in, StatoScollegato);
    t = CalcolaTempi(in, 0, QStringLiteral("n/a"));
    EXPECT_EQ(t.Benzina, NonDisponibile);
    EXPECT_EQ(t.Benzine[0], 0);
    EXPECT_EQ(t.Gasi[3], 0);
    EXPECT_EQ(t.NumeroBarre, 4);   // the file's cylinders still say how many bars there are
}

TEST_F(Dashboard, NumberOfBarsFollowsTheCylinderCount) {
    struct Caso { int32_t cilindri; int barre; };
    // The count is limited to 0..8 as for the injector list, which keeps the bar arrays within
    // their eight places. Without block 3 there is no count, and the result is 0 rather than a
    // read past the end of the block.
    for (const Caso& c : {Caso{4, 4}, Caso{0, 0}, Caso{8, 8}, Caso{12, 8}, Caso{-1, 0}}) {
        IngressiLive in = Unita();
        in.B3[el::NumCilindri] = c.cilindri;
        EXPECT_EQ(CalcolaTempi(in, 0, {}).NumeroBarre, c.barre) << c.cilindri;
    }
    IngressiLive senzaBlocco3 = Unita();
    senzaBlocco3.B3.clear();
    EXPECT_EQ(CalcolaTempi(senzaBlocco3, 0, {}).NumeroBarre, 0);
}

// ---------------------------------------------------------------- unit-state display

TEST_F(Dashboard, LampsAndCaptionsOverLinkKeyAndFuel) {
    struct Caso {
        const char* what;
        int32_t link, risposta, stato, carburante;
        Lampada com, ev, key, alim;
        Dicitura lblCom, lblEv, lblKey, lblAlim;
        const char* map1;
    };
    using L = Lampada;
    using D = Dicitura;
    const int32_t connessa = StatoConnesso, persa = StatoNonConnesso, scollegata = StatoScollegato;
    // Without live values everything is grey and blank except the link caption, which says
    // unplugged. With them, petrol lights the fuel lamp red only when the key is on, while any gas
    // state lights it green whatever the key. Gas pressure needs both the key and a fuel state
    // other than 0.
    const Caso casi[] = {
        {"link searched, no reply", persa, 0, 0, 0, L::Grigia, L::Grigia, L::Grigia, L::Grigia, D::ECUPlugOFF,
         D::Nessuna, D::Nessuna, D::Nessuna, "---"},
        {"link lost, stale reply state and stale key", persa, 1, 3, 3, L::Grigia, L::Grigia, L::Grigia, L::Grigia,
         D::ECUPlugOFF, D::Nessuna, D::Nessuna, D::Nessuna, "---"},
        {"answering, key off, petrol", connessa, 1, 0, 0, L::Ciano, L::Grigia, L::Grigia, L::Grigia, D::ECUPlugON,
         D::EVGAsOFF, D::KeyOFF, D::Petrol, "---"},
        {"key on, petrol", connessa, 1, 1, 0, L::Ciano, L::Grigia, L::Rossa, L::Rossa, D::ECUPlugON, D::EVGAsOFF,
         D::KeyON, D::Petrol, "---"},
        {"key off, gas selected", connessa, 1, 0, 3, L::Ciano, L::Grigia, L::Grigia, L::Verde, D::ECUPlugON,
         D::EVGAsOFF, D::KeyOFF, D::Gas, "---"},
        {"key on, gas phase 1", connessa, 1, 1, 1, L::Ciano, L::Grigia, L::Rossa, L::Verde, D::ECUPlugON, D::EVGAsOFF,
         D::KeyON, D::Gas, "1.20"},
        {"key on, valve open, on gas", connessa, 1, 3, 3, L::Ciano, L::Gialla, L::Rossa, L::Verde, D::ECUPlugON,
         D::EVGAsON, D::KeyON, D::Gas, "1.20"},
        {"connected state but the last reply failed: the last values are no live ones", connessa, 0, 1, 0, L::Grigia,
         L::Grigia, L::Grigia, L::Grigia, D::ECUPlugOFF, D::Nessuna, D::Nessuna, D::Nessuna, "---"},
        {"working without the unit, a file loaded: no link, and nothing of the file's live block", scollegata, 1, 3, 3,
         L::Grigia, L::Grigia, L::Grigia, L::Grigia, D::ECUPlugOFF, D::Nessuna, D::Nessuna, D::Nessuna, "---"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        IngressiLive in = Unita();
        Stato(in, c.link, c.risposta);
        in.B1[el::StatoEcu] = c.stato;
        in.B2[el::CarburanteAttivo] = c.carburante;
        // The pressure is the same in all rows, so "---" can only come from the link, key or fuel
        // rule. Where it is shown, 1205 is cut to 1.20, not rounded to 1.21.
        in.Filtrati[el::PressioneGas] = 1205;
        const VistaStatoEcu v = CalcolaStatoEcu(in);
        EXPECT_EQ(v.Com, c.com);
        EXPECT_EQ(v.Ev, c.ev);
        EXPECT_EQ(v.Key, c.key);
        EXPECT_EQ(v.Alim, c.alim);
        EXPECT_EQ(v.LblCom, c.lblCom);
        EXPECT_EQ(v.LblEv, c.lblEv);
        EXPECT_EQ(v.LblKey, c.lblKey);
        EXPECT_EQ(v.LblAlim, c.lblAlim);
        EXPECT_EQ(v.Map1, QString::fromLatin1(c.map1));
    }
}

TEST_F(Dashboard, LiveValuesFromTheTableOnlyWhileAUnitAnswers) {
    IngressiLive in = Unita();
    in.B1[el::Giri] = 812;
    in.B1[el::TemperaturaRiduttore] = 45;
    in.B1[el::TemperaturaGas] = -5;
    in.Filtrati[el::PressioneCollettore] = -350;
    in.Filtrati[el::TensioneLambda1] = 450;
    struct Caso { const char* what; int32_t com; bool valori; };
    // Executing a request counts as being connected, so the gauges do not blank while the program
    // talks to the unit. The values stay in the blocks through all rows; only the link changes,
    // which proves that old readings are held back and not merely absent.
    const Caso casi[] = {
        {"connected", StatoConnesso, true},
        {"executing a request", StatoEsecuzioneRichiesta, true},
        {"unconnected work on a loaded file", StatoScollegato, false},
        {"link lost or searched", StatoNonConnesso, false},
        {"closing", StatoUscita, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        Stato(in, c.com);
        const VistaStatoEcu v = CalcolaStatoEcu(in);
        EXPECT_TRUE(v.GaugeVisibili);   // the configuration says which gauges exist in every state
        if (c.valori) {
            EXPECT_EQ(v.Rpm, QStringLiteral("812"));
            EXPECT_EQ(v.Temp1, QStringLiteral("45"));
            EXPECT_EQ(v.Temp2, QStringLiteral("-5"));
            EXPECT_EQ(v.Map2, QStringLiteral("-0.35"));   // manifold pressure whatever the key and fuel
            EXPECT_EQ(v.Lambda1.Testo, QStringLiteral("0.45"));
            EXPECT_EQ(v.Lambda1.Cursore, AzioneCursore::Muovi);
        } else {
            for (const QString& s : {v.Rpm, v.Temp1, v.Temp2, v.Map1, v.Map2, v.Lambda1.Testo, v.Lambda2.Testo})
                EXPECT_EQ(s, NonDisponibile);
            EXPECT_EQ(v.Lambda1.Cursore, AzioneCursore::Nascondi);
        }
    }

    // A live block too short for a value shows "---" for that value only.
    Stato(in, StatoConnesso);
    // The link has to be restored first, because the loop ends in the closing state, where all
    // texts are "---" anyway. Forty elements still include the engine speed but no longer the
    // reducer temperature.
    in.B1.resize(40);
    const VistaStatoEcu v = CalcolaStatoEcu(in);
    EXPECT_EQ(v.Rpm, QStringLiteral("812"));
    EXPECT_EQ(v.Temp1, NonDisponibile);
}

TEST_F(Dashboard, LambdaGaugesByProbeRecordAndConfiguration) {
    struct Caso {
        const char* what;
        int32_t sonda, config1, config2;
        bool visibili;
        const char* testo1;
        AzioneCursore cursore1;
        const char* testo2;
        AzioneCursore cursore2;
    };
    using A = AzioneCursore;
    // Record 0 hides the gauges altogether. With -1 the voltage is still shown but there is no
    // scale to place it on, so the cursor is left where it is. From 1 up the cursor moves.
    // Separately, a probe counts as configured only if its own setting is above 0, and one that is
    // not loses both text and cursor.
    const Caso casi[] = {
        {"first record means no probe", 0, 1, 1, false, "---", A::Nascondi, "---", A::Nascondi},
        {"type without a record", -1, 1, 1, true, "0.45", A::Lascia, "0.72", A::Lascia},
        {"probe 1 not configured", 1, 0, 1, true, "---", A::Nascondi, "0.72", A::Muovi},
        {"both configured", 2, 2, 1, true, "0.45", A::Muovi, "0.72", A::Muovi},
        {"negative configuration", 1, -1, -5, true, "---", A::Nascondi, "---", A::Nascondi},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        IngressiLive in = Unita();
        in.IndiceSonda = c.sonda;
        in.B11[el::ConfigSonda1] = c.config1;
        in.B11[el::ConfigSonda2] = c.config2;
        in.Filtrati[el::TensioneLambda1] = 450;
        in.Filtrati[el::TensioneLambda2] = 720;
        const VistaStatoEcu v = CalcolaStatoEcu(in);
        EXPECT_EQ(v.GaugeVisibili, c.visibili);
        EXPECT_EQ(v.Lambda1.Testo, QString::fromLatin1(c.testo1));
        EXPECT_EQ(v.Lambda1.Cursore, c.cursore1);
        EXPECT_EQ(v.Lambda2.Testo, QString::fromLatin1(c.testo2));
        EXPECT_EQ(v.Lambda2.Cursore, c.cursore2);
        if (c.visibili) {
            EXPECT_TRUE(v.Lambda1.ScalaVisibile);   // the page keeps an unconfigured scale
        }
        if (c.cursore1 == A::Muovi) {
            // The view carries the raw reading beside its text, so that the cursor can be placed
            // from 450 itself and not from the shortened "0.45".
            EXPECT_EQ(v.Lambda1.Valore, 450);
        }
    }
    // An emulation block too short for the configuration counts as no probe configured.
    IngressiLive corto = Unita();
    corto.B11.resize(60);
    EXPECT_EQ(CalcolaStatoEcu(corto).Lambda1.Testo, NonDisponibile);
}

// ---------------------------------------------------------------- status bar

TEST_F(Dashboard, StatusBarLayout) {
    // Nine places fill the width: a box takes a tenth, 1700, and a gap a hundredth, 170, so 9 *
    // 1700 + 10 * 170 = 17000 and places are 1870 apart. The height of 475 is a third of the bar.
    const LayoutBarra l = CalcolaLayoutBarra(17000, 1425);
    AttesoRett(l.Cornice, 0, 0, 17000, 1425, "frame");
    AttesoRett(l.Box[BoxRpm], 170, 791, 1700, 475, "rpm box");
    AttesoRett(l.Box[BoxPre], 2040, 791, 1700, 475, "pressure box");
    AttesoRett(l.Box[BoxTGa], 170 + 8 * 1870, 791, 1700, 475, "gas temperature box");
    // The lambda outputs occupy the same rectangles as the two temperatures, places 7 and 8, so
    // showing both pairs together would put one on top of the other.
    AttesoRett(l.Box[BoxLamOut], 170 + 7 * 1870, 791, 1700, 475, "lambda output 1 on the reducer place");
    AttesoRett(l.Box[BoxLamOut1], 170 + 8 * 1870, 791, 1700, 475, "lambda output 2 on the gas place");
    AttesoRett(l.Label[BoxIpt], 170 + 3 * 1870, 233, 1700, 475, "petrol caption");
    AttesoRett(l.Label[BoxLam], 9520, 233, 1700, 475, "lambda 1 caption keeps the box's first height");
    // The lambda boxes move down under their scales.
    AttesoRett(l.Scala1, 9520, 672.25, 1700, 237.5, "lambda 1 scale");
    // The scale is half a box high, 237.5, and straddles the box's first top: 791 - 118.75 =
    // 672.25. The box then begins where the scale ends, at 909.75. The caption above is computed
    // from the first height, so it must not be derived from the reduced box.
    AttesoRett(l.Box[BoxLam], 9520, 909.75, 1700, 357.5, "lambda 1 box");
    AttesoRett(l.Cursore1, 9520 + 850 - 59.375, 672.25, 118.75, 237.5, "lambda 1 cursor in the middle");
    AttesoRett(l.Scala2, 11390, 672.25, 1700, 237.5, "lambda 2 scale");
}

TEST_F(Dashboard, StatusBarHighlightsAndPressure) {
    struct Caso { const char* what; int32_t com, stato, carburante; bool ipt, iga; const char* pre; };
    const int32_t connessa = StatoConnesso;
    // The highlight marks the injection time of the fuel in use, so at most one of the two is on,
    // and neither with the key off or without a live unit. Pressure follows the key and gas rule
    // of the general page.
    const Caso casi[] = {
        {"key off, on gas", connessa, 0, 3, false, false, "---"},
        {"key on, petrol", connessa, 1, 0, true, false, "---"},
        {"key on, gas phase 2", connessa, 1, 2, false, true, "1.10"},
        {"key on, on gas", connessa, 1, 3, false, true, "1.10"},
        {"link lost", StatoNonConnesso, 1, 3, false, false, "---"},
        {"working without the unit, a file loaded", StatoScollegato, 1, 3, false, false, "---"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        IngressiLive in = Unita();
        Stato(in, c.com);
        in.B1[el::StatoEcu] = c.stato;
        in.B2[el::CarburanteAttivo] = c.carburante;
        in.Filtrati[el::PressioneGas] = 1100;
        const VistaBarra v = CalcolaBarra(in, QStringLiteral("n/a"));
        EXPECT_EQ(v.EvidenziaIpt, c.ipt);
        EXPECT_EQ(v.EvidenziaIGa, c.iga);
        EXPECT_EQ(v.Pre, QString::fromLatin1(c.pre));
    }
}

TEST_F(Dashboard, StatusBarShowsTheFirstInjectorAndTheLambdaGroup) {
    IngressiLive in = Unita();
    in.B1[el::TempoInjBenzina0] = 3456;
    in.B1[el::TempoInjGas0] = 4210;
    in.B1[el::Giri] = 790;
    in.Filtrati[el::TensioneLambda1] = 800;
    in.Filtrati[el::TensioneLambdaOut1] = 640;
    in.Filtrati[el::TensioneLambdaOut2] = 120;
    // Output 2 keeps its value of 120 while its probe is taken out of the configuration, so the
    // blanks expected for probe 2 come from the configuration and not from missing data.
    in.B11[el::ConfigSonda2] = 0;
    VistaBarra v = CalcolaBarra(in, QStringLiteral("n/a"));
    EXPECT_EQ(v.Rpm, QStringLiteral("790"));
    EXPECT_EQ(v.Tempi.Benzina, QStringLiteral("3.45"));
    EXPECT_EQ(v.Tempi.Gas, QStringLiteral("4.21"));
    EXPECT_TRUE(v.GruppoLambda);
    EXPECT_EQ(v.Lambda1.Testo, QStringLiteral("0.80"));
    EXPECT_TRUE(v.Lambda1.ScalaVisibile);
    EXPECT_EQ(v.Lambda1.Cursore, AzioneCursore::Muovi);
    EXPECT_EQ(v.Lambda1.TestoUscita, NonDisponibile);   // emulation off
    EXPECT_EQ(v.Lambda2.Testo, NonDisponibile);
    EXPECT_FALSE(v.Lambda2.ScalaVisibile);              // the bar hides an unconfigured probe's scale
    EXPECT_EQ(v.Lambda2.Cursore, AzioneCursore::Nascondi);

    // The same input is changed step by step from here on, so each check also holds the earlier
    // changes. The output text needs this option and a configured probe: 640 appears as 0.64,
    // while probe 2 stays blank.
    in.B2[el::OpzioniFunzionamento] = BitAbilEmulazioneSonda;
    v = CalcolaBarra(in, QStringLiteral("n/a"));
    EXPECT_EQ(v.Lambda1.TestoUscita, QStringLiteral("0.64"));
    EXPECT_EQ(v.Lambda2.TestoUscita, NonDisponibile);   // probe 2 not configured

    in.B1[el::StatoEcu] |= BitTempiNonDisponibili;
    v = CalcolaBarra(in, QStringLiteral("n/a"));
    EXPECT_TRUE(v.Tempi.NonDisponibili);
    EXPECT_EQ(v.Tempi.Benzina, QStringLiteral("n/a"));
    EXPECT_EQ(v.Tempi.Gas, QStringLiteral("n/a"));

    // Choosing record 0 overrides the rest: emulation is still enabled and probe 1 still
    // configured, yet the whole group goes and its output text with it.
    in.IndiceSonda = 0;
    v = CalcolaBarra(in, QStringLiteral("n/a"));
    EXPECT_FALSE(v.GruppoLambda);
    EXPECT_EQ(v.Lambda1.TestoUscita, NonDisponibile);
}

// ---------------------------------------------------------------- changeover-switch LEDs

TEST_F(Dashboard, LedStateTable) {
    constexpr uint32_t G = 65280, R = 255, O = 43775, _ = 0;
    using C = std::array<uint32_t, 7>;
    struct Caso {
        const char* what;
        std::optional<int32_t> led, stato;
        uint8_t fase;
        FinestraLed finestra;
        C colori;
    };
    const auto Gen = FinestraLed::Generale, Com = FinestraLed::Commutatore;
    // Each LED has two bits: 00 off, 01 fast, 10 slow, 11 steady. Fast is lit in phases 1 and 3,
    // slow in 2 and 3. Pairs do not follow the LED numbers: bits 0-1 are LED 4, 2-3 LED 3, 8-9 LED
    // 0, 10-11 LED 6 and 12-13 LED 5. So 0x0803 in phase 2 lights LED 4 steadily and LED 6 by its
    // slow blink. LEDs 5 and 6 also need the key, and LED 6 changes colour with the window.
    const Caso casi[] = {
        {"all off", 0, 1, 1, Gen, C{_, _, _, _, _, _, _}},
        {"all steady, general page", 0x3FFF, 1, 0, Gen, C{G, G, G, G, R, R, O}},
        {"all steady, switch panel", 0x3FFF, 1, 0, Com, C{G, G, G, G, R, R, R}},
        {"all steady, key off", 0x3FFF, 0, 2, Gen, C{G, G, G, G, R, _, _}},
        {"negative value read by its bits", -1, 1, 3, Com, C{G, G, G, G, R, R, R}},
        {"bits above the pairs only", 0x4000, 1, 3, Gen, C{_, _, _, _, _, _, _}},
        {"slow blink, phase 0", 0x0200, 1, 0, Gen, C{_, _, _, _, _, _, _}},
        {"slow blink, phase 1", 0x0200, 1, 1, Gen, C{_, _, _, _, _, _, _}},
        {"slow blink, phase 2", 0x0200, 1, 2, Gen, C{G, _, _, _, _, _, _}},
        {"slow blink, phase 3", 0x0200, 1, 3, Gen, C{G, _, _, _, _, _, _}},
        {"fast blink, phase 0", 0x0100, 1, 0, Gen, C{_, _, _, _, _, _, _}},
        {"fast blink, phase 1", 0x0100, 1, 1, Gen, C{G, _, _, _, _, _, _}},
        {"fast blink, phase 2", 0x0100, 1, 2, Gen, C{_, _, _, _, _, _, _}},
        {"fast blink, phase 3", 0x0100, 1, 3, Gen, C{G, _, _, _, _, _, _}},
        {"LED 4 low pair, LED 6 slow", 0x0803, 1, 2, Gen, C{_, _, _, _, R, _, O}},
        {"LED 5 fast, LED 3 steady", 0x100C, 1, 1, Com, C{_, _, _, G, _, R, _}},
        {"no switch value", std::nullopt, 1, 3, Gen, C{_, _, _, _, _, _, _}},
        {"no state: the key-only LEDs stay dark", 0x3FFF, std::nullopt, 0, Gen, C{G, G, G, G, R, _, _}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ColoriLed(c.led, c.stato, c.fase, c.finestra), c.colori);
    }
}

TEST_F(Dashboard, BlinkPhaseAdvance) {
    // Each case: state before, the two clock readings a call may take, state after.
    struct Caso {
        const char* what;
        uint8_t fase;
        double scadenza;
        double lettura1, lettura2;
        uint8_t faseDopo;
        double scadenzaDopo;
    };
    // The phase moves on only when the first reading is strictly past the deadline, and goes 0 to
    // 3 and round again. The new deadline is the second reading plus the period: 1002 + 200000 =
    // 201002. It does not build on the old deadline, so a late call, 5000 against 1000, advances
    // one phase and does not cause a burst of catch-up changes.
    const Caso casi[] = {
        {"first call after loading", 0, 0, 5, 6, 1, 200006},
        {"clock equal to the deadline", 2, 1000, 1000, 1001, 2, 1000},
        {"one microsecond past it", 2, 1000, 1001, 1002, 3, 201002},
        {"phase 3 wraps to 0", 3, 1000, 5000, 5000, 0, 205000},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        Lampeggio s;
        s.FaseLampeggio = c.fase;
        s.PeriodoLampeggio_usec = 200000;
        s.ProssimoCambioFase_usec = c.scadenza;
        int letture = 0;
        s.Avanza([&] { return ++letture == 1 ? c.lettura1 : c.lettura2; });
        EXPECT_EQ(s.FaseLampeggio, c.faseDopo);
        EXPECT_DOUBLE_EQ(s.ProssimoCambioFase_usec, c.scadenzaDopo);
    }
}
