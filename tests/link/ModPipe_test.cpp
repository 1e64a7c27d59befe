// The link protocol without a process: request frames, the reply parser and what InviaComando keeps.
#include "link/ModPipe.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>

using fake::bytes;
using fake::hex;

namespace {

// Answers every request with the next prepared reply (or nothing), recording what was written.
class CannedTransport : public LinkTransport {
public:
    // Used up in order, one entry per write. Once the list is exhausted a write still succeeds but
    // no bytes arrive, so the request goes unanswered.
    std::vector<ByteString> replies;
    std::vector<ByteString> written;
    bool write(const ByteString& frame) override {
        written.push_back(frame);
        // The reply becomes readable during the write itself, so a test never has to wait for it.
        // It is appended, not assigned, so bytes still unread from before stay in front of it.
        if (next_ < replies.size()) pending_ += replies[next_++];
        return true;
    }
    int available() override { return static_cast<int>(pending_.size()); }
    ByteString read(int maxBytes) override {
        // Hands over at most maxBytes and erases exactly what it returned. A longer reply stays
        // pending and comes out over several reads.
        const ByteString out = pending_.substr(0, static_cast<size_t>(maxBytes));
        pending_.erase(0, out.size());
        return out;
    }
    // Public so that a test can plant bytes which arrived before its request was written.
    ByteString pending_;

private:
    size_t next_ = 0;
};

// Installs the transport in ModPipe, which takes ownership of it. The returned pointer is for
// inspection only and is good only while this transport stays installed.
CannedTransport* installCanned(std::vector<ByteString> replies) {
    auto t = std::make_unique<CannedTransport>();
    t->replies = std::move(replies);
    // Taken before the move, because the unique_ptr is null afterwards.
    CannedTransport* raw = t.get();
    ModPipe::ImpostaTrasporto(std::move(t));
    return raw;
}

}  // namespace

TEST(CreaRichiesta, LengthLowByteFirstThenCommandAndFiveZeros) {
    // The length counts the header too: two length bytes, one command byte and five zeros make 8,
    // even with no payload.
    EXPECT_EQ(hex(ModPipe::CreaRichiesta(LineaChiudi, {})), "08 00 01 00 00 00 00 00");
    EXPECT_EQ(hex(ModPipe::CreaRichiesta(LineaImpostaModo, bytes("02"))), "09 00 04 00 00 00 00 00 02");
    // A payload above 255 bytes is needed to see both length bytes at work: 300 + 8 = 308 =
    // 0x0134, sent as 34 01.
    const ByteString big = ModPipe::CreaRichiesta(LineaTrama, ByteString(300, '\x55'));
    ASSERT_EQ(big.size(), 308u);
    EXPECT_EQ(hex(big.substr(0, 3)), "34 01 06");
}

TEST(DecodificaRisposta, ResultsCodesAndPayloads) {
    const struct {
        const char* what;
        // Replies carry their length high byte first, the reverse of a request: 00 0B is 11 bytes.
        // The code follows, then five status bytes, then the payload. The length must equal the
        // number of bytes received, header included.
        const char* reply;
        int32_t result;
        int32_t code;
        const char* payload;
        // False for the frames refused by their length, whose status bytes must not reach the
        // caller. An unknown code in a well-formed frame still delivers its status.
        bool statusTaken;
    } cases[] = {
        {"shorter than a header", "00 07 06 01 00 02 03", EsitoTramaErrata, -1, "", false},
        {"length field 0x000A, 12 bytes", "00 0A 06 01 00 02 03 00 AA BB CC DD", EsitoTramaErrata, -1, "", false},
        {"length field zero", "00 00 06 01 00 02 03 00", EsitoTramaErrata, -1, "", false},
        {"frame reply without payload", "00 08 06 01 00 02 03 00", EsitoOk, 6, "", true},
        {"frame reply", "00 0B 06 01 00 02 03 00 42 01 43", EsitoOk, 6, "42 01 43", true},
        {"mode reply without its byte", "00 08 04 01 00 02 03 00", EsitoDatiCorti, 4, "", true},
        {"mode reply", "00 0A 04 01 00 02 03 00 02 09", EsitoOk, 4, "02", true},
        {"code 3 keeps one byte", "00 0A 03 01 00 02 03 00 05 06", EsitoOk, 3, "05", true},
        {"code 0 keeps all", "00 0A 00 01 00 02 03 00 05 06", EsitoOk, 0, "05 06", true},
        {"code 1 carries nothing", "00 09 01 01 00 02 03 00 05", EsitoOk, 1, "", true},
        {"code 10 keeps all", "00 09 0A 01 00 02 03 00 07", EsitoOk, 10, "07", true},
        {"code 9 is unknown", "00 09 09 01 00 02 03 00 07", EsitoCodiceIgnoto, 9, "", true},
        {"code 255 is unknown", "00 08 FF 01 00 02 03 00", EsitoCodiceIgnoto, 255, "", true},
    };
    for (const auto& c : cases) {
        // The outputs start with values that no case expects, so a result that was merely left
        // alone can be told from one that was written. A refused frame sets the code to -1 and
        // empties the payload, yet leaves the 9s in the status.
        uint8_t status[5] = {9, 9, 9, 9, 9};
        int32_t code = 77;
        ByteString payload = "old";
        EXPECT_EQ(ModPipe::DecodificaRisposta(bytes(c.reply), code, status, payload), c.result) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(hex(payload), c.payload) << c.what;
        if (c.statusTaken) {
            EXPECT_EQ(status[0], 1) << c.what;
            EXPECT_EQ(status[2], 2) << c.what;
            EXPECT_EQ(status[3], 3) << c.what;
        } else {
            EXPECT_EQ(status[0], 9) << c.what;
        }
    }
}

TEST(InviaComando, BadFrameKeepsTheStatusAndUnknownCodeTakesIt) {
    auto prompts = fake::ScriptedPrompt::install();
    // Set for the last check of this test: with no connection established, failed requests must
    // not raise the lost-link flag.
    ModMain::StatoComunicazione = StatoNonConnesso;
    // The three replies carry different status bytes, so the checks show which one was kept. The
    // first gives state 1, mode 2, port 5; the second announces 10 bytes but has 12, with 0, 7, 7
    // in those places; the third is well formed and gives 0, 3, 1.
    CannedTransport* t = installCanned({bytes("00 09 04 01 00 02 05 00 02"),             // good: mode 2, port 5
                                        bytes("00 0A 06 00 00 07 07 00 AA BB CC DD"),    // length mismatch
                                        bytes("00 08 09 00 00 03 01 00")});              // unknown code
    EXPECT_EQ(ModPipe::InviaComando(LineaImpostaModo, bytes("02"), 200'000), EsitoOk);
    EXPECT_EQ(ModPipe::RispostaStato, 1);
    EXPECT_EQ(ModPipe::RispostaModo, 2);
    EXPECT_EQ(ModPipe::RispostaPorta, 5);
    EXPECT_EQ(hex(ModPipe::RispostaDati), "02");
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(hex(t->written[0]), "09 00 04 00 00 00 00 00 02");

    ByteString raw;
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("41 02 03 21 61"), 200'000, raw), EsitoTramaErrata);
    // The caller's raw buffer receives the refused frame unchanged, although nothing was decoded
    // from it.
    EXPECT_EQ(hex(raw), "00 0A 06 00 00 07 07 00 AA BB CC DD");
    EXPECT_EQ(ModPipe::RispostaCodice, -1);
    // Still the values of the first reply. The code and the data are reset by the bad frame, but
    // its 0, 7, 7 are not taken over.
    EXPECT_EQ(ModPipe::RispostaStato, 1);
    EXPECT_EQ(ModPipe::RispostaModo, 2);
    EXPECT_EQ(ModPipe::RispostaPorta, 5);
    EXPECT_TRUE(ModPipe::RispostaDati.empty());
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Critical);
    EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::Ok);

    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("41 02 03 21 61"), 200'000), EsitoCodiceIgnoto);
    EXPECT_EQ(ModPipe::RispostaCodice, 9);
    // The unknown code is reported as an error, but the frame's length was right, so its status
    // replaces 1, 2, 5.
    EXPECT_EQ(ModPipe::RispostaStato, 0);
    EXPECT_EQ(ModPipe::RispostaModo, 3);
    EXPECT_EQ(ModPipe::RispostaPorta, 1);
    // One more box for the unknown code, added to the one from the malformed frame.
    EXPECT_EQ(prompts->shown.size(), 2u);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);   // not connected: no lost link
}

TEST(InviaComando, RequestTooLongIsRefusedBeforeAnythingIsSent) {
    auto prompts = fake::ScriptedPrompt::install();
    CannedTransport* t = installCanned({});
    // The flag is static and outlives a test, so it is cleared here for the final check to mean
    // something.
    ModMain::FlagCollegamentoPerso = 0;
    // Filled beforehand to show that the buffer is emptied even when nothing was sent.
    ByteString raw = "x";
    // With its header the request would be 70'008 bytes, more than the 65'535 that a two-byte
    // length can express. The caller sees the same result as for a missing answer.
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, ByteString(70'000, '\0'), 100'000, raw), EsitoTimeout);
    EXPECT_TRUE(raw.empty());
    EXPECT_TRUE(t->written.empty());
    // Two boxes for one refusal: first the write error with its text, then the critical one for
    // the failed request.
    ASSERT_EQ(prompts->shown.size(), 2u);
    EXPECT_TRUE(prompts->shown[0].text.startsWith("WritePipe_Err: "));
    EXPECT_EQ(prompts->shown[1].icon, prompt::Icon::Critical);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);
}

// Without a communication program (it could not be started, and the user was told so) a request
// fails at once: no time-out dialogue, no reconnection that could never succeed.
TEST(InviaComando, WithoutAProcessEveryRequestFailsAtOnceWithoutAsking) {
    auto prompts = fake::ScriptedPrompt::install();
    ModPipe::ImpostaTrasporto(nullptr);
    ModMain::FlagCollegamentoPerso = 0;
    EXPECT_EQ(ModPipe::InviaComando(LineaChiudi, {}, 20'000), EsitoTimeout);
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);
}

TEST(InviaComando, BytesLeftFromAnAbandonedRequestAreDropped) {
    auto prompts = fake::ScriptedPrompt::install();
    CannedTransport* t = installCanned({bytes("00 09 06 01 00 00 00 00 BB")});
    // Without the clearing before the write, the buffer would hold the AA frame followed by the BB
    // frame, and the request would take AA as its own answer.
    t->pending_ = bytes("00 09 06 01 00 00 00 00 AA");   // a late reply to an earlier request
    EXPECT_EQ(ModPipe::InviaComando(LineaTrama, bytes("BB"), 200'000), EsitoOk);
    EXPECT_EQ(hex(ModPipe::RispostaDati), "BB");
    EXPECT_TRUE(prompts->shown.empty());
}
