// The lambda page's rules apart from the widgets: conversions, queued edits, the view of the block
// table, stepping and dialog operations with the probe limits, levels, working point and value check.
#include "pages/lambda/LambdaLogic.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>

using namespace lambda;

namespace {

// Checks the plain functions behind the lambda page with fixed inputs and expected results,
// without building a widget. Most tests loop over a local table of cases, and several feed a probe
// table or zero-filled blocks to the function under test and compare the queued edits or the view
// it returns. The same element layout runs through both directions: what one test expects to be
// written at an index, another places there to be read back. The decimal separator is global state
// shared by number reading and writing, so each test starts from a point.
class LambdaLogic : public ::testing::Test {
protected:
    // The conversion test leaves a comma in this global; without the reset, a later test in the
    // same process would read and write its decimals with the wrong separator.
    void SetUp() override { ModMain::SeparatoreDecimale = QStringLiteral("."); }
};

// Builds seven records whose code equals their position. Tests that need the two to differ remove
// a record from the copy they receive.
std::vector<SondaLambda> TabellaSonde() {
    std::vector<SondaLambda> t;
    // Levels in millivolts, in the order high and low before, then high and low after, as the
    // assignments below take them. Probes 0 to 3 share one set, so a difference between their
    // results comes from the code and not from the levels.
    const int livelli[7][4] = {{800, 200, 800, 200}, {800, 200, 800, 200}, {800, 200, 800, 200}, {800, 200, 800, 200},
                               {1400, 1000, 1400, 1000}, {4000, 1000, 4000, 1000}, {4000, 1000, 4000, 1000}};
    for (int i = 0; i < 7; ++i) {
        SondaLambda s;
        s.Nome = QStringLiteral("probe %1").arg(i);
        s.Codice = i;
        s.AltoAnte = livelli[i][0], s.BassoAnte = livelli[i][1], s.AltoPost = livelli[i][2], s.BassoPost = livelli[i][3];
        t.push_back(s);
    }
    return t;
}

// Compares value, element index and mask together, so an edit with the right value aimed at the
// wrong element or bits still fails.
bool Uguale(const Modifica& a, const Modifica& b) {
    return a.Valore == b.Valore && a.Indice == b.Indice && a.Maschera == b.Maschera;
}

// The expected numbers fit 19.6 mV a count. A default level loses one count first: (800 - 19.6) /
// 19.6 = 39.8, stored as 40. A typed one does not: 800 / 19.6 = 40.8, stored as 41.
TEST_F(LambdaLogic, ConversionsBetweenVoltsAndCounts) {
    EXPECT_EQ(ConteggiDifetto(800), 40);   // one step taken off before dividing
    EXPECT_EQ(ConteggiDifetto(200), 9);
    EXPECT_EQ(ConteggiDaVolt(0.8), 41);    // a typed level is not
    // The text is rounded to whole millivolts and then cut, not rounded, to 10 mV: 9 counts are
    // 176.4 mV, so 176 and then 0.17, while 255 counts are 4998 mV and give 4.99 rather than 5.
    EXPECT_EQ(TestoVolt(40), "0.78");
    EXPECT_EQ(TestoVolt(9), "0.17");
    EXPECT_EQ(TestoVolt(24), "0.47");
    EXPECT_EQ(TestoVolt(255), "4.99");
    EXPECT_EQ(TestoVolt(0), "0");
    // Halves go to the even neighbour, unlike std::lround, which would give 3 for 2.5. The middle
    // cell value of a probe choice depends on this.
    EXPECT_EQ(R(2.5), 2);
    EXPECT_EQ(R(3.5), 4);
    EXPECT_EQ(R(-0.5), 0);
    // One setting governs both directions, so a text the page wrote can be read back after the
    // separator changes.
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    EXPECT_EQ(TestoVolt(24), "0,47");
    EXPECT_EQ(LeggiNumero("0,47").value_or(-1), 0.47);
}

TEST_F(LambdaLogic, NumbersAndSeparators) {
    EXPECT_EQ(LeggiNumero("0.5").value_or(-1), 0.5);
    EXPECT_EQ(LeggiNumero(" 12 ").value_or(-1), 12);
    EXPECT_FALSE(LeggiNumero(""));
    EXPECT_FALSE(LeggiNumero("abc"));
    EXPECT_FALSE(LeggiNumero("1.2.3"));
    EXPECT_EQ(CorreggiSeparatore("0,45", "."), "0.45");
    EXPECT_EQ(CorreggiSeparatore("0.5", ","), "0,5");
    // A separator that is neither point nor comma leaves the text alone.
    EXPECT_EQ(CorreggiSeparatore("0.5", "'"), "0.5");
}

// Each entry is value, element, mask. The emulation switch sends a plain 0 or 1 with mask 0x10,
// not a value already shifted to that bit; the delay is typed in seconds and stored in
// milliseconds, so 0.5 becomes 500.
TEST_F(LambdaLogic, SimpleCombosQueueOneEntry) {
    EXPECT_TRUE(Uguale(ModificaAbilEmula(1), {1, 2, 0x10}));
    EXPECT_TRUE(Uguale(ModificaAbilEmula(0), {0, 2, 0x10}));
    EXPECT_TRUE(Uguale(*ModificaRitardo("2"), {2000, 64, 0}));
    EXPECT_TRUE(Uguale(*ModificaRitardo("0.5"), {500, 64, 0}));
    EXPECT_FALSE(ModificaRitardo("soon"));
    EXPECT_TRUE(Uguale(ModificaSonda(1, 2), {2, 69, 0}));
    EXPECT_TRUE(Uguale(ModificaSonda(2, 0), {0, 70, 0}));
}

TEST_F(LambdaLogic, ProbeChoiceResetsLevelsAndMap) {
    struct Caso {
        int posizione;
        ModoCelle modo;
        std::array<int32_t, 4> livelli;
        int32_t cella;
    };
    // The levels come from the record through the default conversion: 4000 mV gives (4000 - 19.6)
    // / 19.6 = 203.1, so 203, and 1000 mV gives 50. In voltage mode the map is filled with the
    // midpoint of the first pair, (70 - 50) / 2 + 50 = 60 for probe 4; in offset mode it is filled
    // with 127, the count that stands for offset 0.
    const Caso casi[] = {
        {2, CelleTensione, {40, 9, 40, 9}, 24},   // R(31 / 2 + 9) = R(24.5) = 24
        {0, CelleOffset, {40, 9, 40, 9}, 127},
        {5, CelleOffset, {203, 50, 203, 50}, 127},
        {4, CelleTensione, {70, 50, 70, 50}, 60},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.posizione);
        const auto s = ModificheSceltaSonda(c.posizione, TabellaSonde());
        ASSERT_TRUE(s);
        ASSERT_EQ(s->Blocco3.size(), 1u);
        EXPECT_TRUE(Uguale(s->Blocco3[0], {c.posizione, 38, 0}));
        // Four levels at elements 65 to 68 come first, then 48 map cells at 16 to 63. The checks
        // below rely on that order within the queue.
        ASSERT_EQ(s->Blocco11.size(), 52u);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(Uguale(s->Blocco11[i], {c.livelli[i], 65 + i, 0}));
        for (int i = 0; i < 48; ++i) EXPECT_TRUE(Uguale(s->Blocco11[4 + i], {c.cella, 16 + i, 0}));
        EXPECT_EQ(s->Modo, c.modo);
    }
}

TEST_F(LambdaLogic, ProbeChoiceWithoutARecordIsRefused) {
    auto t = TabellaSonde();
    // Position 3 is still occupied afterwards, by the record with code 4. The refusal therefore
    // shows that the record is looked up by its code and not by its place in the table.
    t.erase(t.begin() + 3);
    EXPECT_FALSE(ModificheSceltaSonda(3, t));
    EXPECT_FALSE(ModificheSceltaSonda(-1, t));
    EXPECT_FALSE(ModificheSceltaSonda(0, {}));
}

// The delay list shows the item whose choice writes the stored milliseconds, and none for a delay that
// no item writes (3000 ms among items of 2 and 5 s).
TEST_F(LambdaLogic, DelayItemFromStoredMilliseconds) {
    // The unreadable item keeps its place, so "5" is still index 4. It must not count as zero
    // either, or a stored delay of 0 would select it.
    const QStringList voci = {"0.5", "1", "2", "x", "5"};
    const std::pair<int32_t, int> casi[] = {{500, 0}, {1000, 1}, {2000, 2}, {5000, 4}, {700, -1},
                                            {0, -1},  {3000, -1}, {2500, -1}, {9000, -1}};
    for (auto [ms, atteso] : casi) EXPECT_EQ(IndiceRitardo(voci, ms), atteso) << ms;
    EXPECT_EQ(IndiceRitardo({}, 0), -1);
}

// Zero-filled blocks just long enough for the highest elements used here: 2, 38 and 70. A test
// sets the few elements it cares about and the rest read as 0.
struct Blocchi {
    std::vector<int32_t> b2 = std::vector<int32_t>(7, 0), b3 = std::vector<int32_t>(43, 0),
                         b11 = std::vector<int32_t>(71, 0);
};

TEST_F(LambdaLogic, ViewEnablesByProbeAndEmulation) {
    struct Caso {
        int32_t tipo;
        bool emulazione;
        int sel;
        bool ante, post, sonde, ritardo, barra;
        ModoCelle modo;
    };
    // Turning emulation off disables the level groups and the delay but leaves the probe lists
    // enabled. Probe 5 loses only the levels before, and probe 0 disables everything in these
    // columns. An unknown code selects no item and hides the bar, yet keeps the remaining controls
    // enabled.
    const Caso casi[] = {
        {1, true, 1, true, true, true, true, true, CelleTensione},
        {1, false, 1, false, false, true, false, true, CelleTensione},
        {5, true, 5, false, true, true, true, true, CelleOffset},
        {0, true, 0, false, false, false, false, false, CelleOffset},
        {42, true, -1, true, true, true, true, false, CelleTensione},   // a code no record has
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tipo);
        Blocchi b;
        b.b3[38] = c.tipo;
        // Bit 0x01 is set in both cases, so the view has to test bit 0x10 alone; taking any
        // nonzero element as on would fail the second case.
        b.b2[2] = c.emulazione ? 0x11 : 0x01;
        const Vista v = CalcolaVista(b.b2, b.b3, b.b11, TabellaSonde(), {"1"});
        EXPECT_EQ(v.SondaSel, c.sel);
        EXPECT_EQ(v.AnteAbilitato, c.ante);
        EXPECT_EQ(v.PostAbilitato, c.post);
        EXPECT_EQ(v.SondeAbilitate, c.sonde);
        EXPECT_EQ(v.RitardoAbilitato, c.ritardo);
        EXPECT_EQ(v.BarraLambdaVisibile, c.barra);
        EXPECT_EQ(v.Modo, c.modo);
        EXPECT_EQ(v.AbilEmula.value_or(-1), c.emulazione ? 1 : 0);
    }
}

TEST_F(LambdaLogic, ViewShowsTheBlockValues) {
    Blocchi b;
    b.b3[38] = 2;
    b.b11[0] = 800;
    b.b11[11] = 6000;
    b.b11[12] = 300;
    // Cells are stored column by column from element 16: row 3, column 11 is 16 + 11 * 4 + 3 = 63,
    // the last cell of the map.
    b.b11[ElementoCella(3, 11)] = 24;
    b.b11[65] = 40;
    b.b11[66] = 9;
    b.b11[69] = 3;
    b.b11[70] = 0;
    Vista v = CalcolaVista(b.b2, b.b3, b.b11, TabellaSonde(), {});
    EXPECT_EQ(*v.Rpm[0], "800");
    EXPECT_EQ(*v.Rpm[11], "6000");
    EXPECT_EQ(*v.Bar[0], "300");
    EXPECT_EQ(*v.Mappa[3][11], "0.47");
    EXPECT_EQ(*v.Mappa[0][0], "0");
    EXPECT_EQ(*v.Livelli[0], "0.78");
    EXPECT_EQ(*v.Livelli[1], "0.17");
    // The stored kind 3 matches no item of the list, so nothing is selected. It still counts as
    // nonzero, which is why the emulation list is enabled further down.
    EXPECT_EQ(*v.Sonda1, -1);
    EXPECT_EQ(*v.Sonda2, 0);
    EXPECT_EQ(*v.Ritardo, -1);   // empty list
    EXPECT_TRUE(v.AbilEmulaAbilitato);
    b.b3[38] = 0;
    // With probe 0 the same cell is read as an offset around 127: 120 - 127 = -7. The block holds
    // no mark of the mode, so the view has to take it from the probe code.
    b.b11[ElementoCella(3, 11)] = 120;
    v = CalcolaVista(b.b2, b.b3, b.b11, TabellaSonde(), {});
    EXPECT_EQ(*v.Mappa[3][11], "-7");
}

// One nonzero kind is enough, in either position.
TEST_F(LambdaLogic, EmulationListEnabledUnlessBothKindsAtFirstItem) {
    const std::tuple<int32_t, int32_t, bool> casi[] = {{0, 0, false}, {1, 0, true}, {0, 2, true}, {3, 0, true}};
    for (auto [s1, s2, atteso] : casi) {
        Blocchi b;
        b.b11[69] = s1;
        b.b11[70] = s2;
        EXPECT_EQ(CalcolaVista(b.b2, b.b3, b.b11, TabellaSonde(), {}).AbilEmulaAbilitato, atteso) << s1 << s2;
    }
}

TEST_F(LambdaLogic, ShortBlockLeavesItsStepsOut) {
    Blocchi b;
    // Elements 0 to 19 remain: the twelve speeds, the four pressures and the first map column.
    // Later fields must come back empty rather than as zero, so that a missing element is not
    // mistaken for a stored 0.
    b.b11.resize(20);
    b.b3[38] = 1;
    const Vista v = CalcolaVista(b.b2, b.b3, b.b11, TabellaSonde(), {"1"});
    EXPECT_TRUE(v.Rpm[0]);
    EXPECT_TRUE(v.Mappa[3][0]);    // element 19
    EXPECT_FALSE(v.Mappa[0][1]);   // element 20
    EXPECT_FALSE(v.Livelli[0]);
    EXPECT_FALSE(v.Sonda1);
    EXPECT_FALSE(v.Ritardo);
    // The selected probe comes from the other block, which is whole, so the short one does not
    // affect it.
    EXPECT_EQ(v.SondaSel, 1);
    const Vista vuota = CalcolaVista({}, {}, {}, TabellaSonde(), {});
    EXPECT_EQ(vuota.SondaSel, -1);
    EXPECT_FALSE(vuota.AbilEmula);
}

TEST_F(LambdaLogic, StepKeys) {
    // Codes 119 and 120 step only when the flag for an axis is set; the other stepping codes work
    // with it on or off.
    const std::tuple<int, bool, Tasto> casi[] = {
        {187, true, Tasto::Su}, {107, false, Tasto::Su}, {120, true, Tasto::Su}, {120, false, Tasto::Nessuno},
        {189, false, Tasto::Giu}, {109, true, Tasto::Giu}, {119, true, Tasto::Giu}, {119, false, Tasto::Nessuno},
        {13, true, Tasto::Nessuno}};
    for (auto [k, asse, atteso] : casi) EXPECT_EQ(DirezioneTasto(k, asse), atteso) << k << asse;
    // The shift state must equal 1. Testing its lowest bit would accept 3 as well.
    EXPECT_TRUE(PassoGrande(1));
    EXPECT_FALSE(PassoGrande(3));
    EXPECT_FALSE(PassoGrande(0));
}

TEST_F(LambdaLogic, AxisStepStaysBetweenNeighbours) {
    struct Caso {
        int32_t v;
        Tasto t;
        bool grande;
        LimitiAsse a;
        int32_t inf, sup, atteso;
    };
    // A small step is 100 on the speed axis and 10 on the pressure axis. The result is then held
    // between the neighbours, so 5950 + 100 = 6050 stops at 6000. A step may land exactly on a
    // neighbour, leaving two equal breakpoints.
    const Caso casi[] = {
        {1500, Tasto::Su, false, AsseRpm, 1000, 2000, 1600},
        {1500, Tasto::Su, true, AsseRpm, 1000, 2000, 2000},
        {5950, Tasto::Su, false, AsseRpm, 5000, 6000, 6000},
        {5950, Tasto::Su, false, AsseBar, 4000, 5000, 5000},
        {50, Tasto::Giu, true, AsseBar, 0, 300, 0},
        {300, Tasto::Giu, false, AsseBar, 200, 400, 290},
        {300, Tasto::Su, false, AsseBar, 400, 200, 400},   // neighbours out of order: the lower bound wins
    };
    for (const Caso& c : casi) EXPECT_EQ(PassoAsse(c.v, c.t, c.grande, c.a, c.inf, c.sup), c.atteso) << c.v;
}

TEST_F(LambdaLogic, MapCellStep) {
    struct Caso {
        QString testo;
        Tasto t;
        bool grande;
        ModoCelle modo;
        int sonda;
        QString atteso;
    };
    // Voltage steps are made in counts, 1 or 5 at a time: 0.45 V is 23 counts, one up is 24 or
    // 0.47, five up is 28 or 0.54. The probe sets the range, 0.8 to 1.6 V for probe 4 and up to 1
    // V for probe 1. Offsets stop at 127 either way, and text that is not a number comes back
    // unchanged.
    const Caso casi[] = {
        {"0.45", Tasto::Su, false, CelleTensione, 6, "0.47"},
        {"0.45", Tasto::Su, true, CelleTensione, 6, "0.54"},
        {"0.47", Tasto::Su, false, CelleTensione, 6, "0.49"},
        {"0.47", Tasto::Giu, false, CelleTensione, 6, "0.45"},
        {"0.99", Tasto::Su, true, CelleTensione, 1, "1"},
        {"0", Tasto::Giu, false, CelleTensione, 1, "0"},
        {"1.6", Tasto::Su, false, CelleTensione, 4, "1.6"},
        {"0.8", Tasto::Giu, true, CelleTensione, 4, "0.8"},
        {"4.99", Tasto::Su, false, CelleTensione, 6, "4.99"},
        {"120", Tasto::Su, true, CelleOffset, 5, "127"},
        {"-120", Tasto::Giu, true, CelleOffset, 0, "-127"},
        {"3", Tasto::Giu, false, CelleOffset, 0, "2"},
        {"x", Tasto::Su, false, CelleOffset, 0, "x"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(PassoCella(c.testo, c.t, c.grande, c.modo, c.sonda), c.atteso) << c.testo.toStdString();
}

TEST_F(LambdaLogic, DialogOperationOnCell) {
    struct Caso {
        QString testo;
        double v;
        int op;
        ModoCelle modo;
        int sonda;
        QString atteso;
    };
    // The operand is added, applied as a percentage or taken as the new value, and the result is
    // then held in the same range as a key step: 100 + 50 and 100 plus 50 % both give 150, shown
    // as 127. A cancelled dialog returns the text untouched.
    const Caso casi[] = {
        {"100", 50, OpLineare, CelleOffset, 5, "127"},
        {"100", 50, OpPercentuale, CelleOffset, 5, "127"},
        {"-50", -100, OpLineare, CelleOffset, 0, "-127"},
        {"10", 5, OpAssoluta, CelleOffset, 0, "5"},
        {"1.2", 0.45, OpAssoluta, CelleTensione, 6, "0.45"},
        {"0.2", -50, OpPercentuale, CelleTensione, 1, "0.09"},   // 100 mV -> 5 counts -> 98 mV
        {"0.5", -1, OpLineare, CelleTensione, 1, "0"},
        {"0.5", 2, OpAssoluta, CelleTensione, 4, "1.6"},
        {"1.2", -1, OpLineare, CelleTensione, 4, "0.8"},
        {"1", 9, OpAssoluta, CelleTensione, 6, "4.99"},
        {"0.47", 0, OpAnnullata, CelleTensione, 6, "0.47"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(OperazioneCella(c.testo, c.v, c.op, c.modo, c.sonda), c.atteso) << c.testo.toStdString() << " " << c.op;
}

TEST_F(LambdaLogic, MapAndAxisQueues) {
    std::array<std::array<QString, NumColonne>, NumRighe> celle;
    for (auto& riga : celle) riga.fill(QStringLiteral("0.45"));
    // One unreadable cell in the middle shows whether the entries after it keep their positions.
    celle[1][2] = QStringLiteral("?");
    ListaModifiche m = CodaMappa(celle, CelleTensione);
    ASSERT_EQ(m.size(), 48u);
    for (int c = 0; c < NumColonne; ++c)
        for (int r = 0; r < NumRighe; ++r) {
            // The queue runs down each column before moving to the next, and an unreadable cell
            // still takes a slot, so the entry for a cell is found at c * 4 + r whatever the other
            // cells contain.
            const Modifica& e = m[c * 4 + r];
            if (r == 1 && c == 2) {
                EXPECT_LT(e.Indice, 0);   // a cell that is not a number changes nothing
            } else {
                EXPECT_TRUE(Uguale(e, {23, 16 + c * 4 + r, 0}));
            }
        }
    for (auto& riga : celle) riga.fill(QStringLiteral("-7"));
    m = CodaMappa(celle, CelleOffset);
    // The last entry is row 3, column 11, element 63. An offset is stored by adding 127: -7 + 127
    // = 120.
    EXPECT_TRUE(Uguale(m[47], {120, 63, 0}));
    const ListaModifiche a = CodaAsse({"100", "200", "300", "400"}, ElAssePressione);
    ASSERT_EQ(a.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Uguale(a[i], {100 * (i + 1), 12 + i, 0}));
}

// Each level typed, checked, held against its partner and counted; and which bound, if any, took the
// place of the value typed (rounding to 10 mV and to counts is no bound).
TEST_F(LambdaLogic, LevelCheckAndConfirm) {
    struct Caso {
        int livello;
        QString testo, partner;
        int sonda;
        QString verificato;
        int32_t conteggi;
        QString finale;
        Limite limite;
    };
    // Checking rounds to 10 mV and applies the probe's range; confirming compares with the
    // partner, converts to counts and writes the text back from them. So 0.456 becomes 0.46, then
    // 460 / 19.6 = 23.5, stored as 23 and shown as 0.45. For a low level of 0.9 against a high one
    // of 0.5, the partner gives 500 / 19.6 = 25.5, so 26 counts or 0.51.
    const Caso casi[] = {
        {AltoAnte, "0.456", "0", 6, "0.46", 23, "0.45", Limite::Nessuno},
        {AltoAnte, "7", "0", 6, "5", 255, "4.99", Limite::Massimo},
        {AltoPost, "2", "0.8", 4, "1.6", 82, "1.6", Limite::Massimo},
        {AltoAnte, "1.2", "0", 1, "1", 51, "1", Limite::Massimo},
        {AltoAnte, "1.0004", "0", 1, "1", 51, "1", Limite::Nessuno},   // 1000 mV once rounded: within
        {BassoAnte, "-1", "0.5", 6, "0", 0, "0", Limite::Minimo},
        {AltoAnte, "0.1", "0.19", 6, "0.1", 10, "0.19", Limite::Partner},   // not below the low level
        {BassoPost, "0.9", "0.5", 6, "0.9", 26, "0.51", Limite::Partner},   // not above the high level
        {AltoPost, "0.9", "0.98", 5, "0.9", 50, "0.98", Limite::Partner},   // offset emulation's default low level
        {BassoPost, "0.98", "0.98", 5, "0.98", 50, "0.98", Limite::Nessuno},   // equal to the partner: taken
        {BassoPost, "9", "0.5", 6, "5", 26, "0.51", Limite::Partner},   // the partner has the last word
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo.toStdString());
        const auto v = VerificaLivello(c.testo, c.sonda);
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, c.verificato);
        // Confirming takes the checked text, not the typed one, so the range has been applied
        // before the partner is compared.
        const ConfermaLivello k = ConfermaLivelloTesto(c.livello, *v, c.partner);
        EXPECT_TRUE(Uguale(k.Voce, {c.conteggi, 65 + c.livello, 0}));
        EXPECT_EQ(k.TestoFinale, c.finale);
        // The partner is asked first because it can override a value the range had already
        // changed: 9 is cut to 5 and then replaced by 0.5, and the bound to report is the partner.
        // The range test needs the text as typed, since the checked text is already inside the
        // range.
        EXPECT_EQ(k.DalPartner ? Limite::Partner : LimiteIntervallo(c.testo, c.sonda), c.limite);
    }
    EXPECT_FALSE(VerificaLivello("", 6));
    EXPECT_FALSE(VerificaLivello("a", 6));
    EXPECT_EQ(MassimoLivello_mV(5), 255000);
}

TEST_F(LambdaLogic, WorkingPointCell) {
    std::vector<std::optional<double>> rpm;
    for (double v : {800, 1500, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000, 6500, 6800}) rpm.push_back(v);
    // The result is the last breakpoint not above the speed: 1500 belongs to column 1 and 1499
    // still to column 0. Speeds outside the axis use the first or last column, so there is a
    // working cell for each of them.
    const std::pair<double, int> casi[] = {{1500, 1}, {1499, 0}, {700, 0}, {7000, 11}, {6800, 11}};
    for (auto [giri, col] : casi) EXPECT_EQ(CellaLavoro(rpm, giri), col) << giri;
    // With equal breakpoints the last one that matches wins: speed 0 on an axis starting 0, 0
    // gives column 1.
    const std::vector<std::optional<double>> zeri = {0.0, 0.0, 100.0, 200.0};
    EXPECT_EQ(CellaLavoro(zeri, 0), 1);
    const std::vector<std::optional<double>> alti = {100.0, 200.0, 300.0, 400.0};
    EXPECT_EQ(CellaLavoro(alti, 0), 0);
    EXPECT_EQ(CellaLavoro(alti, 9999), 3);
}

TEST_F(LambdaLogic, DialogValueCheck) {
    struct Caso {
        QString testo;
        int opzione;
        bool valido, svuota;
        QString messaggio;
    };
    // The option picks the limit: 100 for 0, 50 for 1 and 127 for 2, with the limit itself
    // accepted. Empty text is not valid but is left alone, while text out of range or not a number
    // asks for the box to be cleared.
    const Caso casi[] = {
        {"60", 1, false, true, " 50"},   {"-50", 1, true, false, ""},     {"127", 2, true, false, ""},
        {"-127", 2, true, false, ""},    {"127.5", 2, false, true, " 127"}, {"-101", 0, false, true, " -100"},
        {"", 0, false, false, ""},      {"abc", 2, false, true, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo.toStdString());
        const EsitoValore e = VerificaValoreDialogo(c.testo, c.opzione);
        EXPECT_EQ(e.Valido, c.valido);
        EXPECT_EQ(e.Svuota, c.svuota);
        // An empty expectation means the message is not compared, so the case "abc" does not prove
        // that its message is empty.
        if (!c.messaggio.isEmpty()) {
            EXPECT_TRUE(e.Messaggio.endsWith(c.messaggio));
        }
    }
    // Whole-number limits do not restrict the value to whole numbers; the fraction is passed on as
    // typed.
    EXPECT_EQ(VerificaValoreDialogo("0.5", 2).Valore, 0.5);
}

}  // namespace
