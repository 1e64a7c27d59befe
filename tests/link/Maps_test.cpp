// Map transactions: the exact link traffic of reads and writes, the wire order, the mark limits,
// and what a failure at each step leaves behind.
#include "link/ModBlck.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>

using fake::bytes;
using fake::frameText;
using fake::modeText;
using Trace = std::vector<std::string>;

namespace {

// Must differ from 2, the mode a transaction switches to, or the traces could not tell giving the
// mode back from entering the transfer.
constexpr uint8_t SavedMode = 5;

// Payload that names one of the five chunks: offset low byte first, then the length. The last
// chunk takes the remainder, since 4 * 110 + 112 = 552 = 23 rows * 24 columns. Chunk 3 starts at
// 330 = 0x14A and gives 4A 01 6E.
ByteString chunkAddress(int chunk) {
    const int offset = chunk * 110;
    return {static_cast<char>(offset & 0xFF), static_cast<char>(offset >> 8), static_cast<char>(chunk == 4 ? 112 : 110)};
}
std::string chunkRead(uint8_t command, int chunk) { return frameText(command, chunkAddress(chunk)); }

// Gives the unit known map and parameter contents and a mode to return to. The recording is
// cleared last, so that a trace starts with the transaction under test and not with the mode
// command sent here.
class MapTransactions : public fake::LinkTest {
protected:
    void SetUp() override {
        fake::LinkTest::SetUp();
        // The link is in some mode of its own that every transaction must give back.
        ASSERT_EQ(ModPipe::InviaComando(LineaImpostaModo, ByteString(1, static_cast<char>(SavedMode)), 30000), EsitoOk);
        // The values wrap at 256 but still tell chunks apart: 110 cells further on, k * 7 has
        // grown by 770, which is 2 modulo 256, so chunks put in the wrong place would show.
        for (size_t k = 0; k < 552; ++k) {
            link->mapCorrection[k] = static_cast<uint8_t>(k * 7);
            link->mapObd[k] = static_cast<uint8_t>(k * 3 + 1);
        }
        const uint8_t params[16] = {8, 21, 10, 15, 20, 5, 6, 7, 8, 9, 0x12, 16, 20, 40, 10, 12};
        std::copy(std::begin(params), std::end(params), link->mapParameters.begin());
        link->clearRecording();
    }
    static Mappa filled(uint8_t v) {
        Mappa m;
        for (auto& row : m) row.fill(v);
        return m;
    }
};

TEST_F(MapTransactions, ReadTravelsColumnAfterColumn) {
    Mappa map = filled(0);
    ParametriMappaT params{};
    ASSERT_EQ(ModBlck::LeggiMappa(map, params), EsitoOk);

    // The order is part of the contract: transfer mode, the five chunks in rising offset, the
    // parameters, and the old mode last.
    Trace expected = {modeText(2)};
    for (int c = 0; c < 5; ++c) expected.push_back(chunkRead(0x12, c));
    expected.push_back(frameText(0x31));
    expected.push_back(modeText(SavedMode));
    EXPECT_EQ(link->trace(), expected);
    EXPECT_EQ(expected[1], "6:41 02 06 12 00 00 6E 39");
    EXPECT_EQ(expected[4], "6:41 02 06 12 4A 01 6E 72");
    EXPECT_EQ(expected[6], "6:41 02 03 31 71");

    // A cell's wire offset is column * 23 + row. Row 2 of column 1 is offset 25, for example, and
    // must hold 25 * 7 = 175.
    for (size_t r = 0; r < 23; ++r)
        for (size_t c = 0; c < 24; ++c) ASSERT_EQ(map[r][c], static_cast<uint8_t>((c * 23 + r) * 7)) << r << "," << c;
    EXPECT_EQ(params[10], 0x12);
    EXPECT_EQ(params[15], 12);
}

// Marks out of range are moved to the nearest limit, not refused: X1 goes from 25 to 14 and from 0
// to 2, X2 from 30 to 22 and from 5 to 11, Y1 from 1 to 3, Y2 from 2 to 5. Y3 passes as it is,
// even at 250.
TEST_F(MapTransactions, ReadLimitsTheEditorsMarks) {
    struct Case {
        std::array<uint8_t, 5> in, out;   // X1, X2, Y1, Y2, Y3
    };
    for (const Case& c : {Case{{25, 30, 1, 2, 250}, {14, 22, 3, 5, 250}}, Case{{0, 5, 10, 15, 20}, {2, 11, 10, 15, 20}},
                          Case{{14, 22, 18, 21, 7}, {14, 22, 18, 21, 7}}, Case{{9, 21, 2, 5, 9}, {9, 21, 3, 5, 9}}}) {
        std::copy(c.in.begin(), c.in.end(), link->mapParameters.begin());
        Mappa map{};
        ParametriMappaT params{};
        ASSERT_EQ(ModBlck::LeggiMappa(map, params), EsitoOk);
        EXPECT_EQ((std::array<uint8_t, 5>{params[0], params[1], params[2], params[3], params[4]}), c.out);
    }
}

// The caller's map and parameters are filled only when everything has been read. In the last case
// all five chunks have arrived and the map must still hold its AA bytes.
TEST_F(MapTransactions, FailedReadChangesNothingAndKeepsTransferMode) {
    struct Case {
        const char* what;
        uint8_t command;
        int occurrence;
        fake::Fault fault;
        int32_t result;
    };
    // The occurrence counts frames of that one command, so 3 is the third chunk. A unit that
    // answers with status 0 completes the exchange but sends no data, hence the result for short
    // data and not a time-out.
    for (const Case& c : {Case{"third chunk times out", 0x12, 3, fake::Fault::NoReply, EsitoTimeout},
                          Case{"short chunk", 0x12, 2, fake::Fault::ShortFrame, EsitoDatiCorti},
                          Case{"unit silent on the parameters", 0x31, 1, fake::Fault::StatusZero, EsitoDatiCorti}}) {
        SCOPED_TRACE(c.what);
        link->clearRecording();
        link->failUnitCommand(c.command, c.fault, c.occurrence);
        Mappa map = filled(0xAA);
        ParametriMappaT params;
        params.fill(0xBB);
        EXPECT_EQ(ModBlck::LeggiMappa(map, params), c.result);
        EXPECT_EQ(map, filled(0xAA));
        EXPECT_TRUE(std::all_of(params.begin(), params.end(), [](uint8_t b) { return b == 0xBB; }));
        EXPECT_NE(link->trace().back(), modeText(SavedMode)) << "the mode is given back only after success";
        // Give the mode back for the next case.
        ASSERT_EQ(ModPipe::InviaComando(LineaImpostaModo, ByteString(1, static_cast<char>(SavedMode)), 30000), EsitoOk);
    }
}

// The second map has no parameters, so no 0x31 frame follows its chunks. Row 22, column 23 is
// offset 551, the last byte on the wire.
TEST_F(MapTransactions, SecondMapReadFillsOnlyAfterTheModeIsBack) {
    Mappa map = filled(0);
    ASSERT_EQ(ModBlck::LeggiMappaObd(map), EsitoOk);
    Trace expected = {modeText(2)};
    for (int c = 0; c < 5; ++c) expected.push_back(chunkRead(0x16, c));
    expected.push_back(modeText(SavedMode));
    EXPECT_EQ(link->trace(), expected);
    EXPECT_EQ(map[22][23], link->mapObd[551]);

    // Only the command that gives the mode back fails here; all chunks arrive before it, and the
    // map must still stay untouched.
    link->failWhen([](const fake::Request& r) { return r.command == LineaImpostaModo && r.payload[0] == SavedMode; },
                   fake::Fault::NoReply);
    Mappa untouched = filled(0x44);
    EXPECT_EQ(ModBlck::LeggiMappaObd(untouched), EsitoTimeout);
    EXPECT_EQ(untouched, filled(0x44));
}

// ---- Writes

class MapWrites : public MapTransactions {
protected:
    // Zeroes the correction map and the parameters in the unit, so that filled(0) and empty
    // parameters are a true old image for the writes.
    void SetUp() override {
        MapTransactions::SetUp();
        for (size_t k = 0; k < 552; ++k) link->mapCorrection[k] = 0;
        link->mapParameters.fill(0);
        link->clearRecording();
    }
    // Sets the cell at wire offset k in a map.
    static void setOffset(Mappa& m, size_t k, uint8_t v) { m[k % 23][k / 23] = v; }
    // The expected write frame: the chunk's address, then its bytes taken column after column from
    // the map.
    std::string chunkWrite(int chunk, const Mappa& m) {
        ByteString wire(552, '\0');
        for (size_t k = 0; k < 552; ++k) wire[k] = static_cast<char>(m[k % 23][k / 23]);
        const size_t length = chunk == 4 ? 112 : 110;
        return frameText(0x13, chunkAddress(chunk) + wire.substr(static_cast<size_t>(chunk) * 110, length));
    }
};

// The offsets lie at chunk borders: 439 is the last byte of chunk 3 and 440 the first of chunk 4.
// With no change only the two mode commands travel. All writes come before the first read-back.
TEST_F(MapWrites, OnlyChangedChunksTravelAndAreReadBack) {
    struct Case {
        std::vector<size_t> offsets;
        std::vector<int> chunks;
    };
    for (const Case& c : {Case{{}, {}}, Case{{115}, {1}}, Case{{439}, {3}}, Case{{440}, {4}}, Case{{0, 551}, {0, 4}}}) {
        link->clearRecording();
        const Mappa old = filled(0);
        Mappa changed = old;
        for (size_t k : c.offsets) setOffset(changed, k, 0x5A);
        // ScriviMappa overwrites its first argument with what it reads back, so the expected
        // frames need a copy of what was passed in.
        const Mappa passed = changed;
        ParametriMappaT params{}, oldParams{};
        ASSERT_TRUE(ModBlck::ScriviMappa(changed, old, params, oldParams));

        Trace expected = {modeText(2)};
        for (int chunk : c.chunks) expected.push_back(chunkWrite(chunk, passed));
        for (int chunk : c.chunks) expected.push_back(chunkRead(0x12, chunk));
        expected.push_back(modeText(SavedMode));
        EXPECT_EQ(link->trace(), expected);
        EXPECT_EQ(changed, passed) << "the unit gave back what was written";
        for (size_t k : c.offsets) EXPECT_EQ(link->mapCorrection[k], 0x5A);
        // Put the unit back for the next case.
        link->mapCorrection.fill(0);
    }
}

// 112 data bytes and 3 address bytes make a length byte of 115 + 3 = 118 (0x76), where the other
// chunks have 0x74.
TEST_F(MapWrites, LastChunkFrameCarriesItsOwnLength) {
    Mappa changed = filled(0);
    setOffset(changed, 440, 1);
    ParametriMappaT p{}, q{};
    ASSERT_TRUE(ModBlck::ScriviMappa(changed, filled(0), p, q));
    const ByteString frame = link->unitFrames().front();
    EXPECT_EQ(static_cast<uint8_t>(frame[2]), 0x76);
    EXPECT_EQ(fake::hex(frame.substr(4, 3)), "B8 01 70");
}

TEST_F(MapWrites, ParametersAloneTakeTheUnitsBytes) {
    ParametriMappaT params{}, oldParams{};
    params[11] = 16;
    // The unit keeps its own idea of byte 5.
    link->frameHook = [this](const ByteString& f) -> std::optional<ByteString> {
        // An empty optional leaves the frame to the fake's usual answer; only the parameter read
        // is replaced.
        if (static_cast<uint8_t>(f[3]) != 0x31) return std::nullopt;
        ByteString data(link->mapParameters.begin(), link->mapParameters.end());
        data[5] = 9;
        return fake::unitReply(0x31, data);
    };
    Mappa map = filled(0);
    // Built before the write, because the read-back changes byte 5 of params from 0 to 9.
    const Trace expected = {modeText(2), frameText(0x32, ByteString(params.begin(), params.end())), frameText(0x31),
                            modeText(SavedMode)};
    ASSERT_TRUE(ModBlck::ScriviMappa(map, filled(0), params, oldParams));
    EXPECT_EQ(link->trace(), expected);
    EXPECT_EQ(params[11], 16);
    EXPECT_EQ(params[5], 9);
}

// Offsets 115 and 120 both lie in chunk 1, so one write and one read-back cover the accepted cell
// and the refused one.
TEST_F(MapWrites, ReadBackReplacesTheWrittenChunk) {
    // The unit refuses one cell: its read-back is what the map must hold afterwards.
    link->afterFrame = [this](const ByteString& f) {
        if (static_cast<uint8_t>(f[3]) == 0x13) link->mapCorrection[120] = 0x01;
    };
    Mappa map = filled(0);
    setOffset(map, 115, 7);
    setOffset(map, 120, 7);
    ParametriMappaT params{};
    // The unit holds 0 here, so a needless read-back of the parameters would turn the 42 into 0.
    params[3] = 42;
    const ParametriMappaT same = params;
    ASSERT_TRUE(ModBlck::ScriviMappa(map, filled(0), params, same));
    EXPECT_EQ(map[115 % 23][115 / 23], 7);
    EXPECT_EQ(map[120 % 23][120 / 23], 1);
    EXPECT_EQ(params, same) << "unchanged parameters are neither sent nor replaced";
}

// After a failure the map holds what the unit is known to hold: the new bytes of a chunk whose
// write the unit answered, the old image elsewhere. The parameters keep what the caller passed.
TEST_F(MapWrites, FailureAtAnyStepGivesTheModeBackAndLeavesTheUnitsMap) {
    // A write with one changed chunk and changed parameters makes five exchanges before the last
    // mode command: mode 2, chunk write, parameter write, chunk read-back, parameter read-back.
    Mappa base = filled(0);
    // Offset 300 lies in chunk 2 (220 to 329), the one chunk that differs from the old image
    // passed in.
    setOffset(base, 300, 3);
    ParametriMappaT baseParams{};
    baseParams[0] = 9;
    for (int failing = 1; failing <= 5; ++failing) {
        SCOPED_TRACE("failing exchange " + std::to_string(failing));
        link->clearRecording();
        // Counted from the requests made so far, so that each round fails its own exchange
        // whatever went before.
        link->failRequest(link->requestCount() + failing, fake::Fault::NoReply);
        Mappa map = base;
        ParametriMappaT params = baseParams;
        EXPECT_FALSE(ModBlck::ScriviMappa(map, filled(0), params, ParametriMappaT{}));
        EXPECT_EQ(map, failing <= 2 ? filled(0) : base) << "the chunk counts as taken once its write was answered";
        EXPECT_EQ(params, baseParams);
        EXPECT_EQ(link->trace().back(), modeText(SavedMode));
        // The exchanges up to the failing one, plus the mode command: nothing else is sent after a
        // failure.
        EXPECT_EQ(link->trace().size(), static_cast<size_t>(failing) + 1);
    }
}

// The write was answered before the read-back came short, so the map keeps the new value although
// the call reports failure.
TEST_F(MapWrites, ShortReadBackIsAFailure) {
    Mappa map = filled(0);
    setOffset(map, 10, 1);
    ParametriMappaT p{}, q{};
    link->failUnitCommand(0x12, fake::Fault::ShortFrame);
    EXPECT_FALSE(ModBlck::ScriviMappa(map, filled(0), p, q));
    EXPECT_EQ(map[10][0], 1);
    EXPECT_EQ(link->trace().back(), modeText(SavedMode));
}

TEST_F(MapWrites, SecondMapUsesItsOwnCommands) {
    Mappa map = filled(0);
    setOffset(map, 250, 2);
    const Mappa passed = map;
    ASSERT_TRUE(ModBlck::ScriviMappaObd(map, filled(0)));
    const Trace t = link->trace();
    ASSERT_EQ(t.size(), 4u);
    // Command 0x17 with offset 220 (DC 00), the start of chunk 2, which holds offset 250.
    EXPECT_EQ(t[1].substr(0, 20), "6:41 02 74 17 DC 00 ");
    EXPECT_EQ(t[2], chunkRead(0x16, 2));
    EXPECT_EQ(link->mapObd[250], 2);
    EXPECT_EQ(map, passed);
}

}  // namespace
