// The link through real pipes to a scripted communication process: time-outs and Retry, split and
// late replies, status 0 in every state, and a process that dies.
#include "link/ModPipe.h"
#include "platform/Clock.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using fake::bytes;
using fake::hex;

namespace {

constexpr double Timeout = 100'000;   // microseconds: the time-out the time-out tests wait out
// The time-out of exchanges whose reply comes at once: a guard for a process that hangs, far beyond
// any answer on a loaded machine (a process slow to start), so that load never turns one into a time-out.
constexpr double Generous = 60'000'000;

class LinkPipes : public ::testing::Test {
protected:
    void start(const char* script) {
        ::setenv("SCRIPTED_PRJCOM", script, 1);
        releasePath = QFile::encodeName(folder.filePath(QStringLiteral("release")));
        ASSERT_EQ(::mkfifo(releasePath.constData(), 0600), 0);
        ::setenv("SCRIPTED_PRJCOM_RELEASE", releasePath.constData(), 1);
        QString why;
        // Started as the program starts its own, so that a process that dies is started again.
        ASSERT_TRUE(ModPipe::AvviaProcessoCom(QStringLiteral(TESTBIN_DIR "/scripted_prjcom"), &why))
            << why.toStdString();
        prompts = fake::ScriptedPrompt::install();
        ModMain::StatoComunicazione = StatoConnesso;
        ModMain::FlagCollegamentoPerso = 0;
        ModMain::FlagLavoraScollegato = 0;
    }
    void TearDown() override {
        ModPipe::ImpostaTrasporto(nullptr);
        // A link lost here is not the next test's.
        trovato.Ripristina();
    }

    // Lets the process send the reply it holds back ("held"): the reply then comes after whatever the
    // program did before, however fast or slow the machine. (Opening the FIFO waits for the process
    // to be there, reading it.)
    void releaseHeldReply() const {
        const int fd = ::open(releasePath.constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }

    // Waits until the process has written something we have not read yet.
    bool waitForBytes(double usec) {
        const double deadline = platform::monotonicMicros() + usec;
        while (platform::monotonicMicros() < deadline) {
            if (ModPipe::Trasporto()->available() > 0) return true;
            platform::waitMicros(2000);
        }
        return false;
    }

    std::shared_ptr<fake::ScriptedPrompt> prompts;
    QTemporaryDir folder;
    QByteArray releasePath;   // the FIFO that lets a held reply go
    const fake::StatoPrincipale trovato;
};

}  // namespace

TEST_F(LinkPipes, ReplyComesBackWhole) {
    start("ok");
    ByteString raw;
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("41 02 03 21 61"), Generous, raw), EsitoOk);
    EXPECT_EQ(hex(raw), "00 0D 06 01 00 00 00 00 41 02 03 21 61");
    EXPECT_EQ(hex(ModPipe::RispostaDati), "41 02 03 21 61");
    EXPECT_EQ(ModPipe::RispostaStato, 1);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(LinkPipes, TimeOutRetryTwiceThenCancel) {
    start("silent");
    prompts->answers = {prompt::Answer::Retry, prompt::Answer::Retry, prompt::Answer::Cancel};
    const double t0 = platform::monotonicMicros();
    ByteString raw = "x";
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("41 02 03 0E 4E"), Timeout, raw), EsitoTimeout);
    const double elapsed = platform::monotonicMicros() - t0;
    EXPECT_TRUE(raw.empty());
    ASSERT_EQ(prompts->shown.size(), 3u);
    for (const prompt::Box& b : prompts->shown) EXPECT_EQ(b.buttons, prompt::Buttons::RetryCancel);
    EXPECT_GE(elapsed, 3 * Timeout);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
}

// The reply is let go only once the program has given up waiting for it and asks: Retry then takes it.
TEST_F(LinkPipes, RetryStillAwaitsTheLateReplyOfTheSameRequest) {
    start("held");
    prompt::setPresenter([this](const prompt::Box& b) {
        if (prompts->shown.empty()) releaseHeldReply();
        return prompts->next(b);
    });
    // Retry until it comes: the released reply may take more than one time-out to arrive.
    prompts->answers = std::deque<prompt::Answer>(1000, prompt::Answer::Retry);
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("AA"), Timeout), EsitoOk);
    EXPECT_EQ(hex(ModPipe::RispostaDati), "AA");
    EXPECT_GE(prompts->shown.size(), 1u);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);
}

TEST_F(LinkPipes, ReplySplitInTwoWritesIsReadWhole) {
    start("split:40;split:5");
    for (const char* payload : {"41 02 03 21 61", "01 02 03 04 05 06 07 08 09 0A"}) {
        EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes(payload), Generous), EsitoOk) << payload;
        EXPECT_EQ(hex(ModPipe::RispostaDati), payload);
    }
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(LinkPipes, LateReplyIsDroppedAndTheNextRequestGetsItsOwn) {
    // The reply is let go once the program has given up on it.
    start("held;ok");
    prompts->answers = {prompt::Answer::Cancel};
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("AA AA AA"), Timeout), EsitoTimeout);
    releaseHeldReply();
    ASSERT_TRUE(waitForBytes(Generous));   // the abandoned reply is now in the pipe
    ModMain::FlagCollegamentoPerso = 0;
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("BB BB"), Generous), EsitoOk);
    EXPECT_EQ(hex(ModPipe::RispostaDati), "BB BB");
    EXPECT_EQ(prompts->shown.size(), 1u);
    // And the exchange after that is in step too.
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("CC"), Generous), EsitoOk);
    EXPECT_EQ(hex(ModPipe::RispostaDati), "CC");
}

TEST_F(LinkPipes, StatusZeroMeansALostLinkOnlyWhileConnectedOrExecuting) {
    const struct {
        int32_t state;
        uint8_t lost;
    } cases[] = {
        {StatoNonConnesso, 0}, {StatoConnesso, 1},           {StatoEsecuzioneRichiesta, 1}, {StatoScollegato, 0},
        {StatoUscita, 1},      {StatoAggiornamentoFirmware, 0}, {StatoTaratura, 0},
    };
    std::string script;
    for (size_t i = 0; i < std::size(cases); ++i) script += "status0;";
    start(script.c_str());
    for (const auto& c : cases) {
        ModMain::StatoComunicazione = c.state;
        ModMain::FlagCollegamentoPerso = 0;
        EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("41 02 03 0C 4C"), Generous), EsitoOk) << c.state;
        EXPECT_EQ(ModPipe::RispostaStato, 0);
        EXPECT_EQ(ModMain::FlagCollegamentoPerso, c.lost) << "state " << c.state;
    }
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(LinkPipes, ModeReplyCarriesTheModeAndOverlongReplyIsRefused) {
    start("ok;long");
    EXPECT_EQ(ModPipe::InviaComando(LineaImpostaModo, bytes("02"), Generous), EsitoOk);
    EXPECT_EQ(ModPipe::RispostaModo, 2);
    EXPECT_EQ(hex(ModPipe::RispostaDati), "02");
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("41 02 03 21 61"), Generous), EsitoTramaErrata);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Critical);
}

// A process that dies ends the wait at once (with a time-out of a minute, a wait that did not end
// would show the time-out dialogue): the user is told once, it is started again, and the main
// window is asked to reconnect. The new process answers.
TEST_F(LinkPipes, ProcessThatDiesIsToldOnceAndStartedAgain) {
    constexpr double Minute = 60e6;
    start("ok;die");
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("01"), Minute), EsitoOk);
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("02"), Minute), EsitoTimeout);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::Ok);
    EXPECT_TRUE(prompts->shown[0].text.contains("stopped"));
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
    ASSERT_NE(ModPipe::Trasporto(), nullptr);
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("03"), Minute), EsitoOk);
    EXPECT_EQ(hex(ModPipe::RispostaDati), "03");
    EXPECT_EQ(prompts->shown.size(), 1u);
}

// A process that dies before it ever answered would only die again: it is not started once more,
// the program goes on without the unit, and later requests fail at once without asking anything.
TEST_F(LinkPipes, ProcessThatDiesBeforeAnsweringLeavesTheProgramUnconnected) {
    start("die");
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("01"), 60e6), EsitoTimeout);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Critical);
    EXPECT_EQ(ModMain::FlagLavoraScollegato, 1);
    EXPECT_EQ(ModPipe::Trasporto(), nullptr);
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("02"), 60e6), EsitoTimeout);
    EXPECT_EQ(prompts->shown.size(), 1u);
}

TEST(LinkProcess, MissingProgramIsReportedWithItsReason) {
    QString why;
    EXPECT_EQ(ModPipe::CreaTrasportoProcesso(QStringLiteral("/no/such/folder/PrjCom"), &why), nullptr);
    EXPECT_TRUE(why.contains("PrjCom"));
}
