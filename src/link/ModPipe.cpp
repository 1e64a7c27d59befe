// The link to the communication process: starting it, request and reply frames, send-and-wait.
#include "link/ModPipe.h"

#include "lingue/ClsLingue.h"
#include "platform/ChildProcess.h"
#include "platform/System.h"
#include "platform/UserPrompt.h"
#include "startup/ModLingue.h"
#include "startup/ModMain.h"

namespace ModPipe {

int32_t RispostaCodice = -1, RispostaStato = 0, RispostaModo = 0, RispostaPorta = 0;
ByteString RispostaDati;

namespace {

constexpr size_t HeaderLength = 8;
constexpr size_t LongestRequest = 0xFFFF;
constexpr double PollIntervalUsec = 1000;

std::unique_ptr<LinkTransport>& transport() {
    static std::unique_ptr<LinkTransport> t;
    return t;
}

class PipeTransport : public LinkTransport {
public:
    bool start(const QString& program, QString* error) { return child_.start(program, error); }
    bool write(const ByteString& frame) override { return child_.write(frame); }
    int available() override { return child_.available(); }
    ByteString read(int maxBytes) override { return child_.read(maxBytes); }

private:
    platform::ChildProcess child_;
};

// Texts of the link's boxes; a missing dictionary must not leave a box without words.
QString linkFailureText() {
    const QString t = Lingue.VoceDizionario(Lingue.IdLingua(), 9);
    return t.isEmpty() ? QStringLiteral("Communication error with the control unit.") : t;
}

QString linkTitle() { return Lingue.VoceDizionario(Lingue.IdLingua(), 0); }

ByteString buildRequest(uint8_t command, const uint8_t extra[5], const ByteString& payload) {
    const size_t n = HeaderLength + payload.size();
    ByteString frame;
    frame.reserve(n);
    frame.push_back(static_cast<char>(n & 0xFF));
    frame.push_back(static_cast<char>((n >> 8) & 0xFF));
    frame.push_back(static_cast<char>(command));
    for (int i = 0; i < 5; ++i) frame.push_back(static_cast<char>(extra[i]));
    frame += payload;
    return frame;
}

void drainStaleBytes(LinkTransport& t) {
    for (int n = t.available(); n > 0; n = t.available())
        if (t.read(n).empty()) break;
}

void readAvailable(ByteString& into) {
    LinkTransport* t = Trasporto();
    if (t == nullptr) return;
    const int n = t->available();
    if (n > 0) into += t->read(n);
}

// Whether the bytes read so far hold the whole reply its length field announces. A length below
// the header's size can never be satisfied: the reply is taken as it is and fails the parse.
bool replyComplete(const ByteString& got) {
    if (got.size() < 2) return false;
    const size_t declared = static_cast<uint8_t>(got[0]) * 256u + static_cast<uint8_t>(got[1]);
    return declared < HeaderLength || got.size() >= declared;
}

bool linkLostMattersNow() {
    switch (ModMain::StatoComunicazione) {
    case StatoNonConnesso:
    case StatoScollegato:
    case StatoAggiornamentoFirmware:
    case StatoTaratura: return false;
    default: return true;
    }
}

}  // namespace

std::unique_ptr<LinkTransport> CreaTrasportoProcesso(const QString& program, QString* errore) {
    auto t = std::make_unique<PipeTransport>();
    if (!t->start(program, errore)) return nullptr;
    return t;
}

bool AvviaProcessoCom(QString* errore) {
    const QString program = platform::executableDir() + QStringLiteral("/PrjCom");
    QString why;
    std::unique_ptr<LinkTransport> t = CreaTrasportoProcesso(program, &why);
    if (!t) {
        if (errore) *errore = QStringLiteral("The communication program could not be started (%1).").arg(why);
        return false;
    }
    ImpostaTrasporto(std::move(t));
    return true;
}

void AvviaProcessoCom() {
    QString why;
    if (!AvviaProcessoCom(&why)) prompt::show(linkFailureText() + QStringLiteral("\n\n") + why);
}

void ImpostaTrasporto(std::unique_ptr<LinkTransport> t) { transport() = std::move(t); }

LinkTransport* Trasporto() { return transport().get(); }

ByteString CreaRichiesta(uint8_t command, const ByteString& payload) {
    const uint8_t zero[5] = {0, 0, 0, 0, 0};
    return buildRequest(command, zero, payload);
}

int32_t WritePipe(uint8_t command, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7,
                  const ByteString& payload) {
    if (HeaderLength + payload.size() > LongestRequest) {
        prompt::show(QStringLiteral("WritePipe_Err: ") + QStringLiteral("request longer than 65535 bytes"));
        return EsitoTimeout;
    }
    const uint8_t extra[5] = {b3, b4, b5, b6, b7};
    // A write that does not reach the process shows up as the reply's time-out, as with a dead process.
    if (LinkTransport* t = Trasporto()) t->write(buildRequest(command, extra, payload));
    return EsitoOk;
}

int32_t DecodificaRisposta(const ByteString& reply, int32_t& code, uint8_t status[5], ByteString& payload) {
    const size_t length = reply.size();
    auto byte = [&reply](size_t position) { return static_cast<uint8_t>(reply[position - 1]); };   // 1-based
    if (length < HeaderLength || byte(1) * 256u + byte(2) != length) {
        code = -1;
        payload.clear();
        return EsitoTramaErrata;
    }
    for (size_t i = 0; i < 5; ++i) status[i] = byte(4 + i);
    code = byte(3);
    payload.clear();
    const bool hasPayload = length > HeaderLength;
    switch (code) {
    case 0:
    case 6:
    case 7:
    case 8:
    case 10:
        if (hasPayload) payload = reply.substr(HeaderLength);
        return EsitoOk;
    case 3:
        if (hasPayload) payload = reply.substr(HeaderLength, 1);
        return EsitoOk;
    case 4:
        if (!hasPayload) return EsitoDatiCorti;
        payload = reply.substr(HeaderLength, 1);
        return EsitoOk;
    case 1:
    case 2:
    case 5: return EsitoOk;
    default: return EsitoCodiceIgnoto;
    }
}

int32_t InviaComando(uint8_t command, const ByteString& payload, double timeoutUsec, ByteString& raw) {
    raw.clear();
    if (LinkTransport* t = Trasporto()) drainStaleBytes(*t);
    if (WritePipe(command, 0, 0, 0, 0, 0, payload) != EsitoOk) {
        prompt::show(linkFailureText(), prompt::Buttons::Ok, prompt::Icon::Critical, linkTitle());
        return EsitoTimeout;
    }

    ByteString got;
    double deadline = ModGlobFunct::TempoAttuale_usec() + timeoutUsec;
    for (;;) {
        ModLingue::Attesa_usec(PollIntervalUsec);
        readAvailable(got);
        if (replyComplete(got)) break;
        if (ModGlobFunct::TempoAttuale_usec() > deadline) {
            const prompt::Answer a =
                prompt::show(linkFailureText(), prompt::Buttons::RetryCancel, prompt::Icon::None, linkTitle());
            if (a == prompt::Answer::Retry) {
                deadline = ModGlobFunct::TempoAttuale_usec() + timeoutUsec;   // the same reply is still awaited
                continue;
            }
            ModMain::FlagCollegamentoPerso = 1;
            return EsitoTimeout;
        }
    }

    raw = got;
    uint8_t status[5] = {static_cast<uint8_t>(RispostaStato), 0, static_cast<uint8_t>(RispostaModo),
                         static_cast<uint8_t>(RispostaPorta), 0};
    int32_t code = -1;
    const int32_t result = DecodificaRisposta(got, code, status, RispostaDati);
    RispostaCodice = code;
    if (result != EsitoTramaErrata) {
        RispostaStato = status[0];
        RispostaModo = status[2];
        RispostaPorta = status[3];
    }
    if (result != EsitoOk)
        prompt::show(linkFailureText(), prompt::Buttons::Ok, prompt::Icon::Critical, linkTitle());
    if (RispostaStato != 1 && linkLostMattersNow()) ModMain::FlagCollegamentoPerso = 1;
    return result;
}

}  // namespace ModPipe
