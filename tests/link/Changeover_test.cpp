// The changeover and the block-3 sequence against a fake unit: fuel target, mode-bit handling,
// polls, injector state steps, and what a failure at each exchange leaves.
#include "link/ModBlck.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>

using fake::frameText;
using fake::modeText;
using Trace = std::vector<std::string>;

namespace {

// Differs from the mode 2 that the traces open with, so a trace ending in modeText(SavedMode)
// proves that the old mode went back and was not simply left alone.
constexpr uint8_t SavedMode = 5;
const std::string Read2 = frameText(0x0D);
const std::string Read3 = frameText(0x0E);

// Puts unit and table into the same known state before a test: mode 5, block 2 with fuel 0
// selected and in use, block 3 with 4 coils, 4 cylinders and its other bytes 0. A test then
// changes the fake unit's data through the setters, runs a transaction and compares the recorded
// traffic with frames built by the same helpers.
class UnitTransaction : public fake::LinkTest {
protected:
    void SetUp() override {
        fake::LinkTest::SetUp();
        ASSERT_EQ(ModPipe::InviaComando(LineaImpostaModo, ByteString(1, static_cast<char>(SavedMode)), 30000), EsitoOk);
        setBlock2(0, 0, 0x40);
        // Sized to the full 75 data bytes first, because setInjector and write3With index into it
        // without a length check.
        block3 = ByteString(75, '\0');
        block3[0] = 4;   // coils
        block3[1] = 4;   // cylinders
        link->setBlockData(BloccoConfigurazione, block3);
        // The two reads copy the unit's data into the table. Recording is cleared after them, so a
        // trace holds nothing of this preparation.
        ASSERT_EQ(ModBlck::LeggiBlocco(BloccoStato), EsitoOk);
        ASSERT_EQ(ModBlck::LeggiBlocco(BloccoConfigurazione), EsitoOk);
        link->clearRecording();
    }

    // Block 2 as the unit holds it: selection, fuel in use, option bits.
    static ByteString block2Data(int selected, int active, int options) {
        return {static_cast<char>(selected), static_cast<char>(active), static_cast<char>(options), 0, 0, 0, 0};
    }
    // Changes what the unit holds, not the table; the code under test sees it at its next read of
    // block 2.
    void setBlock2(int selected, int active, int options) {
        link->setBlockData(BloccoStato, block2Data(selected, active, options));
    }
    // The expected write of block 2, command 0x10. Its arguments are in the same order as
    // setBlock2, so write2(3, 0, 0x41) means selection 3, fuel 0 still in use, mode bit set on top
    // of 0x40.
    static std::string write2(int selected, int active, int options) {
        return frameText(0x10, block2Data(selected, active, options));
    }
    // Injector i's state sits at data byte 21 - i of block 3.
    void setInjector(int i, int state) {
        // Injector 0 is at byte 21 and injector 7 at byte 14. The change stays in the member too,
        // so later expected frames are built on it.
        block3[static_cast<size_t>(21 - i)] = static_cast<char>(state);
        link->setBlockData(BloccoConfigurazione, block3);
    }
    // Starts from the block as the test arranged it, not from what the unit holds now. An expected
    // frame therefore also proves that the bytes outside the named injectors went out unchanged. A
    // negative cylinder count leaves byte 1 as arranged.
    std::string write3With(const std::vector<std::pair<int, int>>& states, int cylinders = -1) {
        ByteString data = block3;
        if (cylinders >= 0) data[1] = static_cast<char>(cylinders);
        for (auto [i, s] : states) data[static_cast<size_t>(21 - i)] = static_cast<char>(s);
        return frameText(0x11, data);
    }
    // Reads the unit's present data, including what an afterFrame hook changed, whereas block3
    // keeps the arranged state.
    int unitInjector(int i) const { return static_cast<uint8_t>(link->blockData(BloccoConfigurazione)[static_cast<size_t>(21 - i)]); }

    // Runs a transaction once to learn its traffic, then again with each exchange but the last
    // failing in turn.
    void expectFailureAtEveryStep(const std::function<void()>& arrange, const std::function<bool()>& run) {
        arrange();
        link->clearRecording();
        ASSERT_TRUE(run());
        const size_t exchanges = link->requests().size();
        // The last exchange is left out because it is the one that gives the mode back, which is
        // what the check on the trace's end looks for.
        for (size_t failing = 1; failing < exchanges; ++failing) {
            SCOPED_TRACE("failing exchange " + std::to_string(failing));
            arrange();
            // Copied after arrange and before the run. Arrange may leave the unit different from
            // the table, so the comparison is with the table as it stood, not with the unit.
            const Blocco table2 = ModBlck::Blocchi[2], table3 = ModBlck::Blocchi[3];
            link->clearRecording();
            // The request to fail is given as a running number: the count so far plus the step.
            // With failing = 1 it is the first request of the coming run.
            link->failRequest(link->requestCount() + static_cast<int>(failing), fake::Fault::NoReply);
            EXPECT_FALSE(run());
            EXPECT_EQ(link->trace().back(), modeText(SavedMode)) << "the saved mode goes back after a failure";
            EXPECT_EQ(ModBlck::Blocchi[2].Val, table2.Val);
            EXPECT_EQ(ModBlck::Blocchi[3].Val, table3.Val);
            EXPECT_EQ(ModBlck::Blocchi[3].Risposta, table3.Risposta);
        }
    }

    ByteString block3;
};

// ---- Changeover

class Changeover : public UnitTransaction {
protected:
    // The unit changes fuel as soon as it is told, when it holds the mode bit.
    void unitFollowsSelection() {
        link->afterFrame = [this](const ByteString& f) {
            // Byte 3 of a frame is its command; replies to reads and mode changes must not trigger
            // the fuel change.
            if (static_cast<uint8_t>(f[3]) != 0x10) return;
            ByteString d = link->blockData(BloccoStato);
            // With the bit clear, a new selection alone changes nothing. After write2(3, 0, 0x41)
            // the unit holds 3, 3, 0x41, which the next poll reads.
            if (d[2] & 1) d[1] = d[0];
            link->setBlockData(BloccoStato, d);
        };
    }
};

// In these cases the target is 3 when fuel 0 is in use and injector 0 is not in state 3; otherwise
// it is 0. The old selection does not decide: with 3 selected and 0 in use, injector 0 in state 1
// gives 3 and in state 3 gives 0.
TEST_F(Changeover, TargetFuel) {
    struct Case {
        int selected, active, injector0;
        int target;
    };
    for (const Case c : {Case{0, 0, 0, 3}, Case{3, 0, 1, 3}, Case{3, 0, 3, 0}, Case{0, 3, 1, 0}, Case{3, 3, 1, 0},
                         Case{0, 1, 0, 0}}) {
        setBlock2(c.selected, c.active, 0x01);   // bit already set: the selection is the only write
        setInjector(0, c.injector0);
        link->clearRecording();
        ASSERT_TRUE(ModBlck::EseguiCommutazione());
        const ByteString written = link->blockData(BloccoStato);
        EXPECT_EQ(written[0], c.target) << "selected " << c.selected << ", active " << c.active << ", injector 0 in "
                                         << c.injector0;
    }
}

// Options go 0x40, 0x41, 0x40. The bit is first written with the selection unchanged, then both
// blocks are read again before the new selection goes out. One poll finds fuel 3 in use, and the
// closing write carries that 3 back together with the cleared bit.
TEST_F(Changeover, BitClearAtStartIsSetThenGivenBack) {
    unitFollowsSelection();
    ASSERT_TRUE(ModBlck::EseguiCommutazione());
    EXPECT_EQ(link->trace(), (Trace{modeText(2), Read2, Read3, write2(0, 0, 0x41), Read2, Read3, write2(3, 0, 0x41),
                                    Read2, write2(3, 3, 0x40), modeText(SavedMode)}));
}

// The bit was not set by this transaction, so it is not cleared at the end either: the single
// write keeps 0x41. Fuel 3 is in use, so the selection goes to 0 while the fuel-in-use byte is
// sent back as read.
TEST_F(Changeover, BitAlreadySetMeansOneWriteAndNoPolls) {
    setBlock2(3, 3, 0x41);
    ASSERT_TRUE(ModBlck::EseguiCommutazione());
    EXPECT_EQ(link->trace(),
              (Trace{modeText(2), Read2, Read3, Read2, Read3, write2(0, 3, 0x41), modeText(SavedMode)}));
}

// Without a hook the fake keeps the bytes as written, so the fuel in use stays 0. After eight
// polls the bit is cleared with the new selection left in place, and the transaction still counts
// as successful.
TEST_F(Changeover, UnitThatNeverChangesStillGetsItsBitBack) {
    ASSERT_TRUE(ModBlck::EseguiCommutazione());
    Trace expected = {modeText(2), Read2, Read3, write2(0, 0, 0x41), Read2, Read3, write2(3, 0, 0x41)};
    for (int poll = 0; poll < 8; ++poll) expected.push_back(Read2);
    expected.push_back(write2(3, 0, 0x40));
    expected.push_back(modeText(SavedMode));
    EXPECT_EQ(link->trace(), expected);
}

// The hook removes the bit after each write of block 2, so the second read shows 0x40 again. The
// selection then goes out with 0x40, and as the bit was never held there is nothing to wait for
// and nothing to give back.
TEST_F(Changeover, UnitThatRefusesTheBitIsNotPolled) {
    link->afterFrame = [this](const ByteString& f) {
        if (static_cast<uint8_t>(f[3]) != 0x10) return;
        ByteString d = link->blockData(BloccoStato);
        d[2] = static_cast<char>(d[2] & ~1);
        link->setBlockData(BloccoStato, d);
    };
    ASSERT_TRUE(ModBlck::EseguiCommutazione());
    EXPECT_EQ(link->trace(), (Trace{modeText(2), Read2, Read3, write2(0, 0, 0x41), Read2, Read3, write2(3, 0, 0x40),
                                    modeText(SavedMode)}));
}

TEST_F(Changeover, FailureAtEveryStepGivesTheModeBack) {
    // Block 2 is reset before each run, because a completed changeover leaves fuel 3 in use and
    // the next run would then take the shorter way back to 0.
    expectFailureAtEveryStep([this] { setBlock2(0, 0, 0x40); unitFollowsSelection(); }, [] { return ModBlck::EseguiCommutazione(); });
}

// ---- Block-3 sequence

class Sequence : public UnitTransaction {
protected:
    // The base set-up comes first, since it loads the block that the hook then works on.
    void SetUp() override {
        UnitTransaction::SetUp();
        // The unit moves an injector from state 2 to the running state 3 by itself.
        link->afterFrame = [this](const ByteString& f) {
            if (static_cast<uint8_t>(f[3]) != 0x11) return;
            ByteString d = link->blockData(BloccoConfigurazione);
            // Bytes 14 to 21 are injectors 7 down to 0. The trace still shows the 2 that was
            // written; a later read of block 3 returns 3.
            for (size_t b = 14; b <= 21; ++b)
                if (d[b] == 2) d[b] = 3;
            link->setBlockData(BloccoConfigurazione, d);
        };
    }
    // The sequence takes no arguments: its job lies in three static fields. In type 1 the index is
    // one injector, 0 to 7; in type 2 it is a cylinder count and the new block waits in
    // Blocco3Preparato.
    void job(uint8_t type, uint8_t index, int16_t mode) {
        ModBlck::SequenzaTipo = type;
        ModBlck::SequenzaIndice = index;
        ModBlck::SequenzaModo = mode;
    }
    // A job must be cleared whether it succeeds, fails or is refused; otherwise the next call
    // would run it again.
    void expectConsumed() {
        EXPECT_EQ(ModBlck::SequenzaTipo, 0);
        EXPECT_EQ(ModBlck::SequenzaModo, -1);
    }
};

TEST_F(Sequence, NoJobSendsNothing) {
    job(0, 3, 4);
    EXPECT_FALSE(ModBlck::EseguiSequenzaBlocco3());
    EXPECT_TRUE(link->requests().empty());
    EXPECT_EQ(ModBlck::SequenzaModo, 4) << "an empty job is not consumed";
}

TEST_F(Sequence, JobOutsideTheInjectorsIsRefusedBeforeAnyTraffic) {
    // Injector 8 and count 9 are past the eight injectors. Count 4 is in range and is refused for
    // its empty prepared block.
    for (auto [type, index] : {std::pair<uint8_t, uint8_t>{1, 8}, {2, 9}, {2, 4}}) {
        job(type, index, 3);
        ModBlck::Blocco3Preparato = Blocco();   // job 2 without a prepared block
        EXPECT_FALSE(ModBlck::EseguiSequenzaBlocco3());
        expectConsumed();
    }
    EXPECT_TRUE(link->requests().empty());
}

// Going up from off takes single steps, and state 3 is not written but awaited from the unit.
// Between 3 and 4, or down to off, one write is enough. Even when nothing needs writing, both
// blocks are read first and block 3 once more at the end.
TEST_F(Sequence, OnGasOneInjectorChangesMode) {
    struct Case {
        const char* what;
        int injector, from;
        int16_t mode;
        std::vector<int> written;   // the states written, in order
        bool polls;                 // a read of block 3 waits for the unit's 2 -> 3
    };
    const std::vector<Case> cases = {
        {"off to mode 4: 1, 2, (unit) 3, 4", 2, 0, 4, {1, 2, 4}, true},
        {"off to mode 3: 1, 2, (unit) 3", 2, 0, 3, {1, 2}, true},
        {"mode 4 to mode 3", 5, 4, 3, {3}, false},
        {"mode 3 to off", 5, 3, 0, {0}, false},
        {"mode 3 to mode 4", 5, 3, 4, {4}, false},
        {"already off, off again: nothing", 5, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBlock2(3, 3, 0);
        // Rebuilt for each case, because setInjector leaves its change in the member and the
        // previous case's injector would otherwise show up in the expected frames.
        block3.assign(75, '\0');
        block3[0] = 4;
        block3[1] = 4;
        setInjector(c.injector, c.from);
        link->clearRecording();
        job(1, static_cast<uint8_t>(c.injector), c.mode);

        ASSERT_TRUE(ModBlck::EseguiSequenzaBlocco3());
        Trace expected = {modeText(2), Read2, Read3};
        for (size_t n = 0; n < c.written.size(); ++n) {
            expected.push_back(write3With({{c.injector, c.written[n]}}));
            // The read after state 2 finds the 3 that the hook put there, so one poll is enough
            // before the sequence goes on to 4 or ends.
            if (c.polls && c.written[n] == 2) expected.push_back(Read3);
        }
        expected.push_back(Read3);
        expected.push_back(modeText(SavedMode));
        EXPECT_EQ(link->trace(), expected);
        // The table's element for injector i is 16 - i, against data byte 21 - i: injector 5 is
        // element 11 and byte 16. For a job to mode 3 both must show 3, although the last state
        // written was 2.
        EXPECT_EQ(ModBlck::Blocchi[3].Val[static_cast<size_t>(16 - c.injector)], unitInjector(c.injector))
            << "the table ends as the unit was read";
        EXPECT_EQ(ModBlck::Blocchi[3].Risposta, fake::unitReply(0x0E, link->blockData(BloccoConfigurazione)));
        expectConsumed();
    }
}

// From 4 to 6 cylinders injectors 4 and 5 have to start while 0 to 3 keep running in state 3. Both
// step together, one write per pass: state 1, then 2 twice with no read between, then the read
// that shows them running. The new count is in the first write already.
TEST_F(Sequence, NewCylinderCountOnGasStepsInPasses) {
    setBlock2(3, 3, 0);
    for (int i = 0; i < 4; ++i) setInjector(i, 3);
    // Refreshes the table so that the prepared copy carries the running states of injectors 0 to
    // 3; the earlier table still had them off.
    ASSERT_EQ(ModBlck::LeggiBlocco(BloccoConfigurazione), EsitoOk);
    link->clearRecording();
    ModBlck::Blocco3Preparato = ModBlck::Blocchi[3];
    ModBlck::Blocco3Preparato.Val[1] = 6;
    job(2, 6, 3);

    ASSERT_TRUE(ModBlck::EseguiSequenzaBlocco3());
    EXPECT_EQ(link->trace(), (Trace{modeText(2), Read2, Read3, write3With({{4, 1}, {5, 1}}, 6),
                                    write3With({{4, 2}, {5, 2}}, 6), write3With({{4, 2}, {5, 2}}, 6), Read3,
                                    modeText(SavedMode)}));
    EXPECT_EQ(ModBlck::Blocchi[3].Val[1], 6);
    // The constant follows the new count within the transaction: 15,000,000 x 4 / 6 = 10,000,000,
    // where 4 cylinders would give 15,000,000.
    EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, 10000000.0f) << "4 coils on 6 cylinders";
}

// With fuel 0 in use, mode 3 goes no further than state 1, and no state 2 is written, so there is
// nothing to poll. Fuel 1 in use counts the same way once the key is off.
TEST_F(Sequence, OnPetrolInjectorsOnlyGetReady) {
    struct Case {
        const char* what;
        int active, key, injector, from;
        int16_t mode;
        std::vector<std::pair<int, int>> written;   // one write with these states, or none
    };
    const std::vector<Case> cases = {
        {"mode 3 from off: ready", 0, 1, 3, 0, 3, {{3, 1}}},
        {"mode 3 from ready: written as it is", 0, 1, 3, 1, 3, {{3, 1}}},
        {"switching off a ready injector is written", 0, 1, 0, 1, 0, {{0, 0}}},
        {"mode 4 on petrol: nothing", 0, 1, 3, 0, 4, {}},
        {"a gas phase with the key on: nothing", 1, 1, 3, 0, 3, {}},
        {"a gas phase with the key off: as on petrol", 1, 0, 3, 0, 3, {{3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBlock2(0, c.active, 0);
        block3.assign(75, '\0');
        block3[0] = 4;
        block3[1] = 4;
        setInjector(c.injector, c.from);
        // The key comes from the table's live block, which this transaction does not read from the
        // unit, so it is set there directly.
        ModBlck::Blocchi[1].Val[37] = c.key;
        link->clearRecording();
        job(1, static_cast<uint8_t>(c.injector), c.mode);

        ASSERT_TRUE(ModBlck::EseguiSequenzaBlocco3());
        Trace expected = {modeText(2), Read2, Read3};
        if (!c.written.empty()) expected.push_back(write3With(c.written));
        expected.push_back(Read3);
        expected.push_back(modeText(SavedMode));
        EXPECT_EQ(link->trace(), expected);
    }
}

TEST_F(Sequence, FailureAtEveryStepLeavesTheTableAndConsumesTheJob) {
    expectFailureAtEveryStep(
        [this] {
            setBlock2(3, 3, 0);
            block3.assign(75, '\0');
            block3[1] = 4;
            // The state is already 0 in the member; the call matters because it hands the rebuilt
            // block to the unit. Without it the unit would keep injector 2 in state 4 from the
            // first run and the later runs would have nothing to write.
            setInjector(2, 0);
            job(1, 2, 4);
        },
        [this] {
            const bool ok = ModBlck::EseguiSequenzaBlocco3();
            // Checked inside the run, so it holds for the successful pass and for each failing
            // one.
            expectConsumed();
            return ok;
        });
}

}  // namespace
