// Decoding and encoding of blocks: types, signs, wrap and limits, factors, the live block's
// conversions and smoothing, the recording, and the round trip of every writable block.
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

using fake::bytes;
using fake::hex;

namespace {

// The four lists must have the same length, one entry per variable. Id 7 is neither the live block
// 1 nor block 5, whose values get special treatment in the tests further down.
Blocco oneVariable(const char* type, int32_t position, int32_t factor) {
    Blocco b;
    b.Id = 7;
    b.Tipi = {QString::fromLatin1(type)};
    b.Posizioni = {position};
    b.Fattori = {factor};
    b.Val = {0};
    return b;
}

// A frame of five header bytes, the given data bytes (positions 6 onwards) and the checksum.
ByteString frameWithData(const std::string& dataHex) {
    // Positions count from 1 over the whole frame, so position p is byte p - 1 and the first data
    // byte, after five header bytes, is position 6.
    const ByteString frame = bytes("42 01 00 00 00") + bytes(dataHex);
    return frame + char(ModBlck::CalcolaChecksum(frame));
}

struct DecodeCase {
    const char* type;
    int32_t position;
    int32_t factor;
    const char* data;   // data bytes from position 6
    int32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. Without it a failing case is shown as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.type << " at " << c.position << " x" << c.factor << " on [" << c.data << "]";
}

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, ReadsTypeSignAndFactor) {
    const DecodeCase& c = GetParam();
    Blocco b = oneVariable(c.type, c.position, c.factor);
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(frameWithData(c.data), b));
    EXPECT_EQ(b.Val[0], c.expected);
}

// Words come low byte first: 34 12 is 0x1234. The factor multiplies after the sign is applied: 02
// 01 is 258, times 10 gives 2580, and FF as "SB" is -1, times 128 gives -128.
INSTANTIATE_TEST_SUITE_P(
    Types, DecodeTable,
    ::testing::Values(DecodeCase{"UW", 6, 1, "34 12", 0x1234}, DecodeCase{"SW", 6, 1, "FF FF", -1},
                      DecodeCase{"SB", 6, 1, "80", -128}, DecodeCase{"UB", 6, 1, "80", 128},
                      DecodeCase{"UB", 7, 1, "01 02", 2},
                      // "SL": two words after the position byte, low word first, each high byte first.
                      DecodeCase{"SL", 6, 1, "AA 12 34 56 78", 0x56781234},
                      DecodeCase{"SL", 6, 1, "00 FF FF FF FF", -1}, DecodeCase{"UW", 6, 10, "02 01", 2580},
                      DecodeCase{"SB", 6, -2, "05", -10}, DecodeCase{"SB", 6, 128, "FF", -128},
                      // A factor of 0 reads as 1, so the value is not lost.
                      DecodeCase{"UW", 6, 0, "07 00", 7}));

// "UW" needs two data bytes and gets one; "SL" needs five, counting the byte at its own position,
// and gets four. The checksum that follows must not fill the gap.
TEST(Decoder, FrameTooShortForTheListChangesNothing) {
    struct Case {
        const char* type;
        const char* data;
    };
    for (const Case c : {Case{"UW", "34"}, Case{"SL", "00 11 22 33"}, Case{"UB", ""}}) {
        Blocco b = oneVariable(c.type, 6, 1);
        // Values that no decoding here would produce, so any partial write to the block shows.
        b.Val = {99};
        b.TempoMs = 5;
        EXPECT_FALSE(ModBlck::DecodificaMessaggio(frameWithData(c.data), b)) << c.type;
        EXPECT_EQ(b.Val[0], 99) << c.type;
        EXPECT_EQ(b.TempoMs, 5) << c.type;
    }
    // A reply one data byte short ends where the list's last byte should be: its checksum is no value.
    const ByteString senzaUltimo = bytes("42 01 00 00 00 34 12");
    // Seven bytes would just reach position 7, but the last byte of a frame is the checksum, so a
    // word at position 6 needs at least eight.
    Blocco parola = oneVariable("UW", 6, 1);
    parola.Val = {99};
    EXPECT_FALSE(ModBlck::DecodificaMessaggio(senzaUltimo, parola));
    EXPECT_EQ(parola.Val[0], 99);
    Blocco b = oneVariable("UB", 1, 1);
    EXPECT_FALSE(ModBlck::DecodificaMessaggio(ByteString(), b)) << "an empty reply is never a block";
}

// An unknown type, a position of 0 and an empty type set their values to 0 instead of keeping the
// old 5, and the frame still counts as decoded. The last variable is 65535 x 100000 =
// 6,553,500,000, which does not fit, and that one keeps its 42.
TEST(Decoder, UnreadableVariablesKeepNothingStale) {
    Blocco b;
    b.Tipi = {"ub", "UB", "", "UW"};   // type codes are compared exactly
    b.Posizioni = {6, 0, 0, 6};
    b.Fattori = {1, 1, 0, 100000};
    b.Val = {5, 5, 5, 42};
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(frameWithData("FF FF"), b));
    EXPECT_EQ(b.Val[0], 0);
    EXPECT_EQ(b.Val[1], 0);
    EXPECT_EQ(b.Val[2], 0);
    EXPECT_EQ(b.Val[3], 42) << "a product beyond 32 bits leaves the value as it stood";
}

struct EncodeCase {
    const char* type;
    int32_t factor;
    int32_t value;
    const char* expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.type << " " << c.value << " / " << c.factor; }

class EncodeTable : public ::testing::TestWithParam<EncodeCase> {};

// The encoder divides by the factor where the decoder multiplies; the result is compared as hex
// text so that a failure can be read.
TEST_P(EncodeTable, GivesTheTypesBytes) {
    const EncodeCase& c = GetParam();
    Blocco b = oneVariable(c.type, 6, c.factor);
    b.Val = {c.value};
    ByteString data;
    ModBlck::CodificaMessaggio(data, b);
    EXPECT_EQ(hex(data), c.expected) << c.type << " " << c.value << "/" << c.factor;
}

// Divided by -1 this gives 2147483648, one more than int32_t can hold.
constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Types, EncodeTable,
    ::testing::Values(
        // "SB" is floored and limited; every other type is rounded (halves to even) and wraps.
        EncodeCase{"SB", 1, -300, "80"}, EncodeCase{"SB", 1, 300, "7F"}, EncodeCase{"SB", 2, -1, "FF"},
        EncodeCase{"SB", 10, 1279, "7F"}, EncodeCase{"SB", 128, -16384, "80"}, EncodeCase{"SB", 128, 200, "01"},
        EncodeCase{"UB", 1, 300, "2C"}, EncodeCase{"UB", 1, -1, "FF"}, EncodeCase{"UB", 2, 5, "02"},
        EncodeCase{"UB", 2, 7, "04"}, EncodeCase{"UW", 1, 70000, "70 11"}, EncodeCase{"UW", 1, -1, "FF FF"},
        EncodeCase{"SW", 1, -2, "FE FF"}, EncodeCase{"UW", 100, 2550, "1A 00"},
        EncodeCase{"SL", 1, 0x12345678, "78 56 34 12"}, EncodeCase{"SL", 1, -2, "FE FF FF FF"},
        // A factor of 0 encodes as 1; quotients beyond the conversion's range are limited to it,
        // so the bytes keep their width and the following fields their places.
        EncodeCase{"UB", 0, 7, "07"}, EncodeCase{"UB", 1, 100000, "FF"}, EncodeCase{"UB", 1, -100000, "00"},
        EncodeCase{"UW", -1, Int32Min, "FF FF"}, EncodeCase{"SL", -1, Int32Min, "FF FF FF 7F"},
        EncodeCase{"XX", 1, 5, ""}));

TEST(Encoder, ConcatenatesVariablesInListOrderIgnoringPositions) {
    Blocco b;
    b.Tipi = {"UB", "UW", "SB"};
    b.Posizioni = {40, 6, 9};
    b.Fattori = {1, 1, 1};
    b.Val = {1, 0x0203, -1};
    ByteString data;
    // The encoder must replace what the buffer holds, not append to it.
    data = "stale";
    ModBlck::CodificaMessaggio(data, b);
    EXPECT_EQ(hex(data), "01 03 02 FF");
}

// The constant is 15,000,000 x coils / cylinders: 2 coils on 4 cylinders give 7,500,000. Counts of
// 0, below 0 or above 8 give 1, a harmless divisor-free default. The period constant divides
// 15,000,000 by its argument and takes 0 as 1.
TEST(RpmConstants, CylindersCoilsAndFactor) {
    struct Case {
        int32_t cylinders, coils;
        float expected;
    };
    for (const Case c : {Case{4, 4, 15000000.0f}, Case{6, 4, 10000000.0f}, Case{8, 8, 15000000.0f},
                         Case{4, 2, 7500000.0f}, Case{0, 4, 1.0f}, Case{4, 9, 1.0f}, Case{9, 4, 1.0f},
                         // Negative counts come only from garbage; they must not give a negative speed.
                         Case{-2, 4, 1.0f}, Case{4, -9, 1.0f}})
        EXPECT_FLOAT_EQ(ModBlck::CalcolaCostanteGiri(c.cylinders, c.coils), c.expected)
            << c.cylinders << " cylinders, " << c.coils << " coils";
    EXPECT_EQ(ModBlck::CostantePeriodoGiri(2), 7500000);
    EXPECT_EQ(ModBlck::CostantePeriodoGiri(1), 15000000);
    EXPECT_EQ(ModBlck::CostantePeriodoGiri(0), 15000000);
}

// ---- With the installed message definitions

class InstalledCodec : public fake::LinkTest {
protected:
    // Returns the table entry itself, so decoding into it changes what later calls see; tests that
    // must not do this take a copy.
    Blocco& block(int i) { return ModBlck::Blocchi[static_cast<size_t>(i)]; }

    // A live frame whose data is zero except for the given (element, raw) pairs, placed where the
    // definitions say.
    ByteString liveFrame(std::initializer_list<std::pair<int, int>> raws) {
        ByteString data(95, '\0');
        const Blocco& b = block(BloccoMisure);
        for (auto [element, raw] : raws) {
            // Element numbers are list indexes, not places in the frame; the element's position
            // minus 6 is its offset in the data.
            const size_t at = static_cast<size_t>(b.Posizioni[static_cast<size_t>(element)] - 6);
            data[at] = static_cast<char>(raw & 0xFF);
            // Types ending in W take a second byte, the high one; for the others the raw value is
            // cut to eight bits.
            if (b.Tipi[static_cast<size_t>(element)].endsWith('W')) data[at + 1] = static_cast<char>((raw >> 8) & 0xFF);
        }
        return fake::unitReply(0x0C, data);
    }
    // Data not named in the pairs is 0 in each call, so an element that others depend on, such as
    // the key in 37, has to be given every time.
    int32_t decodeLive(std::initializer_list<std::pair<int, int>> raws, int element) {
        EXPECT_TRUE(ModBlck::DecodificaMessaggio(liveFrame(raws), block(BloccoMisure)));
        return block(BloccoMisure).Val[static_cast<size_t>(element)];
    }
    // Changes the table without traffic, since the live conversions take their settings from the
    // table's block 3.
    void setConfig(int element, int32_t value) { block(BloccoConfigurazione).Val[static_cast<size_t>(element)] = value; }
};

TEST_F(InstalledCodec, EveryWritableBlockEncodesBackToItsData) {
    // A fixed seed keeps the data the same from run to run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int index : {2, 3, 5, 6, 7, 8, 9, 11}) {
        ByteString data = link->blockData(index);
        ASSERT_FALSE(data.empty()) << "block " << index;
        for (int round = 0; round < 20; ++round) {
            for (char& c : data) c = static_cast<char>(random() & 0xFF);
            // Any other count would be decoded as 8 and encoded as 8, and the bytes would differ.
            // The rounds go through 4, 6 and 8.
            if (index == BloccoProduzione)   // the decoder keeps only 4, 6 or 8 maximum cylinders
                data[static_cast<size_t>(block(index).Posizioni[6] - 6)] = static_cast<char>(4 + 2 * (round % 3));
            // A copy, so the random values do not reach the table that other code reads its
            // settings from.
            Blocco b = block(index);
            // The block to fill is given by the argument, so the same command byte serves for
            // every block here.
            ASSERT_TRUE(ModBlck::DecodificaMessaggio(fake::unitReply(0x00, data), b)) << "block " << index;
            ByteString encoded;
            ModBlck::CodificaMessaggio(encoded, b);
            ASSERT_EQ(hex(encoded), hex(data)) << "block " << index;
        }
    }
}

TEST_F(InstalledCodec, PetrolTimesGetTheOffsetFromOneUp) {
    // The half makes the rounding visible: 1 + 12.5 = 13.5 goes to 14, 100 + 12.5 = 112.5 to 112
    // and 3 + 12.5 = 15.5 to 16. Rounding halves up would give 113 for the second.
    ModBlck::SommaTempoInj_usec = 12.5f;
    // Elements 15 (injector 0), 14, 13 and 8: 0 stays 0, 1 and more get the offset, rounded to even.
    Blocco& live = block(BloccoMisure);
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(liveFrame({{15, 0}, {14, 1}, {13, 100}, {8, 3}}), live));
    EXPECT_EQ(live.Val[15], 0);
    EXPECT_EQ(live.Val[14], 14);
    EXPECT_EQ(live.Val[13], 112);
    EXPECT_EQ(live.Val[8], 16);
    EXPECT_EQ(live.Val[7], 0) << "gas times get no offset";
}

// With the key off the speed is 0. With the key on it is 15,000,000 / 10000 = 1500, and when
// element 33 of block 3 is set the factor in element 42 divides as well: 15,000,000 / (10000 x 2)
// = 750. The result is rounded to a whole number: a period of 7 gives 2142857.
TEST_F(InstalledCodec, EngineSpeedFromThePeriod) {
    struct Case {
        int key, noWireBit, rpmFactor, period;
        int32_t expected;
    };
    ModBlck::CostanteGiri = 15000000.0f;
    for (const Case c : {Case{0, 0, 1, 10000, 0}, Case{1, 0, 1, 10000, 1500}, Case{1, 1, 2, 10000, 750},
                         Case{1, 1, 1, 10000, 1500}, Case{1, 0, 1, 7, 2142857},
                         // A divisor of 0 leaves the period as decoded.
                         Case{1, 0, 1, 0, 0}, Case{1, 1, 0, 10000, 10000}}) {
        setConfig(33, c.noWireBit);
        setConfig(42, c.rpmFactor);
        EXPECT_EQ(decodeLive({{37, c.key}, {32, c.period}}, 32), c.expected)
            << "key " << c.key << " bit " << c.noWireBit << " factor " << c.rpmFactor << " period " << c.period;
    }
}

// Elements 35 and 36 are scaled as raw x 5000 / 1024, so raw 1 gives 4.88, rounded to 5. Elements
// 38 and 39 use raw x 5000 / 255, so 51 gives 1000.
TEST_F(InstalledCodec, LambdaVoltagesInMillivolts) {
    struct Case {
        int element, raw;
        int32_t millivolts;
    };
    for (const Case c : {Case{35, 1024, 5000}, Case{35, 512, 2500}, Case{36, 1, 5}, Case{38, 255, 5000},
                         Case{39, 51, 1000}, Case{38, 0, 0}})
        EXPECT_EQ(decodeLive({{c.element, c.raw}}, c.element), c.millivolts) << "element " << c.element;
}

// The weight is the new value's share in tenths. With 5, a step from 0 to 1000 shows as 500, 750,
// 875; with 10 the copy equals the new value.
TEST_F(InstalledCodec, DisplayCopySmoothsPressuresAndLambdaOnly) {
    ModMain::K_Lambda = 5;
    ModMain::K_Pressure = 10;
    // A zero frame first, so the averages below start from 0.
    decodeLive({{38, 0}, {33, 0}}, 38);
    const int32_t expected[] = {500, 750, 875};
    for (int32_t e : expected) {
        decodeLive({{38, 51}, {33, 1200}, {42, 80}}, 38);
        EXPECT_EQ(ModBlck::Blocco1Filtrato.Val[38], e);
        EXPECT_EQ(block(BloccoMisure).Val[38], 1000) << "the table keeps the plain value";
        EXPECT_EQ(ModBlck::Blocco1Filtrato.Val[33], 1200) << "weight 10 takes the new value";
        EXPECT_EQ(ModBlck::Blocco1Filtrato.Val[42], 80);
    }
    // Weight 1 takes a tenth of the new 0 and nine tenths of the old 1200, which gives 1080.
    ModMain::K_Pressure = 1;
    decodeLive({{33, 0}}, 33);
    EXPECT_EQ(ModBlck::Blocco1Filtrato.Val[33], 1080);
}

TEST_F(InstalledCodec, ShortLiveFrameTouchesNeitherCopyNorRecording) {
    decodeLive({{33, 700}}, 33);
    // Switched on after the first frame, so a change in the count could come only from the short
    // one.
    ModBlck::StatoLogger = 1;
    const Blocco before = ModBlck::Blocco1Filtrato;
    const int32_t recorded = ModBlck::NumTrameRegistrate();
    ByteString frame = liveFrame({{33, 900}});
    // Cuts the frame well before the end of its 95 data bytes, while element 33's new value alone
    // might still be readable; the whole frame has to be refused.
    frame.resize(60);
    EXPECT_FALSE(ModBlck::DecodificaMessaggio(frame, block(BloccoMisure)));
    EXPECT_EQ(block(BloccoMisure).Val[33], 700);
    EXPECT_EQ(ModBlck::Blocco1Filtrato.Val, before.Val);
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), recorded);
}

// Any raw count other than 4 or 6 reads as 8, including 0 and the odd 5.
TEST_F(InstalledCodec, MaximumCylindersAreFourSixOrEight) {
    struct Case {
        int raw;
        int32_t expected;
    };
    const Blocco& b5 = block(BloccoProduzione);
    const size_t at = static_cast<size_t>(b5.Posizioni[6] - 6);
    for (const Case c : {Case{5, 8}, Case{4, 4}, Case{6, 6}, Case{0, 8}, Case{8, 8}}) {
        ByteString data(12, '\0');
        data[at] = static_cast<char>(c.raw);
        ASSERT_TRUE(ModBlck::DecodificaMessaggio(fake::unitReply(0x2B, data), block(BloccoProduzione)));
        EXPECT_EQ(block(BloccoProduzione).Val[6], c.expected) << c.raw;
    }
}

TEST_F(InstalledCodec, RecordingAppendsFramesAndDrawsOnTheLoggerPage) {
    int drawn = 0;
    // Stands in for the logger page's drawing and counts the calls.
    ModBlck::DrawLineeRunMode = [&] { ++drawn; };
    // The logger's Run: an emptied recording.
    ModBlck::TrameRegistrate.Svuota();
    ModBlck::StatoLogger = 1;
    // Frames enter a recording only while connected, so the state is set here explicitly.
    ModMain::StatoComunicazione = StatoConnesso;
    ModMain::K_Lambda = 5;
    ModMain::K_Pressure = 5;

    ModMain::PaginaAttiva = PaginaGenerale;
    const ByteString first = liveFrame({{33, 1000}, {35, 512}, {42, 70}});
    // Taken before the first frame, and its counterpart after the second, so the two frames'
    // distance in time cannot exceed the difference.
    const double before = ModGlobFunct::TempoAttuale_usec() / 1000;
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(first, block(BloccoMisure)));
    // A copy of the display values, because the next frame overwrites them and the recording is
    // compared with what was shown at the time.
    const std::vector<int32_t> shownFirst = ModBlck::Blocco1Filtrato.Val;
    ModMain::PaginaAttiva = PaginaLogger;
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(liveFrame({{33, 2000}, {35, 0}, {42, 71}}), block(BloccoMisure)));
    const std::vector<int32_t> shownSecond = ModBlck::Blocco1Filtrato.Val;
    const double after = ModGlobFunct::TempoAttuale_usec() / 1000;

    ASSERT_EQ(ModBlck::NumTrameRegistrate(), 2);
    EXPECT_EQ(drawn, 1) << "drawn only while the logger page is in view";
    // Each frame gives back the values the displays showed, smoothed ones included, and its reply.
    EXPECT_EQ(ModBlck::TrameRegistrate.Valori(0), shownFirst);
    EXPECT_EQ(ModBlck::TrameRegistrate.Valori(1), shownSecond);
    EXPECT_NE(shownSecond[33], 2000) << "the pressure is smoothed, so the reply alone does not give it";
    EXPECT_EQ(ModBlck::TrameRegistrate.Valore(1, 42), 71);
    EXPECT_EQ(ModBlck::TrameRegistrate.Risposta(0), first) << "each record keeps the frame it came from";
    EXPECT_EQ(ModBlck::TrameRegistrate.TempoMs(0), 0) << "times count from the recording's first frame";
    EXPECT_GE(ModBlck::TrameRegistrate.TempoMs(1), 0);
    // The extra millisecond allows for rounding the times to whole milliseconds.
    EXPECT_LE(ModBlck::TrameRegistrate.TempoMs(1), after - before + 1);
    EXPECT_EQ(block(BloccoMisure).TempoMs, 0) << "the table's own record has no time";

    ModBlck::StatoLogger = 2;
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(liveFrame({{33, 3000}}), block(BloccoMisure)));
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), 2) << "a stopped recording takes no more frames";
}

// The engine speed depends on block 3 at the time of the frame, so a frame keeps it as shown.
TEST_F(InstalledCodec, RecordedSpeedSurvivesAChangeOfBlockThree) {
    ModBlck::TrameRegistrate.Svuota();
    ModBlck::StatoLogger = 1;
    ModMain::StatoComunicazione = StatoConnesso;
    ModMain::PaginaAttiva = PaginaGenerale;
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(liveFrame({{32, 5000}, {37, 1}}), block(BloccoMisure)));
    const int32_t shown = ModBlck::Blocco1Filtrato.Val[32];
    // A speed of 0 would stay 0 under any constant and the check below would prove nothing.
    ASSERT_GT(shown, 0);
    // A speed worked out again from the stored reply would now double; an unchanged one shows that
    // the value itself was stored.
    ModBlck::CostanteGiri *= 2;
    EXPECT_EQ(ModBlck::TrameRegistrate.Valore(0, 32), shown);
}

// A frame's time counts from the recording's first frame: across the point where the clock's
// milliseconds leave 32 bits it goes on rising, and a new recording starts again from 0.
TEST_F(InstalledCodec, RecordedTimesCountFromTheFirstFrameAndNeverGoBack) {
    constexpr double Wrap_usec = 2147483648.0 * 1000;   // 2^31 ms of uptime
    const Blocco frame = block(BloccoMisure);
    ModBlck::TrameRegistrate.Svuota();
    // The times are passed in, so no real clock is involved. From the first frame the distances
    // are 49.6, 99.6 and 149.7 ms, rounded to 50, 100 and 150. The third and fourth lie beyond
    // 2^31 ms of uptime.
    for (double t : {Wrap_usec - 50'000, Wrap_usec - 400, Wrap_usec + 49'600, Wrap_usec + 99'700})
        ModBlck::TrameRegistrate.AggiungiRicevuta(frame, t);
    std::vector<int32_t> times;
    for (int32_t i = 0; i < ModBlck::NumTrameRegistrate(); ++i) times.push_back(ModBlck::TrameRegistrate.TempoMs(i));
    EXPECT_EQ(times, (std::vector<int32_t>{0, 50, 100, 150}));

    ModBlck::TrameRegistrate.Svuota();
    ModBlck::TrameRegistrate.AggiungiRicevuta(frame, 7e12);
    // 3e12 microseconds are 3,000,000,000 ms, more than the 2,147,483,647 that fit, so the time is
    // held at that maximum instead of turning negative.
    ModBlck::TrameRegistrate.AggiungiRicevuta(frame, 7e12 + 3e12);
    EXPECT_EQ(ModBlck::TrameRegistrate.TempoMs(0), 0);
    EXPECT_EQ(ModBlck::TrameRegistrate.TempoMs(1), std::numeric_limits<int32_t>::max()) << "a recording past 24.8 days stays at the end";
}

// A configuration file loaded while working unconnected decodes its block-1 reply: that is no live
// frame and stays out of a recording; decoding a log's reply touches neither copy nor recording.
TEST_F(InstalledCodec, OnlyLiveFramesAreRecorded) {
    ModBlck::TrameRegistrate.Svuota();
    ModBlck::StatoLogger = 1;
    ModMain::PaginaAttiva = PaginaGenerale;
    // Logger on and frame valid: being unconnected is the one thing that keeps this frame out.
    ModMain::StatoComunicazione = StatoScollegato;
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(liveFrame({{33, 900}}), block(BloccoMisure)));
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), 0);

    ModMain::StatoComunicazione = StatoConnesso;
    const Blocco shown = ModBlck::Blocco1Filtrato;
    Blocco copy = block(BloccoMisure);
    // This call does the decoding and live conversions without the display copy or the recording.
    // Raw 1024 in element 35 gives 5000 mV, and the pressure comes out as 1500, unsmoothed.
    ASSERT_TRUE(ModBlck::DecodificaValori(liveFrame({{33, 1500}, {35, 1024}}), copy));
    EXPECT_EQ(copy.Val[33], 1500);
    EXPECT_EQ(copy.Val[35], 5000) << "the live conversions apply";
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), 0);
    EXPECT_EQ(ModBlck::Blocco1Filtrato.Val, shown.Val);
    EXPECT_EQ(ModBlck::Blocco1Filtrato.Risposta, shown.Risposta);
}

// Block 3 holds the coils in element 0 and the cylinders in element 1, the reverse of
// CalcolaCostanteGiri's argument order. 4 coils on 6 cylinders give 10,000,000; swapped they would
// give 22,500,000.
TEST_F(InstalledCodec, RpmConstantFollowsBlockThree) {
    setConfig(0, 4);
    setConfig(1, 6);
    ModBlck::AggiornaCostanteGiri();
    EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, 10000000.0f);
}

}  // namespace
