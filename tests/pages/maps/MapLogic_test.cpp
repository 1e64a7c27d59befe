// The map editor's rules: conversions, cell/band/rectangle operations, boundary moves, colours,
// click selection, axis captions, undo swaps, the working-point cursor and the dialog's number check.
#include "pages/maps/MapLogic.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>

using namespace mappe;

namespace {

// Each test starts from a grid of zeros and the marks X1 = 8, X2 = 21, Y1 = 10, Y2 = 15, Y3 = 20.
// The Y marks are the last rows of their bands, so the bands are rows 1..10, 11..15, 16..20 and
// 21..23.
class Mappe : public ::testing::Test {
protected:
    void SetUp() override {
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        p = {8, 21, 10, 15, 20};
        Riempi(t, 0);
    }
    // Row 0 and column 0 are skipped because they hold the axis captions, not map values.
    static void Riempi(Testi& t, int v) {
        for (int r = 1; r < RigheGriglia; ++r)
            for (int c = 1; c < ColonneGriglia; ++c) t[r][c] = QString::number(v);
    }
    static void RigaUguale(Testi& t, int r, int v) {
        for (int c = 1; c < ColonneGriglia; ++c) t[r][c] = QString::number(v);
    }
    Testi t;
    ParametriMappaT p{};
};

// Texts are limited to -128..127 and then rounded down, not towards zero: -0.5 becomes -1 (0xFF),
// while 3.9 becomes 3. Empty text gives no value rather than 0.
TEST_F(Mappe, ByteAndTextConversions) {
    EXPECT_EQ(ConSegno(0x80), -128);
    EXPECT_EQ(ConSegno(0xFF), -1);
    EXPECT_EQ(ConSegno(127), 127);
    struct Caso {
        const char* testo;
        int atteso;   // -1000: not a number
    } casi[] = {{"-130", 0x80}, {"200", 0x7F}, {"-0.5", 0xFF}, {"3.9", 3}, {"-1", 0xFF}, {"abc", -1000}, {"", -1000}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        const auto b = ByteDaTesto(QString::fromLatin1(c.testo));
        if (c.atteso == -1000) EXPECT_FALSE(b.has_value());
        else ASSERT_EQ(b.value_or(0), c.atteso);
    }
}

TEST_F(Mappe, MapRoundTripAndSummedView) {
    Mappa m{}, obd{};
    m[0][0] = 0xFF;
    m[22][23] = 0x7F;
    obd[22][23] = 0x7F;
    obd[0][0] = 0x80;
    MappaInTesti(t, m);
    EXPECT_EQ(t[1][1], "-1");
    EXPECT_EQ(t[23][24], "127");
    Mappa m2{};
    TestiInMappa(t, m2);
    EXPECT_EQ(m2, m);
    // The sum is taken on the signed values: -1 + -128 = -129 and 127 + 127 = 254, both outside
    // what one byte can hold.
    MappaSommaInTesti(t, m, obd);
    EXPECT_EQ(t[1][1], "-129");   // no clamp in the summed view
    EXPECT_EQ(t[23][24], "254");
    // Cell (r, c) sits at byte r + 23 c of the column-by-column layout.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(m.data())[22 + 23 * 23], 0x7F);
}

// A percentage result is rounded to a whole number, and if that leaves the cell unchanged it moves
// by one in the direction of the percentage. So 4 + 10 % = 4.4 would stay 4 and becomes 5, 3 - 10
// % = 2.7 becomes 2, and 0 can still be moved. A percentage of 0 counts as upwards: 7 becomes 8.
TEST_F(Mappe, CellOperations) {
    struct Caso {
        const char* x;
        int32_t op, valore;
        const char* atteso;
    } casi[] = {
        {"5", OpLineare, -1, "4"},     {"127", OpLineare, 1, "128"},  {"9", OpAssoluta, -127, "-127"},
        {"0", OpPercentuale, 10, "1"}, {"4", OpPercentuale, 10, "5"}, {"5", OpPercentuale, 10, "6"},
        {"14", OpPercentuale, 10, "15"}, {"10", OpPercentuale, 5, "11"}, {"30", OpPercentuale, 5, "32"},
        {"1", OpPercentuale, -50, "0"}, {"-1", OpPercentuale, -50, "0"}, {"3", OpPercentuale, -10, "2"},
        {"0", OpPercentuale, -5, "-1"}, {"7", OpPercentuale, 0, "8"},  {"7", OpAnnullata, 3, "7"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.x) + " op " + std::to_string(c.op) + " " + std::to_string(c.valore));
        EXPECT_EQ(OperaCella(QString::fromLatin1(c.x), c.op, c.valore), QString::fromLatin1(c.atteso));
    }
}

TEST_F(Mappe, BandOperationClampsAndBlends) {
    // Band 2 (rows 11..15) at 127, going up: stays 127; boundaries Y1 = 10 and Y2 = 15 blended.
    for (int r = 11; r <= 15; ++r) RigaUguale(t, r, 127);
    // The operation works on the band, limits the cells to -127..127, and then blends the
    // boundaries. For a boundary Y the blend reads rows Y - 1 and Y + 2 and overwrites Y and Y + 1
    // with steps of a third of the difference.
    OperaFascia(t, SelFascia2, OpLineare, 1, p);
    EXPECT_EQ(t[13][5], "127");
    // Y1 = 10: b = row 9 (0), a = row 12 (127): d = 42 -> rows 10, 11 = 42, 84.
    EXPECT_EQ(t[10][5], "42");
    EXPECT_EQ(t[11][5], "84");
    // Y2 = 15: b = row 14 (127), a = row 17 (0): d = -42 -> rows 15, 16 = 85, 43.
    EXPECT_EQ(t[15][5], "85");
    EXPECT_EQ(t[16][5], "43");
    // A -128 outside the band becomes -127 too.
    t[1][1] = "-128";
    // Adding 0 to band 4 changes nothing by itself, so the new value in row 1 shows that the limit
    // covers cells outside the chosen band.
    OperaFascia(t, SelFascia4, OpLineare, 0, p);
    EXPECT_EQ(t[1][1], "-127");
}

TEST_F(Mappe, BlendRampsAndAbsoluteBandKeepsBoundaryRowsBlended) {
    RigaUguale(t, 9, 0);
    RigaUguale(t, 12, 9);
    RaccordaConfini(t, p);
    EXPECT_EQ(t[10][1], "3");
    EXPECT_EQ(t[11][1], "6");
    Riempi(t, 10);
    RigaUguale(t, 12, 0);
    // From 10 down to 0 the step is -3, not -4, which gives 7 and 4.
    RaccordaConfini(t, p);
    EXPECT_EQ(t[10][1], "7");
    EXPECT_EQ(t[11][1], "4");

    Riempi(t, 0);
    // Only rows 17..19 keep the full -127. The blend at Y2 = 15 turns rows 15 and 16 into -42 and
    // -84, and the one at Y3 = 20 turns rows 20 and 21 into -85 and -43.
    OperaFascia(t, SelFascia3, OpAssoluta, -127, p);   // band 3: rows 16..20
    EXPECT_EQ(t[18][3], "-127");
    EXPECT_NE(t[15][3], "-127");
    EXPECT_NE(t[16][3], "-127");
    EXPECT_NE(t[20][3], "-127");
    EXPECT_NE(t[21][3], "-127");
    EXPECT_EQ(t[14][3], "0");
}

TEST_F(Mappe, FreeRectangleHasNoClampAndIgnoresCornerOrder) {
    t[3][4] = "127";
    // The corners are given bottom right first and still cover rows 3..5 and columns 4..6. The
    // text may reach 128; the limit to 127 comes when TestiInMappa makes the byte.
    OperaRettangolo(t, 5, 6, 3, 4, OpLineare, 1);
    EXPECT_EQ(t[3][4], "128");
    EXPECT_EQ(t[5][6], "1");
    EXPECT_EQ(t[6][6], "0");
    EXPECT_EQ(t[5][7], "0");
    Mappa m{};
    TestiInMappa(t, m);
    EXPECT_EQ(m[2][3], 127);
    OperaRettangolo(t, 1, 1, 1, 1, OpAnnullata, 5);
    EXPECT_EQ(t[1][1], "0");
}

// Y1 stays at 2 or more, Y3 at 21 or less, and neighbouring boundaries at least 3 rows apart.
// Within these limits the rows a blend reads, Y - 1 and Y + 2, lie in 1..23 and are not
// overwritten by the next blend: with 10 and 13 both read row 12.
TEST_F(Mappe, BoundaryMovesRespectTheLimits) {
    struct Caso {
        int y1, y2, y3;
        int32_t sel;
        bool su;
        bool fatto;
        int nuovo;   // the moved byte's value afterwards
    } casi[] = {
        {2, 15, 20, SelY1, false, false, 2},  {3, 15, 20, SelY1, false, true, 2},
        {10, 13, 20, SelY1, true, false, 10}, {10, 13, 20, SelY2, false, false, 13},
        {10, 14, 20, SelY1, true, true, 11},  {10, 14, 20, SelY2, false, true, 13},
        {10, 15, 21, SelY3, true, false, 21}, {10, 15, 20, SelY3, true, true, 21},
        {10, 15, 18, SelY3, false, false, 18}, {10, 15, 20, SelY2, true, true, 16},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.y1) + "/" + std::to_string(c.y2) + "/" + std::to_string(c.y3) + " sel " +
                     std::to_string(c.sel) + (c.su ? " up" : " down"));
        ParametriMappaT q{8, 21, static_cast<uint8_t>(c.y1), static_cast<uint8_t>(c.y2), static_cast<uint8_t>(c.y3)};
        // A move also rewrites grid rows, so each case works on its own copy.
        Testi g = t;
        EXPECT_EQ(SpostaConfine(g, q, c.sel, c.su), c.fatto);
        const int indice = c.sel == SelY1 ? ParY1 : c.sel == SelY2 ? ParY2 : ParY3;
        EXPECT_EQ(q[indice], c.nuovo);
    }
    // After one of the two moves at Y1 = 10, Y2 = 14 both are refused.
    ParametriMappaT q{8, 21, 10, 14, 20};
    ASSERT_TRUE(SpostaConfine(t, q, SelY1, true));
    EXPECT_FALSE(SpostaConfine(t, q, SelY1, true));
    EXPECT_FALSE(SpostaConfine(t, q, SelY2, false));
}

TEST_F(Mappe, BoundaryMoveKeepsBandsFlat) {
    // Band 1 at 10, band 2 at 40, blended; moving Y1 up copies row 9 into row 10, then blends at 11.
    for (int r = 1; r <= 10; ++r) RigaUguale(t, r, 10);
    for (int r = 11; r <= 23; ++r) RigaUguale(t, r, 40);
    RaccordaConfini(t, p);
    // Before the move row 10 holds 20 from the old ramp. Without the copy of row 9 that 20 would
    // stay in band 1 and the new ramp would start from it instead of from 10.
    ASSERT_TRUE(SpostaConfine(t, p, SelY1, true));
    EXPECT_EQ(p[ParY1], 11);
    EXPECT_EQ(t[10][1], "10");
    EXPECT_EQ(t[11][1], "20");
    EXPECT_EQ(t[12][1], "30");
}

TEST_F(Mappe, ColumnMarkShift) {
    // Column 20 holds 5 in every row: the shift copies it into column 21 down to row Y2 only.
    for (int r = 1; r <= 23; ++r) t[r][20] = "5";
    // Column X2 - 1 is copied into the old X2 column before the mark moves on, as a row is copied
    // when Y1 moves up.
    ASSERT_TRUE(SpostaColonnaX2(t, p));
    EXPECT_EQ(p[ParX2], 22);
    EXPECT_EQ(t[1][21], "5");
    EXPECT_EQ(t[17][21], "0");
    EXPECT_FALSE(SpostaColonnaX2(t, p));   // 22 is the last place
    EXPECT_EQ(p[ParX2], 22);
}

TEST_F(Mappe, BandColoursAndClickSelection) {
    // The selected band gets its strong colour with black text, the others a pale one with grey
    // text. In column 0 the boundary rows are grey, which marks where they can be clicked.
    const Colori k = ColoriFasce(p, SelFascia2, false);
    EXPECT_EQ(k.sfondo[0][3], ColoreSistemaPulsante);
    EXPECT_EQ(k.sfondo[10][0], Grigio);
    EXPECT_EQ(k.sfondo[11][0], ColoreSistemaPulsante);
    EXPECT_EQ(k.sfondo[12][4], 0x00FF00u);
    EXPECT_EQ(k.testo[12][4], Nero);
    EXPECT_EQ(k.sfondo[1][4], 0xFFFFC0u);
    EXPECT_EQ(k.testo[1][4], Grigio);
    EXPECT_EQ(k.sfondo[23][4], 0xC0E0FFu);
    EXPECT_EQ(ColoriFasce(p, SelFascia2, true).sfondo[1][4], 0xFFC0C0u);
    const Colori y2 = ColoriFasce(p, SelY2, false);
    EXPECT_EQ(y2.sfondo[15][7], Grigio);
    EXPECT_EQ(y2.testo[15][7], Nero);

    struct Caso {
        int riga, col;
        uint32_t sfondo;
        int32_t atteso;
    } casi[] = {
        {0, 8, ColoreSistemaPulsante, SelX1}, {0, 21, ColoreSistemaPulsante, SelX2}, {10, 0, Grigio, SelY1},
        {15, 0, Grigio, SelY2},  {20, 0, Grigio, SelY3},  {12, 0, ColoreSistemaPulsante, SelFascia1},
        {15, 7, Grigio, SelFascia1}, {12, 4, 0xC0FFC0, SelFascia2}, {17, 4, 0xFFC0FF, SelFascia3},
        {22, 4, 0x0080FF, SelFascia4}, {2, 2, 0xFFFF00, SelFascia1},
    };
    // Headers are recognised by position, but inside the grid the background colour decides the
    // band, not the row. A colour that belongs to no band gives SelFascia1, as for the grey cell
    // (15, 7).
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.riga) + "," + std::to_string(c.col));
        EXPECT_EQ(SelezioneDaClick(c.riga, c.col, p, c.sfondo), c.atteso);
    }
}

TEST_F(Mappe, AxisCaptionsFromScaleLines) {
    // Each header announces the values on the line after it. Rpm captions are kept as written,
    // spaces included, while times are divided by 1000: 500 becomes 0.5.
    ScaleGriglia(t, {"[Scala Rpm map]", "50|100| 150", "[Scala Tinj map us]", " 500|1000|2500 "});
    EXPECT_EQ(t[0][1], "50");
    EXPECT_EQ(t[0][3], " 150");
    EXPECT_EQ(t[0][4], "");
    EXPECT_EQ(t[1][0], "0.5");
    EXPECT_EQ(t[2][0], "1");
    EXPECT_EQ(t[3][0], "2.5");
    EXPECT_EQ(t[4][0], "");   // the fill stopped at the first missing value

    Testi u;
    ScaleGriglia(u, {"[Scala Tinj map us]", "500", "[Scala Rpm map]", "50|100"});
    EXPECT_EQ(u[1][0], "0.5");
    EXPECT_EQ(u[0][1], "");   // the time axis ended the procedure before the rpm header
    Testi w;
    ScaleGriglia(w, {"[Scala Rpm map]"});
    EXPECT_EQ(w[0][1], "");
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    ScaleGriglia(w, {"[Scala Tinj map us]", "2500"});
    EXPECT_EQ(w[1][0], "2,5");
}

// AggiornaUndo must run before the edit, as it stores the state to go back to. ScambiaUndo
// exchanges stored and current state, so a second call brings the edit back.
TEST_F(Mappe, UndoSwapsAndRedoes) {
    ModBlck::MappaCorrezione = {};
    ModBlck::ParametriMappa = {8, 21, 10, 15, 20};
    AggiornaUndo();
    EXPECT_EQ(FlagUndoMappa, 1);
    ModBlck::MappaCorrezione[3][4] = 7;
    ModBlck::ParametriMappa[ParY1] = 11;
    ModBlck::ParametriMappa[12] = 99;   // parameter-page byte: not part of the swap
    ScambiaUndo();
    EXPECT_EQ(ModBlck::MappaCorrezione[3][4], 0);
    EXPECT_EQ(ModBlck::ParametriMappa[ParY1], 10);
    EXPECT_EQ(ModBlck::ParametriMappa[12], 99);
    ScambiaUndo();
    EXPECT_EQ(ModBlck::MappaCorrezione[3][4], 7);
    EXPECT_EQ(ModBlck::ParametriMappa[ParY1], 11);

    // The OBD map is restored one way: the flag drops to 0 instead of keeping the edit for a redo.
    ModBlck::MappaObd = {};
    AggiornaUndoObd();
    ModBlck::MappaObd[1][1] = 5;
    RipristinaUndoObd();
    EXPECT_EQ(ModBlck::MappaObd[1][1], 0);
    EXPECT_EQ(FlagUndoObd, 0);
}

// The indices count from 0 and the grid from 1, so (5, 6) gives cell (6, 7); values outside are
// held at the edge, 1..23 and 1..24. When chiave is false the colour is grey whatever carb says.
TEST_F(Mappe, WorkingPointCursor) {
    struct Caso {
        int32_t rw, cl;
        bool chiave;
        int32_t carb;
        int riga, col;
        uint32_t colore;
    } casi[] = {
        {30, 40, false, 3, 23, 24, Grigio}, {0, 0, true, 3, 1, 1, 0x00FF00}, {5, 6, true, 0, 6, 7, 0x0000FF},
        {-4, -1, true, 0, 1, 1, 0x0000FF},
    };
    for (const auto& c : casi) {
        const auto pt = PuntoMatrice(c.rw, c.cl, c.chiave, c.carb);
        EXPECT_EQ(pt.riga, c.riga);
        EXPECT_EQ(pt.colonna, c.col);
        EXPECT_EQ(pt.colore, c.colore);
    }
}

// The limits depend on the option: 100 for 0, 50 for 1 and 127 for 2, on both sides of zero. The
// number is compared unrounded, so 100.4 is refused. voce is 10 below the range, 11 above it and
// 12 for no number, and suffisso carries the limit passed. Empty text is refused without asking to
// clear the field.
TEST_F(Mappe, ValueDialogNumberCheck) {
    struct Caso {
        const char* testo;
        int opzione;
        bool ok;
        bool svuota;
        int voce;
        const char* suffisso;
    } casi[] = {
        {"127", 2, true, false, 0, ""},    {"-127", 2, true, false, 0, ""},   {"128", 2, false, true, 11, " 127"},
        {"-128", 2, false, true, 10, " -127"}, {"-50", 1, true, false, 0, ""}, {"-50.5", 1, false, true, 10, " -50"},
        {"99.5", 0, true, false, 0, ""},   {"100.4", 0, false, true, 11, " 100"}, {"abc", 0, false, true, 12, ""},
        {"", 0, false, false, 12, ""},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        const auto e = VerificaValore(QString::fromLatin1(c.testo), c.opzione);
        EXPECT_EQ(e.accettato, c.ok);
        EXPECT_EQ(e.svuota, c.svuota);
        EXPECT_EQ(e.voce, c.voce);
        EXPECT_EQ(e.suffisso, QString::fromLatin1(c.suffisso));
    }
    EXPECT_EQ(OperazioneDaOpzione(0), OpLineare);
    EXPECT_EQ(OperazioneDaOpzione(1), OpPercentuale);
    EXPECT_EQ(OperazioneDaOpzione(2), OpAssoluta);
}

}  // namespace
