// Prepared block writes and error clearing: which frames go in which order, what is re-read, and
// what a failure leaves.
#include "link/ModBlck.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>

using fake::frameText;
using fake::modeText;
using Trace = std::vector<std::string>;

namespace {

// The link mode in force before each test. It differs from the mode 2 that error clearing switches
// to, so the trace shows whether the old mode was restored.
constexpr uint8_t SavedMode = 5;

class PreparedWrites : public fake::LinkTest {
protected:
    // The recording is cleared last, so each trace holds only the requests of the test itself and
    // not the mode change made here.
    void SetUp() override {
        fake::LinkTest::SetUp();
        ASSERT_EQ(ModPipe::InviaComando(LineaImpostaModo, ByteString(1, static_cast<char>(SavedMode)), 30000), EsitoOk);
        // Each frame carries its block number as first value. After a write and its re-read,
        // Val[0] of block 8 is 8, which tells at once whose data came back.
        ModBlck::TramaBlocco8 = prepare(0x3A, BloccoCompensazioneGas, 8);
        ModBlck::TramaBlocco7 = prepare(0x39, BloccoCompensazioneRiduttore, 7);
        ModBlck::TramaBlocco9 = prepare(0x3B, BloccoCompensazionePressione, 9);
        ModBlck::TramaBlocco6 = prepare(0x3D, BloccoRitardoCommutazione, 6);
        link->clearRecording();
    }
    // A page's prepared frame: a copy of the block with its first element changed, encoded.
    static ByteString prepare(uint8_t command, int block, int32_t first) {
        // Changing a copy leaves the table as it was. A new value found there later can therefore
        // only have come from a re-read, not from the preparation.
        Blocco copy = ModBlck::Blocchi[static_cast<size_t>(block)];
        copy.Val[0] = first;
        ByteString data;
        ModBlck::CodificaMessaggio(data, copy);
        return ModBlck::CreaTrama(0x41, 0x02, command, data);
    }
    static std::string read(int block) {
        // The trace text expected for reading a block: the link command 6 (LineaTrama), then the
        // bytes of the block's stored request, which is kept as hex text.
        return "6:" + fake::hex(ModGlobFunct::ConvertiHexInStringa(ModBlck::Blocchi[static_cast<size_t>(block)].Richiesta));
    }
};

TEST_F(PreparedWrites, CompensationSelection) {
    const std::string w8 = frameText(ModBlck::TramaBlocco8), w7 = frameText(ModBlck::TramaBlocco7),
                      w9 = frameText(ModBlck::TramaBlocco9);
    struct Case {
        int32_t selection;
        Trace expected;
    };
    // The full selection goes 8, 7, 9, and each write is followed by its own re-read before the
    // next one starts. Selection 5 matches no block: nothing is sent, and the call still reports
    // success.
    for (const Case& c : {Case{CompTutte, {w8, read(8), w7, read(7), w9, read(9)}}, Case{CompTempGas, {w8, read(8)}},
                          Case{CompTempRiduttore, {w7, read(7)}}, Case{CompPressione, {w9, read(9)}}, Case{5, {}}}) {
        link->clearRecording();
        ModBlck::SelezioneCompensazione = c.selection;
        EXPECT_TRUE(ModBlck::ScriviCompensazioni()) << c.selection;
        EXPECT_EQ(link->trace(), c.expected) << c.selection;
    }
    EXPECT_EQ(ModBlck::Blocchi[8].Val[0], 8) << "the re-read brings the unit's values into the table";
    EXPECT_EQ(ModBlck::Blocchi[9].Val[0], 9);
}

TEST_F(PreparedWrites, FailedWriteStopsTheRest) {
    ModBlck::SelezioneCompensazione = CompTutte;
    // 0x39 is the command in the frame prepared for block 7, so the first write succeeds and the
    // second fails.
    link->failUnitCommand(0x39, fake::Fault::NoReply);
    EXPECT_FALSE(ModBlck::ScriviCompensazioni());
    // The trace ends at the failed write: block 7 is not re-read and block 9 is never written.
    // Block 8 keeps its new values, as nothing is rolled back.
    EXPECT_EQ(link->trace(), (Trace{frameText(ModBlck::TramaBlocco8), read(8), frameText(ModBlck::TramaBlocco7)}));
    EXPECT_EQ(ModBlck::Blocchi[8].Val[0], 8);
    EXPECT_EQ(ModBlck::Blocchi[7].Val[0], 0);
}

TEST_F(PreparedWrites, ChangeoverDelaysAreWrittenAndReread) {
    ASSERT_TRUE(ModBlck::ScriviBlocco6());
    EXPECT_EQ(link->trace(), (Trace{frameText(ModBlck::TramaBlocco6), read(6)}));
    EXPECT_EQ(ModBlck::Blocchi[6].Val[0], 6);

    link->clearRecording();
    link->failUnitCommand(0x3C, fake::Fault::ShortFrame);
    // The unit now holds other data than the table. Had the short answer been decoded, Val[0]
    // would no longer be the 6 from the first write.
    link->setBlockData(BloccoRitardoCommutazione, ByteString(24, '\x07'));
    EXPECT_FALSE(ModBlck::ScriviBlocco6()) << "a short re-read is a failed re-read";
    EXPECT_EQ(ModBlck::Blocchi[6].Val[0], 6);

    link->clearRecording();
    ModBlck::TramaBlocco6.clear();
    EXPECT_FALSE(ModBlck::ScriviBlocco6()) << "nothing was prepared";
    EXPECT_TRUE(link->requests().empty());
}

TEST_F(PreparedWrites, ErrorClearingWaitsThenRereadsTheMemory) {
    ModBlck::PauseScale = 0.1;
    // Gives the table a non-zero error memory first, so the 0 at the end proves that it was
    // re-read after the clearing.
    link->setBlockData(BloccoErrori, ByteString(64, '\x01'));
    ASSERT_EQ(ModBlck::LeggiBlocco(BloccoErrori), EsitoOk);
    link->clearRecording();

    ASSERT_TRUE(ModBlck::CancellaErrori());
    EXPECT_EQ(link->trace(), (Trace{modeText(2), "6:41 02 03 14 54", read(4), modeText(SavedMode)}));
    const std::vector<fake::Request>& r = link->requests();
    // Request 1 is the clearing and request 2 the re-read. 2.5 s × 0.1 is 250'000 µs, and the 5 %
    // tolerance accepts anything from 237'500 µs.
    EXPECT_GE(r[2].timeUsec - r[1].timeUsec, 250000 * 0.95) << "2.5 s at a tenth of the pause";
    EXPECT_EQ(ModBlck::Blocchi[4].Val[0], 0);
}

TEST_F(PreparedWrites, ErrorClearingFailureKeepsTheMemoryAndTheTransferMode) {
    link->setBlockData(BloccoErrori, ByteString(64, '\x02'));
    ASSERT_EQ(ModBlck::LeggiBlocco(BloccoErrori), EsitoOk);
    link->clearRecording();
    // Here the re-read goes unanswered. The clearing request has already gone out, so the call
    // fails with the old values still in the table.
    link->failUnitCommand(0x0F, fake::Fault::NoReply);
    EXPECT_FALSE(ModBlck::CancellaErrori());
    EXPECT_EQ(link->trace(), (Trace{modeText(2), "6:41 02 03 14 54", read(4)}));
    EXPECT_EQ(ModBlck::Blocchi[4].Val[0], 2);
    EXPECT_EQ(link->mode, 2) << "the saved mode is sent back only after success";
}

}  // namespace
