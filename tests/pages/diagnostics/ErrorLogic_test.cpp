// The error list's and the freeze frame's decisions: entry splitting, labels, state texts, the
// freeze indicator, the snapshot's conversion and its row texts.
#include "pages/diagnostics/ErrorLogic.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>

using namespace diagnostics;

namespace {

// Indexed by the state value. A value outside 0 to 2, such as 3 or -1, falls back to the first
// text.
const std::array<QString, 3> Stati = {QStringLiteral("S0"), QStringLiteral("S1"), QStringLiteral("S2")};
// The order matters, because TestiFreeze picks by position: high bit alone, low bit alone,
// neither, both.
const std::array<QString, 4> StatiFreeze = {QStringLiteral("Hi"), QStringLiteral("Lo"), QStringLiteral("None"),
                                            QStringLiteral("Both")};

// The first question mark ends the description and bars part the states. Missing states come back
// as empty strings, and a fourth one is dropped: "a|b|c|d?tail" yields a, b and c.
TEST(ErrorLogic, AnErrorEntrySplitsIntoDescriptionAndThreeStates) {
    struct Case {
        const char* voce;
        const char* descrizione;
        std::array<const char*, 3> stati;
    };
    const Case cases[] = {
        {"Low gas pressure?ok|present|stored", "Low gas pressure", {"ok", "present", "stored"}},
        {"No question mark", "No question mark", {"", "", ""}},
        {"Short?only", "Short", {"only", "", ""}},
        {"Extra?a|b|c|d?tail", "Extra", {"a", "b", "c"}},
        {"?|x|", "", {"", "x", ""}},
    };
    for (const Case& c : cases) {
        const VoceErroreEcu v = DividiVoceErrore(QString::fromUtf8(c.voce));
        EXPECT_EQ(v.Descrizione, QString::fromUtf8(c.descrizione)) << c.voce;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v.Stati[i], QString::fromUtf8(c.stati[i])) << c.voce << " " << i;
    }
}

TEST(ErrorLogic, LabelsKeepTheLastTwoDigits) {
    // Two digits are kept by dropping the hundreds, so 123 reads the same as 23, and smaller
    // numbers are padded with a zero.
    const std::pair<int, const char*> cases[] = {{0, "Err 00"}, {7, "Err 07"}, {11, "Err 11"}, {123, "Err 23"}};
    for (const auto& [n, atteso] : cases) EXPECT_EQ(EtichettaErrore(n), QString::fromLatin1(atteso)) << n;
}

TEST(ErrorLogic, StateCellTexts) {
    struct Case {
        int riga;
        int32_t valore;
        const char* atteso;
    };
    // On an ordinary row the value selects the text. On the injector row it is an injector number,
    // so 2 gives " Inj 2S1" and not "S2". Only 1 to 8 name an injector; 0 and 9 fall back to "S0".
    // The leading space belongs to the expected text.
    const Case cases[] = {
        {3, 0, "S0"}, {3, 1, "S1"}, {3, 2, "S2"}, {3, 3, "S0"}, {3, -1, "S0"},
        // The injector row names the injector, with the present text glued on.
        {RigaIniettore, 5, " Inj 5S1"}, {RigaIniettore, 1, " Inj 1S1"}, {RigaIniettore, 8, " Inj 8S1"},
        {RigaIniettore, 9, "S0"}, {RigaIniettore, 0, "S0"}, {RigaIniettore, 2, " Inj 2S1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestoStato(c.riga, c.valore, Stati), QString::fromLatin1(c.atteso)) << c.riga << "/" << c.valore;
}

TEST(ErrorLogic, FreezeIndicator) {
    struct Case {
        const char* nome;
        std::vector<std::pair<int, int32_t>> valori;
        int numeroErrori;
        bool atteso;
    };
    // Present states sit at the error's own element and stored ones 32 further on, so injector
    // element 20 has its stored twin at 52. Ordinary errors light the indicator for 1 or 2 only,
    // while the injector element does so for any of the positive values tried, even 9, which names
    // no injector.
    const Case cases[] = {
        {"nothing", {}, 25, false},
        {"present state 1", {{3, 1}}, 25, true},
        {"stored state 2", {{3 + 32, 2}}, 25, true},
        {"unknown state 3", {{3, 3}}, 25, false},
        {"element 19 never lights it", {{19, 1}, {19 + 32, 2}}, 25, false},
        {"injector 6 present", {{20, 6}}, 25, true},
        {"injector number out of range still lights it", {{20, 9}}, 25, true},
        {"stored injector", {{52, 1}}, 25, true},
        {"negative injector", {{20, -1}}, 25, false},
        {"error beyond the dictionary's rows", {{26, 1}}, 25, false},
        {"no rows", {{0, 1}}, -1, false},
    };
    for (const Case& c : cases) {
        // Room for 32 present and 32 stored states, all clear, so that only the elements a case
        // sets can light the indicator.
        std::vector<int32_t> b4(64, 0);
        for (auto [e, v] : c.valori) b4[e] = v;
        EXPECT_EQ(ErroriPresenti(b4, c.numeroErrori), c.atteso) << c.nome;
    }
    // A block too short for the stored states reads them as 0 instead of failing.
    EXPECT_TRUE(ErroriPresenti(std::vector<int32_t>{0, 2}, 25));
    EXPECT_FALSE(ErroriPresenti(std::vector<int32_t>{}, 25));
}

class FreezeFrame : public ::testing::Test {
protected:
    // The separator is global and the last test switches it to a comma. Setting it before each
    // test keeps the expected texts independent of the order in which tests run.
    void SetUp() override { ModMain::SeparatoreDecimale = QStringLiteral("."); }
};

TEST_F(FreezeFrame, ConversionToDisplayUnits) {
    struct Case {
        const char* nome;
        std::vector<std::pair<int, int32_t>> grezzi;
        ParametriConversione p;
        int elemento;
        int32_t atteso;
    };
    // The constant divided by the period gives the speed: 15000000 / 500 = 30000. When the third
    // field is true the result is also divided by the fourth, so a factor of 2 gives 15000.
    const ParametriConversione base{15000000.0f, 0.0f, false, 0};
    // Counts are scaled by 5000 / 1024 and rounded: 1023 gives 4995.1, hence 4995, and 100 gives
    // 488. The offset is added to element 15 only when element 0 is not zero; 1000.5 rounds to the
    // even 1000.
    const Case cases[] = {
        {"period to rpm", {{4, 500}}, base, 4, 30000},
        {"period to rpm without the rpm wire", {{4, 500}}, {15000000.0f, 0, true, 2}, 4, 15000},
        {"zero rpm factor leaves the period", {{4, 500}}, {15000000.0f, 0, true, 0}, 4, 500},
        {"no period", {{4, 0}}, base, 4, 0},
        {"full-scale count", {{7, 1023}}, base, 7, 4995},
        {"count 512", {{8, 512}}, base, 8, 2500},
        {"second scale", {{9, 1023}}, base, 9, 4995},
        {"second scale, other element", {{10, 100}}, base, 10, 488},
        {"offset with element 0 set", {{0, 1}, {15, 1000}}, {0, 250.0f, false, 0}, 15, 1250},
        {"offset rounds half to even", {{0, 1}, {15, 1000}}, {0, 0.5f, false, 0}, 15, 1000},
        {"no offset with element 0 zero", {{0, 0}, {15, 1000}}, {0, 250.0f, false, 0}, 15, 1000},
        {"untouched element", {{11, -7}}, base, 11, -7},
    };
    for (const Case& c : cases) {
        // 23 elements are enough for every conversion to find its element, unlike the short block
        // of the next test.
        std::vector<int32_t> v(23, 0);
        for (auto [e, x] : c.grezzi) v[e] = x;
        ConvertiFreeze(v, c.p);
        EXPECT_EQ(v[c.elemento], c.atteso) << c.nome;
    }
}

TEST_F(FreezeFrame, ConversionSkipsWhatTheBlockLacks) {
    // The block ends at element 4, so the period is converted (15000000 / 500), while the offset
    // has no element 15 to go to even though element 0 is set.
    std::vector<int32_t> v = {1, 0, 0, 0, 500};
    ConvertiFreeze(v, {15000000.0f, 10.0f, false, 0});
    EXPECT_EQ(v, (std::vector<int32_t>{1, 0, 0, 0, 30000}));
    // A constant beyond 32 bits leaves the period as it was.
    std::vector<int32_t> w(23, 0);
    // Not zero, so the result cannot come from the case of a missing period.
    w[4] = 3;
    ConvertiFreeze(w, {1e12f, 0, false, 0});
    EXPECT_EQ(w[4], 3);
}

TEST_F(FreezeFrame, RowTexts) {
    std::vector<int32_t> v(23, 0);
    v[0] = 2500;
    // Values are already in display units here: this is a speed, not the period ConvertiFreeze
    // starts from.
    v[4] = 30000;
    v[5] = 1250;
    // 4.995 V is expected as "4.99", not rounded up to "5.00".
    v[7] = 4995;
    v[11] = -5;
    // The two top bits give row 17 "Both", 0x400 gives row 18 its low state, and row 19 has no bit
    // set.
    v[16] = 0xC000 | 0x400;
    v[17] = 123;
    v[18] = 2;
    v[19] = 0;
    // Rows 25 to 28 show bits 0 to 3 in turn, so 0x5 reads 1, 0, 1, 0.
    v[22] = 0x5;
    // Only heading cell 0,3 answers 1.5. Row 21 must therefore look in row 0 at column v[18] + 1 =
    // 3, and multiply by ten to show 15. Row 22 must read a different cell to show 2.75.
    GrigliaMappa mappa{25, 24, [](int r, int c) { return QStringLiteral("%1,%2").arg(r).arg(c) == "0,3"
                                                              ? QStringLiteral("1.5")
                                                              : QStringLiteral("2.75"); }};
    const auto t = TestiFreeze(v, StatiFreeze, mappa);
    struct Case {
        int riga;
        const char* atteso;
    };
    const Case cases[] = {
        {1, "2.50 (ms)"},  {2, "0.00 (ms)"},   {5, "30000 (rpm)"}, {6, "1.25 (bar)"}, {8, "4.99 (V)"},
        {12, "-5 (°C)"},   {16, "0.00 (A)"},   {17, "Both"},       {18, "Lo"},        {19, "None"},
        {20, "Err 23"},    {21, "15 (rpm)"},   {22, "2.75 (ms)"},  {25, "1"},         {26, "0"},
        {27, "1"},         {28, "0"},
    };
    for (const Case& c : cases) {
        // Row numbers start at 1 and the vector at 0. The assertion stops the test before an empty
        // optional is dereferenced.
        ASSERT_TRUE(t[c.riga - 1].has_value()) << c.riga;
        EXPECT_EQ(*t[c.riga - 1], QString::fromUtf8(c.atteso)) << c.riga;
    }
}

TEST_F(FreezeFrame, TwoBitFieldsAndWorkingPointLimits) {
    std::vector<int32_t> v(23, 0);
    v[16] = 0x8000 | 0x1000;   // high only in row 17, low only in row 19
    v[18] = 24;                // not below the map grid's 24 data columns
    // The grid's 24 rows include the heading, which leaves indices 0 to 22 for the petrol time.
    v[19] = 23;
    // Every caption is a valid number, so rows 21 and 22 can stay empty only because of the index
    // limits.
    GrigliaMappa mappa{25, 24, [](int, int) { return QStringLiteral("9"); }};
    const auto t = TestiFreeze(v, StatiFreeze, mappa);
    EXPECT_EQ(*t[16], "Hi");
    EXPECT_EQ(*t[17], "None");
    EXPECT_EQ(*t[18], "Lo");
    EXPECT_FALSE(t[20].has_value());
    EXPECT_FALSE(t[21].has_value());
    // Without the map page, or with a caption that is no number, the cells keep their text.
    v[18] = 0;
    v[19] = 0;
    EXPECT_FALSE(TestiFreeze(v, StatiFreeze, GrigliaMappa{})[20].has_value());
    EXPECT_FALSE(TestiFreeze(v, StatiFreeze, GrigliaMappa{25, 24, [](int, int) { return QStringLiteral("x"); }})[20]
                     .has_value());
    // The locale's separator is read and written.
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    // 0.25 times ten is written "2,5", without the fixed two decimals of the values in
    // thousandths.
    EXPECT_EQ(*TestiFreeze(v, StatiFreeze, GrigliaMappa{25, 24, [](int, int) { return QStringLiteral("0,25"); }})[20],
              "2,5 (rpm)");
    // A short block leaves the rows it cannot fill.
    const auto corto = TestiFreeze(std::vector<int32_t>{1000}, StatiFreeze, mappa);
    // The comma set above is still in force, and one element is enough for row 1.
    EXPECT_EQ(*corto[0], "1,00 (ms)");
    EXPECT_FALSE(corto[1].has_value());
    EXPECT_FALSE(corto[27].has_value());
}

}  // namespace
