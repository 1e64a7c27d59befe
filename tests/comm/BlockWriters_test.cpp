// The main window's link steps against the fake unit: edit-list writes (the edit rule, the traffic,
// every failure), the block-5 write with its store command, the freeze-frame read and the polling.
#include "comm/BlockWriters.h"
#include "support/FakeLink.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using fake::bytes;
using fake::frameText;
using fake::modeText;
using fake::waitText;

// Bytes that are reproducible and differ from position to position. As 11 is odd, no value repeats
// within 128 bytes, so a shifted or swapped byte shows up in a comparison. The mask keeps them in
// 0 to 127. With seed 3 they run 3, 14, 25, 36.
ByteString Pattern(size_t n, int seed) {
    ByteString s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((seed + 11 * i) & 0x7F));
    return s;
}

// The read request of a block as raw bytes, converted from the hex text in the block table. Byte 3
// is the unit command, which the tests use to build a matching reply or to pick the request that
// fails.
ByteString ReadFrame(int block) {
    return ModGlobFunct::ConvertiHexInStringa(std::string(ModBlck::Blocchi[block].Richiesta));
}

class BlockWritersTest : public fake::LinkTest {
protected:
    // The base class sets up first because the link is used right after it. The pattern takes its
    // length from the data the fake unit already holds for the block, so the reply built from it
    // decodes. Link and table then start from the same values, and a later difference comes from
    // the writer under test.
    void SetUp() override {
        LinkTest::SetUp();
        unit3 = Pattern(fake::replyData(UnitReplyOf(BloccoConfigurazione)).size(), 3);
        link->setBlockData(BloccoConfigurazione, unit3);
        // The table starts with what the unit holds, as after a connection.
        ASSERT_TRUE(ModBlck::DecodificaMessaggio(fake::unitReply(0x0E, unit3), ModBlck::Blocchi[BloccoConfigurazione]));
        ModPipe::RispostaModo = 5;   // the mode the writers must put back
        // The fake link and the program's record must agree on mode 5. It differs from transfer
        // mode 2, so the two mode changes can be told apart in the trace.
        link->mode = 5;
    }
    ByteString UnitReplyOf(int block) {
        const ByteString data = link->blockData(block);
        return fake::unitReply(static_cast<uint8_t>(ReadFrame(block)[3]), data);
    }
    std::vector<int32_t>& Values(int block) { return ModBlck::Blocchi[block].Val; }

    // What the fake unit holds for the configuration block when a test begins; expected frames are
    // this with the edits applied.
    ByteString unit3;
};

TEST_F(BlockWritersTest, Block3EditsTravelAsReadPatchWriteReadInTransferMode) {
    ModBlck::ModificheBlocco3 = {Modifica{6, 1, 0}};   // six cylinders
    ASSERT_TRUE(BlockWriters::ScriviListaModifiche(BloccoConfigurazione, EcuScriviBlocco3, ModBlck::ModificheBlocco3));

    // Element 1 is 14 in the pattern, so finding 6 there proves that the edit arrived. The other
    // bytes must travel back as they were read.
    ByteString written = unit3;
    written[1] = 6;
    const std::vector<std::string> expected = {
        modeText(2), frameText(ReadFrame(BloccoConfigurazione)), frameText(EcuScriviBlocco3, written),
        frameText(ReadFrame(BloccoConfigurazione)), modeText(5)};
    EXPECT_EQ(link->trace(), expected);
    EXPECT_EQ(Values(BloccoConfigurazione)[1], 6);
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Risposta, fake::unitReply(0x0E, written));
    ASSERT_EQ(ModBlck::ModificheBlocco3.size(), 1u);   // the empty list: one record with index -1
    EXPECT_EQ(ModBlck::ModificheBlocco3[0].Indice, -1);
}

// A record is value, index, mask. With a mask above 0 the value only chooses between clearing and
// setting: 0xFF without the bits of 0x21 is 0xDE, and -5 sets 0x21 just as 1 would. With a mask of
// 0 or below the value replaces the whole element. Records apply in list order, each on the result
// of the one before: 0x10, then bit 0x01, gives 0x11.
TEST_F(BlockWritersTest, EditRuleOnOneElement) {
    struct Case {
        const char* name;
        uint8_t before;
        ListaModifiche edits;
        uint8_t after;
    };
    const std::vector<Case> cases = {
        {"mask with value 0 clears exactly its bits", 0xFF, {{0, 2, 0x21}}, 0xDE},
        {"mask with a negative value sets its bits", 0x00, {{-5, 2, 0x21}}, 0x21},
        {"mask 0 assigns", 0x33, {{7, 2, 0}}, 7},
        {"negative mask assigns", 0x33, {{9, 2, -1}}, 9},
        {"negative index is skipped", 0x33, {{9, -1, 0}}, 0x33},
        {"assign then mask, in list order", 0x00, {{0x10, 2, 0}, {1, 2, 0x01}}, 0x11},
        {"mask then assign: the assignment wins", 0x00, {{1, 2, 0x01}, {0x40, 2, 0}}, 0x40},
    };
    for (const Case& c : cases) {
        ByteString data = Pattern(7, 1);
        data[2] = static_cast<char>(c.before);
        link->setBlockData(BloccoStato, data);
        // A copy, because a successful write empties the list it is given and the cases are const.
        ListaModifiche lista = c.edits;
        ASSERT_TRUE(BlockWriters::ScriviListaModifiche(BloccoStato, EcuScriviBlocco2, lista)) << c.name;
        EXPECT_EQ(Values(BloccoStato)[2], c.after) << c.name;
        EXPECT_EQ(static_cast<uint8_t>(link->blockData(BloccoStato)[2]), c.after) << c.name;
    }
}

// The empty list still holds one record, with index -1, so it goes through the same five exchanges
// and the write carries the bytes just read.
TEST_F(BlockWritersTest, AListOfSkippedRecordsStillWritesTheBlockBackUnchanged) {
    ListaModifiche lista = ModBlck::ListaVuota();
    ASSERT_TRUE(BlockWriters::ScriviListaModifiche(BloccoConfigurazione, EcuScriviBlocco3, lista));
    const auto trace = link->trace();
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[2], frameText(EcuScriviBlocco3, unit3));
}

// Each of the five exchanges failing in turn: the saved mode goes back once more, nothing follows it,
// the list keeps its records, and the table never shows an edit the unit did not take.
TEST_F(BlockWritersTest, AFailureAtAnyStepRestoresTheModeAndKeepsTheUnitsValues) {
    // The steps are mode 2, read, write, read back, mode 5. The failed exchange is recorded too,
    // so the trace has step + 1 entries. At step 5 it is the mode change itself that fails and is
    // sent a second time, giving six.
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        // Both sides are reset on each round: from step 4 on the fake unit has already accepted
        // the write and would hold 6 instead of 14.
        link->setBlockData(BloccoConfigurazione, unit3);
        ASSERT_TRUE(ModBlck::DecodificaMessaggio(fake::unitReply(0x0E, unit3), ModBlck::Blocchi[BloccoConfigurazione]));
        link->clearRecording();
        prompts->shown.clear();
        link->failRequest(link->requestCount() + step, fake::Fault::BadLength);
        ListaModifiche lista = {Modifica{6, 1, 0}};

        EXPECT_FALSE(BlockWriters::ScriviListaModifiche(BloccoConfigurazione, EcuScriviBlocco3, lista));

        const auto trace = link->trace();
        ASSERT_EQ(trace.size(), static_cast<size_t>(step + 1));
        EXPECT_EQ(trace.back(), modeText(5));
        ASSERT_EQ(lista.size(), 1u);
        EXPECT_EQ(lista[0].Indice, 1);
        // Steps 1 to 4 end before the unit's new values were read back: the table holds the old ones.
        EXPECT_EQ(Values(BloccoConfigurazione)[1], step < 5 ? static_cast<uint8_t>(unit3[1]) : 6);
    }
}

// The index is checked after the first read, so that read and the two mode changes do appear, but
// no write frame. The list keeps its record.
TEST_F(BlockWritersTest, AnEditBeyondTheBlockIsRefusedBeforeAnythingIsWritten) {
    ListaModifiche lista = {Modifica{1, 5000, 0}};
    EXPECT_FALSE(BlockWriters::ScriviListaModifiche(BloccoConfigurazione, EcuScriviBlocco3, lista));
    const std::vector<std::string> expected = {modeText(2), frameText(ReadFrame(BloccoConfigurazione)), modeText(5)};
    EXPECT_EQ(link->trace(), expected);
    EXPECT_EQ(lista[0].Indice, 5000);
}

// The longer wait is set after the block is written and covers the store command alone; the normal
// one is back before the production block is read again. The callback runs on success.
TEST_F(BlockWritersTest, Block5IsWrittenAndStoredBetweenTheTwoWaits) {
    const ByteString trama = fake::unitRequest(EcuScriviBlocco5, Pattern(12, 9));
    bool refreshed = false;
    ASSERT_TRUE(BlockWriters::ScriviBlocco5(trama, [&] { refreshed = true; }));
    const std::vector<std::string> expected = {modeText(2),
                                               frameText(trama),
                                               fake::longWaitText(),
                                               frameText(EcuMemorizza),
                                               fake::normalWaitText(),
                                               frameText(ReadFrame(BloccoProduzione)),
                                               modeText(5)};
    EXPECT_EQ(link->trace(), expected);
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(link->storeCount, 1);
}

TEST_F(BlockWritersTest, Block5StopsAtAFailedStoreWithoutRefreshing) {
    // The failure is tied to the store command, not to a position, so the three exchanges before
    // it succeed.
    link->failUnitCommand(EcuMemorizza, fake::Fault::BadLength);
    bool refreshed = false;
    EXPECT_FALSE(BlockWriters::ScriviBlocco5(fake::unitRequest(EcuScriviBlocco5, Pattern(12, 9)), [&] { refreshed = true; }));
    const auto trace = link->trace();
    EXPECT_EQ(trace.back(), modeText(5));
    EXPECT_EQ(trace.size(), 5u);   // mode, frame, long wait, store, mode back
    EXPECT_FALSE(refreshed);
}

TEST_F(BlockWritersTest, ALongWaitAbove65535MillisecondsTravelsAsItsLow16Bits) {
    ModBlck::AttesaGlobale_usec = 100000;
    ModBlck::MolAttesaGlobale = 700;   // 70,000 ms = 0x11170
    EXPECT_EQ(BlockWriters::InviaAttesa(BlockWriters::AttesaLungaMs()), EsitoOk);
    // The low half of 0x11170 is 0x1170, or 4464 ms, sent low byte first as 70 11 and followed by
    // two zero bytes.
    EXPECT_EQ(link->trace().back(), "8:" + fake::hex(bytes("70 11 00 00")));
}

TEST_F(BlockWritersTest, AFailedFreezeFrameReadIsNoFailureAndLeavesBlock10) {
    Blocco before = ModBlck::Blocchi[BloccoFreezeFrame];
    link->failUnitCommand(static_cast<uint8_t>(ReadFrame(BloccoFreezeFrame)[3]), fake::Fault::ShortFrame);
    // The failed read is reported as success and is not tried again: the trace holds a single
    // frame, with no mode change around it.
    EXPECT_EQ(BlockWriters::LeggiFreezeFrame(), EsitoOk);
    EXPECT_EQ(ModBlck::Blocchi[BloccoFreezeFrame].Val, before.Val);
    EXPECT_EQ(ModBlck::Blocchi[BloccoFreezeFrame].Risposta, before.Risposta);
    EXPECT_EQ(link->trace(), std::vector<std::string>{frameText(ReadFrame(BloccoFreezeFrame))});
}

// Block 1 is read on every call. Block 2 comes on calls 1, 6 and 16 and block 4 on call 11, so
// after the first call the two alternate five calls apart.
TEST_F(BlockWritersTest, PollingReadsBlock2AndBlock4OnceEveryTenCalls) {
    // Blocks read by each call, from the first call of the run.
    const std::vector<std::vector<int>> expected = {{1, 2}, {1}, {1}, {1}, {1}, {1, 2}, {1}, {1},
                                                    {1},    {1}, {1, 4}, {1}, {1}, {1}, {1}, {1, 2}};
    uint8_t counter = 0;
    for (size_t call = 0; call < expected.size(); ++call) {
        link->clearRecording();
        BlockWriters::LeggiBlocchiCiclici(counter);
        std::vector<std::string> reads;
        for (int b : expected[call]) reads.push_back(frameText(ReadFrame(b)));
        EXPECT_EQ(link->trace(), reads) << "call " << call + 1;
    }
    // Sixteen calls leave 6 because the counter has started over once, ten calls back.
    EXPECT_EQ(counter, 6);
}

TEST_F(BlockWritersTest, AFailedLiveReadLeavesTheLiveValuesAsTheyWere) {
    // Starting from 1 makes both calls below read block 1 alone, as calls 2 and 3 do in the
    // polling sequence.
    uint8_t counter = 1;
    ByteString live = Pattern(95, 5);
    link->setBlockData(BloccoMisure, live);
    BlockWriters::LeggiBlocchiCiclici(counter);
    // Taken after a good read, so the comparison is with real live values. The filtered values are
    // kept apart from the block and need their own check.
    const Blocco before = ModBlck::Blocchi[BloccoMisure];
    const std::vector<int32_t> filtered = ModBlck::Blocco1Filtrato.Val;
    link->failUnitCommand(0x0C, fake::Fault::ShortFrame);
    BlockWriters::LeggiBlocchiCiclici(counter);
    EXPECT_EQ(ModBlck::Blocchi[BloccoMisure].Val, before.Val);
    EXPECT_EQ(ModBlck::Blocchi[BloccoMisure].Risposta, before.Risposta);
    EXPECT_EQ(ModBlck::Blocco1Filtrato.Val, filtered);
    EXPECT_EQ(counter, 3);   // the counter advances all the same
}

}  // namespace
