// The configuration page's logic apart from its widgets: searches of the refresh, the edits each choice
// queues, the cylinder-change copy, the grid's steps and block-6 rebuild, the level bars and the lists.
#include "pages/config/ConfigLogic.h"
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>

using namespace config;

namespace {

// A block 3 with 4 coils, 4 cylinders and rpm factor 1. With these the period constant K is 15 000
// 000, on which the thresholds below rest: 1500 rpm gives 15 000 000 / (1500 - 2) = 10013. It has
// 48 elements because the last one the page uses is 47, the filter.
std::vector<int32_t> B3() {
    std::vector<int32_t> b(48, 0);
    b[el::NumBobine] = 4;
    b[el::NumCilindri] = 4;
    b[el::FattoreGiri] = 1;
    return b;
}

// One queued edit in a form that compares: value, element, mask. The mask is 0 where the whole
// element is written; otherwise it names the bits of the element that the edit changes.
struct Voce {
    int32_t valore, indice, maschera;
    bool operator==(const Voce&) const = default;
};
// Keeps the order of the edits, so a comparison with the expected list also fails when the right
// edits are queued in another order.
std::vector<Voce> V(const ListaModifiche& l) {
    std::vector<Voce> v;
    for (const Modifica& m : l) v.push_back({m.Valore, m.Indice, m.Maschera});
    return v;
}

class ConfigLogic : public ::testing::Test {
protected:
    // The separator is global to the program and one test changes it to a comma. Setting it before
    // each test keeps the results independent of the order in which they run.
    void SetUp() override { ModMain::SeparatoreDecimale = QStringLiteral("."); }
};

// ---------------------------------------------------------------- numbers

TEST_F(ConfigLogic, NumbersFollowTheLocaleSeparatorAndRoundHalvesToEven) {
    EXPECT_EQ(NumeroPer("1.5", 1000), 1500);
    // The two halves together tell the rounding apart: half up would give 3 and 4, truncation 2
    // and 3, half to even 2 and 4.
    EXPECT_EQ(NumeroIntero("2.5"), 2);
    EXPECT_EQ(NumeroIntero("3.5"), 4);
    EXPECT_FALSE(NumeroIntero("abc"));
    EXPECT_EQ(TestoNumero(0.8), "0.8");
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    EXPECT_EQ(NumeroPer("1,5", 1000), 1500);
    EXPECT_FALSE(Numero("1.5"));   // the other separator is not a number in this locale
    EXPECT_EQ(TestoNumero(1.5), "1,5");
    EXPECT_EQ(TestoFiltro(25), "2,4 (ms)");
}

// A count is worth 5/1024 V. 128 is exactly 0.625 and 64 exactly 0.3125, so both are halves at
// their last decimal and go to the even digit, 0.62 and 0.312. 1023 is 4.9951: at two decimals it
// becomes 5.00 and loses its trailing zeros, at three it stays 4.995. 2000 shows that counts past
// 1023 are not clamped.
TEST_F(ConfigLogic, VoltTextsRoundToTheirDecimals) {
    struct Caso {
        int32_t count;
        int decimals;
        const char* testo;
    } casi[] = {{128, 2, "0.62"}, {64, 3, "0.312"}, {1023, 2, "5"}, {1023, 3, "4.995"}, {600, 2, "2.93"},
                {2000, 2, "9.77"}, {256, 2, "1.25"}};
    for (const Caso& c : casi) EXPECT_EQ(TestoVolt(c.count, c.decimals), c.testo) << c.count;
    EXPECT_EQ(TestoFiltro(1), "0.1 (ms)");
    EXPECT_EQ(TestoFiltro(10), "1 (ms)");
    EXPECT_EQ(TestoFiltro(5), "0.5 (ms)");
    // A filter count is worth a little less than a tenth of a millisecond: the difference is lost
    // at 10 counts but shows at 40, which read 3.8 and not 4.
    EXPECT_EQ(TestoFiltro(40), "3.8 (ms)");
}

// ---------------------------------------------------------------- refresh

TEST_F(ConfigLogic, RefreshSelectsFromTheBlockTable) {
    ListeConfig l;
    l.NumBobine = {"1", "2", "4", "6", "8"};
    l.SwtchRpm = {"0", "1000", "1500", "2000"};
    l.SwtchTemp = {"off", "20", "30", "40"};
    l.SogliaMaxPw = {"off", "3000", "4000", "5000"};
    l.Bancata = {"0", "1", "5", "10"};
    l.SwtchBar = {"0.8", "1", "1.5"};
    l.SwtchForce = {"1", "2.5", "5"};
    l.TempoSeqInj = {"0", "100", "200"};
    l.SwtchRitardo = {"1", "2", "5"};
    auto b3 = B3();
    b3[el::NumBobine] = 2;
    b3[el::SogliaGiriCommutazione] = 5006;
    // The emergency-start bit works the other way round from its list: set, it selects item 0 of
    // the anti-theft list. The end-of-gas bit is left clear, which selects item 0 of its own list.
    b3[el::OpzioniConfigurazione] = BitAbilTemperatura | BitPartenzaEmergenza | BitTipoCarburante;
    b3[el::TemperaturaCommutazione] = 30;
    b3[el::AbilSogliaMaxPotenza] = 1;
    b3[el::GiriMaxPotenza] = 4000;
    // Element 22 is the first cylinder of the second bank when there are 4 cylinders, and an
    // offset is stored in steps of 128: 640 / 128 = 5, the list's item 2.
    b3[22] = 640;
    // Pressure and times are held in thousandths of what their lists show: 1500 mbar is found as
    // "1.5", 2500 ms as "2.5".
    b3[el::PressioneFineGas] = 1500;
    b3[el::TempoForzaCommutazione] = 2500;
    b3[el::RitardoCommutazioneIniettori] = 200;
    b3[el::FiltroSensori] = 40;
    b3[el::TipoSensorePressione] = 3;
    std::vector<int32_t> b5(7, 0);
    b5[el::NumMaxCilindri] = 6;
    std::vector<int32_t> b6(16, 0);
    // Block 6 alternates temperature and delay: even elements are the grid's temperatures, odd
    // ones its delays in milliseconds.
    b6[0] = -10, b6[1] = 2000, b6[3] = 3500, b6[5] = 2500;
    // The last argument is the first delay the grid showed before the refresh. "9" is in no list,
    // so the delay item found below can only come from block 6.
    const Selezioni s = CalcolaSelezioni(l, 2, b3, b5, b6, "9");
    EXPECT_EQ(s.NumBobine, 1);
    EXPECT_EQ(s.SwtchRpm, 2);         // 2 coils: K 7.5e6 / (1500 - 2) = 5006
    EXPECT_EQ(s.SwtchTemp, 2);
    EXPECT_EQ(s.SogliaMaxPw, 2);
    EXPECT_EQ(s.Bancata, 2);          // 4 cylinders, el. 22 = 640 -> 5
    EXPECT_EQ(s.BancataAbilitata, true);
    EXPECT_EQ(s.SwtchBar, 2);
    EXPECT_EQ(s.SwtchForce, 1);
    EXPECT_EQ(s.TempoSeqInj, 2);
    EXPECT_EQ(s.Dissuasore, 0);
    EXPECT_EQ(s.FineGas, 0);
    EXPECT_EQ(s.TipoAlim, 1);
    EXPECT_EQ(s.TipoSensMap, -1);     // beyond the two sensor types
    EXPECT_EQ(s.Filtro, 40);          // the window leaves the bar when out of range
    EXPECT_EQ(s.TestoFiltro, "3.8 (ms)");
    EXPECT_EQ(s.Cilindri, (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(s.NumCilindri, 3);
    EXPECT_EQ(s.Temperature[0], "-10");
    EXPECT_EQ(s.Ritardi[0], "2");
    EXPECT_EQ(s.Ritardi[1], "4");     // 3500 ms and 2500 ms round to the even 4 and 2
    EXPECT_EQ(s.Ritardi[2], "2");
    EXPECT_EQ(s.SwtchRitardo, 1);     // read from the new first delay, not the old cell
}

// A list shows the item whose choice writes what the unit holds: a value between two items, or one no
// item writes, shows none; a value held through a lossy conversion still finds the item that wrote it.
TEST_F(ConfigLogic, RefreshShowsOnlyAnItemThatWritesWhatTheUnitHolds) {
    // Element types as the unit's block 3 has them: a threshold written as -1 is held as 65535.
    ModBlck::CaricaSetCom(QStringLiteral(ROOT_DIR "/bin/SetCom.ini"));
    ListeConfig l;
    l.NumBobine = {"1", "2", "4", "6", "8"};
    // "-5" stands before "0" so that the case of a unit without a threshold, which expects item 1,
    // also shows that the first item is not taken by mistake.
    l.SwtchRpm = {"-5", "0", "1000", "1500"};
    l.SwtchTemp = {"off", "20", "30"};
    l.SogliaMaxPw = {"off", "3000", "4000"};
    l.SwtchBar = {"0.8", "1", "1.5"};
    l.SwtchForce = {"1", "2.5", "5"};
    l.TempoSeqInj = {"0", "100", "200"};
    l.SwtchRitardo = {"1", "2", "5"};
    // With items 0 to 20 in order, an item's index equals its number of steps, so the expected
    // index can be read straight from the multiple of 128 in the case.
    for (int i = 0; i <= 20; ++i) l.Bancata << QString::number(i);
    struct Caso {
        const char* nome;
        std::function<void(std::vector<int32_t>& b3, std::vector<int32_t>& b6, QString& cella)> prepara;
        std::function<std::optional<int>(const Selezioni&)> lista;
        // -1 and no value differ: -1 means that the refresh looked and found no matching item, so
        // the list shows none; no value means that the step was not done at all, as with the short
        // block 3 at the end of this test.
        std::optional<int> attesa;
    };
    const auto rpm = [](const Selezioni& s) { return s.SwtchRpm; };
    const auto ritardo = [](const Selezioni& s) { return s.SwtchRitardo; };
    const auto bancata = [](const Selezioni& s) { return s.Bancata; };
    // Each case changes only the elements it is about. 10013 is what 1500 rpm writes, 15 000 000 /
    // 1498, whereas 10000 would be 1500 rpm without the 2 rpm taken off and so matches no item.
    // 600 is not a multiple of 128. A first delay of 2500 ms appears in the grid as 2, but
    // choosing "2" would write 2000, so the list shows none.
    const Caso casi[] = {
        {"3 coils: between items", [](auto& b, auto&, auto&) { b[0] = 3; }, [](auto& s) { return s.NumBobine; }, -1},
        {"1500 rpm found through its period count", [](auto& b, auto&, auto&) { b[3] = 10013; }, rpm, 3},
        {"a period count no item writes", [](auto& b, auto&, auto&) { b[3] = 10000; }, rpm, -1},
        {"no threshold: the item that writes none", [](auto& b, auto&, auto&) { b[3] = 65535; }, rpm, 1},
        {"threshold 0: no item writes it", [](auto& b, auto&, auto&) { b[3] = 0; }, rpm, -1},
        {"temperature between items", [](auto& b, auto&, auto&) { b[33] = BitAbilTemperatura, b[2] = 25; },
         [](auto& s) { return s.SwtchTemp; }, -1},
        {"temperature above every item", [](auto& b, auto&, auto&) { b[33] = BitAbilTemperatura, b[2] = 99; },
         [](auto& s) { return s.SwtchTemp; }, -1},
        {"temperature off whatever el. 2 holds", [](auto& b, auto&, auto&) { b[33] = 0, b[2] = 99; },
         [](auto& s) { return s.SwtchTemp; }, 0},
        {"maximum power between items", [](auto& b, auto&, auto&) { b[43] = 1, b[44] = 3500; },
         [](auto& s) { return s.SogliaMaxPw; }, -1},
        {"maximum power off whatever el. 44 holds", [](auto& b, auto&, auto&) { b[43] = 0, b[44] = 9999; },
         [](auto& s) { return s.SogliaMaxPw; }, 0},
        {"maximum power flag 2", [](auto& b, auto&, auto&) { b[43] = 2; }, [](auto& s) { return s.SogliaMaxPw; }, -1},
        {"end-of-gas pressure between items", [](auto& b, auto&, auto&) { b[39] = 1200; },
         [](auto& s) { return s.SwtchBar; }, -1},
        {"forced changeover between items", [](auto& b, auto&, auto&) { b[37] = 2000; },
         [](auto& s) { return s.SwtchForce; }, -1},
        {"delay between injectors between items", [](auto& b, auto&, auto&) { b[41] = 101; },
         [](auto& s) { return s.TempoSeqInj; }, -1},
        {"second bank between steps", [](auto& b, auto&, auto&) { b[22] = 600; }, bancata, -1},
        {"second bank 20 steps: the last item writes zeros", [](auto& b, auto&, auto&) { b[22] = 20 * 128; }, bancata, -1},
        {"second bank 19 steps", [](auto& b, auto&, auto&) { b[22] = 19 * 128; }, bancata, 19},
        {"3 cylinders: no second bank", [](auto& b, auto&, auto&) { b[1] = 3, b[22] = 640; }, bancata, 0},
        {"no cylinders", [](auto& b, auto&, auto&) { b[1] = 0; }, [](auto& s) { return s.NumCilindri; }, -1},
        {"first delay between items (the grid shows 2)", [](auto&, auto& b6, auto&) { b6[1] = 2500; }, ritardo, -1},
        {"first delay from block 6, not the old cell", [](auto&, auto& b6, auto& c) { b6[1] = 5000, c = "1"; }, ritardo, 2},
        {"no block 6: the grid's first delay", [](auto&, auto& b6, auto& c) { b6.clear(), c = "2"; }, ritardo, 1},
        {"no block 6, a cell that is not a number", [](auto&, auto& b6, auto& c) { b6.clear(), c = "?"; }, ritardo, -1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Fresh blocks for every case, so that nothing a case prepares reaches the next one.
        auto b3 = B3();
        std::vector<int32_t> b6(16, 0);
        QString cella;
        c.prepara(b3, b6, cella);
        EXPECT_EQ(c.lista(CalcolaSelezioni(l, 0, b3, {}, b6, cella)), c.attesa);
    }
    // A short block 3 leaves the steps it cannot do undone and completes the others.
    const Selezioni corto = CalcolaSelezioni(l, 0, {4, 4}, {}, {}, "");
    // A block of two elements holds only the coils and the cylinders. The temperature and rpm
    // steps need elements beyond its end and must yield no value, not read past it or report -1.
    EXPECT_FALSE(corto.SwtchTemp);
    EXPECT_FALSE(corto.SwtchRpm);
    EXPECT_EQ(corto.NumCilindri, 3);
    EXPECT_EQ(corto.Cilindri.size(), 8);   // 8 cylinders before the first contact
}

// ---------------------------------------------------------------- edits

TEST_F(ConfigLogic, ChoiceEditsOfBlock3) {
    auto b3 = B3();
    // A stored temperature other than any item's, so that the "off" case can show that element 2
    // is written back with 35 and not with a value from the list.
    b3[el::TemperaturaCommutazione] = 35;
    // The rpm cases write two elements. Element 3 holds the period with 2 rpm taken off, 15 000
    // 000 / 1498 = 10013; element 35 the period of the rpm itself, 15 000 000 / 1500 = 10000. At
    // 100 rpm these would be 153061 and 150000, more than 16 bits hold, and both become -1. With 2
    // coils K halves to 7 500 000, hence 5006; above 8 coils the threshold written is 0.
    struct Caso {
        const char* nome;
        std::optional<ListaModifiche> l;
        std::vector<Voce> attese;
    } casi[] = {
        {"anti-theft start item 0 (off) sets the emergency-start bit", EditDissuasore(0), {{1, 33, 0x10}}},
        {"end of gas item 0 clears the bit", EditFineGas(0), {{0, 33, 0x80}}},
        {"end of gas item 1 sets the bit", EditFineGas(1), {{1, 33, 0x80}}},
        {"direction", EditAccDec(1), {{1, 33, 0x02}}},
        {"pressure sensor", EditTipoSensMap(2), {{2, 46, 0}}},
        {"overlap", EditIntero("120", 5), {{120, 5, 0}}},
        {"end-of-gas pressure bar to mbar", EditMilli("1.5", 39), {{1500, 39, 0}}},
        {"forced changeover s to ms", EditMilli("2.5", 37), {{2500, 37, 0}}},
        {"temperature off keeps the stored value", EditTemperatura(0, "off", b3), {{0, 33, 4}, {35, 2, 0}}},
        {"temperature value", EditTemperatura(2, "40", b3), {{4, 33, 4}, {40, 2, 0}}},
        {"max power off takes the last item", EditSogliaMaxPw(0, {"off", "3000", "4000", "5000"}), {{5000, 44, 0}, {0, 43, 0}}},
        {"max power value", EditSogliaMaxPw(1, {"off", "3000", "4000", "5000"}), {{3000, 44, 0}, {1, 43, 0}}},
        {"changeover 1500 rpm", EditGiri("1500", b3), {{10013, 3, 0}, {10000, 35, 0}}},
        {"changeover 100 rpm overflows", EditGiri("100", b3), {{-1, 3, 0}, {-1, 35, 0}}},
        {"coils 2 at 1500 rpm", EditBobine("2", QString("1500"), b3), {{2, 0, 0}, {5006, 3, 0}}},
        {"coils above 8", EditBobine("10", QString("1500"), b3), {{10, 0, 0}, {0, 3, 0}}},
        {"filter", EditFiltro(7), {{7, 47, 0}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // An edit that cannot be worked out has no value, so this must hold before the list is
        // dereferenced.
        ASSERT_TRUE(c.l);
        EXPECT_EQ(V(*c.l), c.attese);
    }
    // The rpm factor divides the period in element 35: with factor 2, 10000 becomes 5000.
    auto b3f2 = b3;
    b3f2[el::FattoreGiri] = 2;
    EXPECT_EQ(V(*EditGiri("1500", b3f2))[1], (Voce{5000, 35, 0}));
    // Text that is not a number, or a list with nothing chosen, queues no edit at all instead of
    // one with a zero in it.
    EXPECT_FALSE(EditMilli("n/a", 39));
    EXPECT_FALSE(EditSogliaMaxPw(-1, {"off"}));
}

// Without a chosen rpm the stored threshold is first turned back into rpm with the old coil count,
// 15 000 000 / 10013 - 2 = 1496, then into a period with the new one. The 2 rpm are not taken off
// again: 7 500 000 / 1496 = 5013.
TEST_F(ConfigLogic, CoilsWithoutAnRpmChoiceKeepTheStoredRpm) {
    auto b3 = B3();
    b3[el::SogliaGiriCommutazione] = 10013;   // 1496 rpm with 4 coils
    const auto l = EditBobine("2", std::nullopt, b3);
    ASSERT_TRUE(l);
    EXPECT_EQ(V(*l)[1], (Voce{7500000 / 1496, 3, 0}));
}

// Cylinder n has its offset in element 25 - n. The second bank is the upper half of the cylinders:
// with 6 these are 4, 5 and 6, so elements 21, 20 and 19 get 5 * 128 = 640. With 2 or 5 cylinders
// there is no second bank, and item 20 writes zeros whatever its text says.
TEST_F(ConfigLogic, SecondBankOffsetsGoToTheUpperHalf) {
    auto b3 = B3();
    struct Caso {
        int32_t cilindri;
        int indice;
        const char* voce;
        std::vector<int> elementiConValore;
    } casi[] = {{4, 2, "5", {22, 21}}, {6, 2, "5", {21, 20, 19}}, {8, 2, "5", {20, 19, 18, 17}},
                {2, 2, "5", {}},       {5, 2, "5", {}},          {4, 20, "5", {}}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.cilindri * 100 + c.indice);
        b3[el::NumCilindri] = c.cilindri;
        const auto l = EditBancata(c.indice, c.voce, b3);
        ASSERT_TRUE(l);
        ASSERT_EQ(l->size(), 8u);
        // All eight elements are written each time, from 24 down to 17, so that offsets left from
        // an earlier choice or cylinder count are cleared.
        for (int i = 0; i < 8; ++i) {
            const Modifica& m = (*l)[static_cast<size_t>(i)];
            EXPECT_EQ(m.Indice, 24 - i);
            const bool su = std::find(c.elementiConValore.begin(), c.elementiConValore.end(), m.Indice) !=
                            c.elementiConValore.end();
            EXPECT_EQ(m.Valore, su ? 640 : 0) << m.Indice;
        }
    }
}

TEST_F(ConfigLogic, CylinderChangePreparesTheCopy) {
    Blocco b;
    b.Val = B3();
    b.Val[el::SogliaGiriCommutazione] = 10013;
    // A mark in both groups of per-cylinder values, elements 9 to 16 and 17 to 24, to see below
    // which of them the change keeps and which it clears.
    for (int i = 9; i <= 24; ++i) b.Val[i] = 7;
    const Blocco c = PreparaCilindri(b, 6);
    EXPECT_EQ(c.Val[1], 6);
    // K goes from 15 000 000 to 10 000 000 as the cylinders go from 4 to 6. The stored 10013 reads
    // as 1496 rpm, and 10 000 000 / 1496 = 6684.
    EXPECT_EQ(c.Val[3], 6684);   // no rpm chosen: G = 1496, K' = 10 000 000
    // With the rpm chosen in the list, its threshold for the new count, so that the list still shows it.
    const Blocco g = PreparaCilindri(b, 6, QStringLiteral("1500"));
    EXPECT_EQ(g.Val[3], 6675);   // as choosing 1500 rpm with 6 cylinders writes it
    ListeConfig l;
    l.SwtchRpm = {"1000", "1500", "2000"};
    // The refresh shows an item only if choosing it would write the stored value. 6675 is 10 000
    // 000 / 1498, what "1500" writes with 6 cylinders; 6684 comes from the rpm read back and
    // matches no item.
    EXPECT_EQ(CalcolaSelezioni(l, 0, g.Val, {}, {}, "").SwtchRpm, 1);
    EXPECT_EQ(CalcolaSelezioni(l, 0, c.Val, {}, {}, "").SwtchRpm, -1);
    // In elements 16 down to 9 the six cylinders still there keep their value and the two beyond
    // them, elements 10 and 9, become 0. The second bank's offsets in 24 down to 17 are all
    // cleared, since the upper half now begins at another cylinder.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c.Val[16 - i], i >= 6 ? 0 : 7) << i;
        EXPECT_EQ(c.Val[24 - i], 0) << i;
    }
    // Both values stand for no threshold and have no rpm to carry over, so the copy gets -1
    // instead of a converted period.
    for (int32_t soglia : {0, 65535}) {
        b.Val[el::SogliaGiriCommutazione] = soglia;
        EXPECT_EQ(PreparaCilindri(b, 6).Val[3], -1) << soglia;
    }
    // The caller gets a changed copy, so the original block still holds what it held before the
    // choice.
    EXPECT_EQ(b.Val[1], 4);   // the table's block is not touched
}

// ---------------------------------------------------------------- level panel

TEST_F(ConfigLogic, LevelBarsStayBetweenTheirNeighbours) {
    // A moved bar stops at the neighbour it would cross. Direction 1 means positions that rise
    // from bar 0 to bar 3, direction 0 positions that fall. The element follows the threshold and
    // not the bar: bar 1 writes element 29 when rising but 30 when falling, and bar 2 the reverse.
    struct Caso {
        std::array<int32_t, 4> pos;
        int indice;
        int32_t direzione;
        int32_t attesa;
        int elemento;
    } casi[] = {
        {{200, 700, 600, 800}, 1, 1, 600, 29},   // clamped to bar 2
        {{200, 400, 100, 800}, 2, 1, 400, 30},   // clamped to bar 1
        {{800, 900, 400, 200}, 1, 0, 800, 30},   // falling order: clamped to bar 0
        {{800, 500, 400, 200}, 1, 0, 500, 30},
        {{800, 600, 100, 200}, 2, 0, 200, 29},
    };
    for (const Caso& c : casi) {
        const Barra b = ClampBarra(c.pos, c.indice, c.direzione);
        EXPECT_EQ(b.Posizione, c.attesa) << c.indice;
        EXPECT_EQ(b.Elemento, c.elemento) << c.indice;
    }
    // The same mirroring seen from the threshold: the first one is on bar 0 in rising order and on
    // bar 3 in falling order.
    EXPECT_EQ(BarraSoglia(0, 1), 0);
    EXPECT_EQ(BarraSoglia(0, 0), 3);
}

// The name "Reserve" is replaced by the translated word passed in, while other names are shown as
// they are; the fuel picks the text in brackets, 1 for CNG and 0 for LPG. Choosing a sensor writes
// elements 25 to 32, the last six being its thresholds. Going back to the default thresholds
// writes only those six, from 27 on, and leaves 25 and 26 alone.
TEST_F(ConfigLogic, SensorItemsAndEdits) {
    SensoreLivello s{"Reserve", {1, 2, 3, 4, 5, 6}, 9, 1, 1};
    EXPECT_EQ(VoceSensore(s, "Riserva", "LPG", "CNG"), "Riserva (CNG)");
    s.Nome = "Tube";
    s.Carburante = 0;
    EXPECT_EQ(VoceSensore(s, "Riserva", "LPG", "CNG"), "Tube (LPG)");
    EXPECT_EQ(V(EditSensore(s)), (std::vector<Voce>{{9, 25, 0}, {1, 26, 0}, {1, 27, 0}, {2, 28, 0}, {3, 29, 0},
                                                     {4, 30, 0}, {5, 31, 0}, {6, 32, 0}}));
    EXPECT_EQ(V(EditSoglieDefault(s)).front(), (Voce{1, 27, 0}));
    EXPECT_EQ(EditSoglieDefault(s).size(), 6u);
}

// ---------------------------------------------------------------- delay grid

TEST_F(ConfigLogic, GridStepsAndClamps) {
    // Keys 120, 187 and 107 raise the value, 109, 189 and 119 lower it, and 16 and 65 leave it
    // alone. A shift of exactly 1 takes a larger step, held within the limits: 178 stops at 180
    // and -15 at -20. With shift 3 the step is one again, 178 to 179.
    struct Caso {
        int32_t v;
        int key, shift, lo, hi;
        int32_t atteso;
    } casi[] = {
        {178, 120, 1, 0, 180, 180}, {178, 120, 3, 0, 180, 179}, {-15, 109, 1, -20, 120, -20},
        {0, 187, 0, 0, 180, 1},     {5, 189, 0, 0, 180, 4},     {5, 119, 0, 0, 180, 4},
        {5, 107, 0, 0, 180, 6},     {5, 16, 1, 0, 180, 5},      {5, 65, 0, 0, 180, 5},
    };
    for (const Caso& c : casi) EXPECT_EQ(Passo(c.v, c.key, c.shift, c.lo, c.hi), c.atteso) << c.key << "/" << c.shift;
}

// The grid's seconds go back as milliseconds. The unit's 2500 ms was shown as 2, so rebuilding the
// block writes 2000 even if the user changed another cell. Temperature k goes to element 2k and
// its delay to 2k + 1, hence 60 and 2000 in the last pair.
TEST_F(ConfigLogic, Block6IsRebuiltFromTheGrid) {
    Blocco b6;
    b6.Val.assign(16, 0);
    b6.Val[1] = 2500;
    std::array<QString, 8> t, d;
    for (int k = 0; k < 8; ++k) t[k] = QString::number(-10 + 10 * k), d[k] = "2";
    const auto r = Blocco6DaGriglia(b6, t, d);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Val[0], -10);
    EXPECT_EQ(r->Val[1], 2000);   // the rounded delay is written back rounded
    EXPECT_EQ(r->Val[14], 60);
    EXPECT_EQ(r->Val[15], 2000);
    // One unreadable cell refuses the whole block, not just its own element, so no half-converted
    // grid can be written.
    d[3] = "abc";
    EXPECT_FALSE(Blocco6DaGriglia(b6, t, d));   // never write a garbage delay
}

// ---------------------------------------------------------------- lists

TEST_F(ConfigLogic, ScaleFileFillsTheLists) {
    int errori = 0;
    ListeConfig l;
    // Lists filled beforehand show which sections touched them: a section that is not recognised,
    // or has no line of values after it, must leave the old items in place.
    l.Bancata = {"keep"};
    l.SwtchRpm = {"old"};
    const QStringList righe{"[Max power rpm]", "3000|4000|5000", "[Pressione di fine gas mbar]", "800|1000|1500",
                            "[Rpm di commutazione] ", "1|2", "[Tempo di fine gas ms]", "1000|x|3000",
                            "[Num Bobine]", "1|2|4", "[Num Bobine]", "1|2", "[Seconda Bancata]"};
    RiempiListe(righe, l, "Off", [&] { ++errori; });
    // The text for "off" is put in front as item 0, the item that the maximum-power edits treat as
    // off. Pressures in mbar and times in ms are turned into bar and seconds as the lists show
    // them.
    EXPECT_EQ(l.SogliaMaxPw, (QStringList{"Off", "3000", "4000", "5000"}));
    EXPECT_EQ(l.SwtchBar, (QStringList{"0.8", "1", "1.5"}));
    EXPECT_EQ(l.SwtchRpm, QStringList{"old"});        // trailing blank does not match
    EXPECT_EQ(l.SwtchDelayPress, QStringList{"1"});   // stops at the unreadable piece
    // Being filled at all also shows that the unreadable piece ended only its own list: this
    // section comes after it.
    EXPECT_EQ(l.NumBobine, (QStringList{"1", "2"}));  // the last section wins
    EXPECT_EQ(l.Bancata, QStringList{"keep"});        // section on the last line
    EXPECT_EQ(errori, 2);
}

// ---------------------------------------------------------------- layout

TEST_F(ConfigLogic, LayoutRowsAndPanels) {
    MisureLayout m;
    m.W = 11325;
    m.H = 6300;   // changeover frame 6000 high
    const auto r = CalcolaLayout(m);
    // With rows 315 high the gap is (6000 - 9 * 315 - 315) / 10 = 285. The first row is at 195 +
    // 285 = 480, and each next one 315 + 285 = 600 further down.
    const double tops[] = {480, 1080, 1680};
    EXPECT_EQ(r.at("LblNumCil")[1], tops[0]);
    EXPECT_EQ(r.at("CmbSwtchRpm")[1], tops[1]);
    EXPECT_EQ(r.at("LblDirSwtich")[1], tops[2]);
    // These panels share one rectangle because they take each other's place in the window; a
    // change to one's geometry must be made to the others too.
    EXPECT_EQ(r.at("CmbDissuasore"), r.at("CmbSogliaMaxPw"));
    EXPECT_EQ(r.at("FrmLivello"), r.at("FrmFineGas"));
    EXPECT_EQ(r.at("FrmHiddenConfig"), r.at("FrmLivello"));
    // Both columns end 150 twips above the bottom.
    const auto& p = r.at("FrmLivello");
    // A rectangle is left, top, width, height. The tolerance of 1 leaves room for rounding in the
    // height of this column.
    EXPECT_NEAR(p[1] + p[3], 6300 - 150, 1);
    const auto& c = r.at("FrmCommutazione");
    EXPECT_EQ(c[1] + c[3], 6300 - 150);
    // Every control lies inside its frame.
    for (const auto& [nome, rr] : r) {
        EXPECT_GE(rr[2], 0) << nome.toStdString();
        EXPECT_GE(rr[3], 0) << nome.toStdString();
    }
    // Positions count from the frame's own left edge, so a control's right edge is compared with
    // the frame's width alone.
    EXPECT_LE(r.at("SldSens")[0] + r.at("SldSens")[2], c[2]);
    EXPECT_LE(r.at("CmdLivelloPannello")[0] + r.at("CmdLivelloPannello")[2], c[2]);
    // A row gap of a half rounds to even.
    m.H = 300 + 9 * 315 + 315 + 1485;   // (Hc - 9hc - 315) / 10 = 148.5
    // The gap of 148.5 goes to 148, the even neighbour; rounding half up would put the first row
    // one twip lower, at 344.
    EXPECT_EQ(CalcolaLayout(m).at("LblNumCil")[1], 195 + 148);
}

}  // namespace
