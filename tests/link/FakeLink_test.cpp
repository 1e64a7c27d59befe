// The test stand-in itself, through the real link code: what other tests rely on it to do.
#include "link/ModPipe.h"
#include "platform/VirtualTime.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>

namespace {

using fake::bytes;

// On the virtual clock: the link's 30 ms time-out then counts only the waits of the link itself, so a
// reply whose second half comes at the next poll is read whole however busy the machine is.
class FakeLinkSeam : public fake::LinkTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::virtualtime::enable());
        LinkTest::SetUp();
    }
};

TEST_F(FakeLinkSeam, PortOpeningFindsTheUnitWhereItIs) {
    struct Case {
        int unitPort;
        bool present;
        uint8_t asked;
        int32_t status;
    };
    for (const Case c : {Case{-1, true, 3, 1}, Case{0, true, 0, 1}, Case{0, true, 4, 0}, Case{-1, false, 1, 0}}) {
        link->unitPort = c.unitPort;
        link->unitPresent = c.present;
        ASSERT_EQ(ModPipe::InviaComando(LineaApriPorta, ByteString(1, static_cast<char>(c.asked)), 30000), EsitoOk);
        EXPECT_EQ(ModPipe::RispostaStato, c.status) << "unit on " << c.unitPort << ", asked " << int(c.asked);
        EXPECT_EQ(ModPipe::RispostaPorta, c.status == 1 ? c.asked : 0);
    }
    EXPECT_EQ(link->openedPorts, (std::vector<int>{3, 0, 4, 1}));
}

TEST_F(FakeLinkSeam, ModeIsEchoedInEveryReply) {
    ASSERT_EQ(ModPipe::InviaComando(LineaImpostaModo, bytes("07"), 30000), EsitoOk);
    EXPECT_EQ(ModPipe::RispostaDati, bytes("07"));
    ASSERT_EQ(ModPipe::InviaComando(LineaAttesa, bytes("E8 03 00 00"), 30000), EsitoOk);
    EXPECT_EQ(ModPipe::RispostaModo, 7);
    EXPECT_EQ(link->trace(), (std::vector<std::string>{fake::modeText(7), fake::waitText(1000)}));
}

TEST_F(FakeLinkSeam, FaultsReachTheLinkAsTheyWould) {
    struct Case {
        fake::Fault fault;
        int32_t result;
        bool prompted;   // the time-out dialogue
    };
    for (const Case c : {Case{fake::Fault::NoReply, EsitoTimeout, true}, Case{fake::Fault::BadLength, EsitoTramaErrata, false},
                         Case{fake::Fault::UnknownCode, EsitoCodiceIgnoto, false}, Case{fake::Fault::Split, EsitoOk, false}}) {
        prompts->shown.clear();
        link->failRequest(link->requestCount() + 1, c.fault);
        EXPECT_EQ(ModPipe::InviaComando(LineaTrama, fake::unitRequest(0x0D), 30000), c.result) << int(c.fault);
        const bool timeOutBox = !prompts->shown.empty() && prompts->shown[0].buttons == prompt::Buttons::RetryCancel;
        EXPECT_EQ(timeOutBox, c.prompted) << int(c.fault);
    }
    EXPECT_EQ(ModPipe::RispostaDati, fake::unitReply(0x0D, ByteString(7, '\0'))) << "a split reply arrives whole";
}

TEST_F(FakeLinkSeam, UnknownFramesGetNoAnswer) {
    ASSERT_EQ(ModPipe::InviaComando(LineaTrama, fake::unitRequest(0x77), 30000), EsitoOk);
    EXPECT_EQ(ModPipe::RispostaStato, 0);
    EXPECT_TRUE(ModPipe::RispostaDati.empty());
}

}  // namespace
