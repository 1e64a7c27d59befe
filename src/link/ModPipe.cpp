// The link to the communication process: starting it, request and reply frames, send-and-wait.
#include "link/ModPipe.h"

#include "lingue/ClsLingue.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "platform/UserPrompt.h"
#include "startup/ModLingue.h"
#include "startup/ModMain.h"
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

void LinkTransport::waitReadable(double usec) { ModLingue::Attesa_usec(std::min(usec, 1000.0)); }

namespace ModPipe {

int32_t RispostaCodice = -1, RispostaStato = 0, RispostaModo = 0, RispostaPorta = 0, RispostaDisturbata = 0,
        RispostaPortaOccupata = 0;
ByteString RispostaDati;
int ProcessiTerminati = 0;
Perdita UltimaPerdita = Perdita::Nessuna;
std::function<void(const ByteString&)> OsservatoreRichieste;

namespace {

constexpr size_t HeaderLength = 8;
constexpr size_t LongestRequest = 0xFFFF;

std::unique_ptr<LinkTransport>& transport() {
    static std::unique_ptr<LinkTransport> t;
    return t;
}

// What the module knows of the communication program beyond its pipes.
struct ProgramState {
    QString path;                  // the program started, and started again after it dies
    QString lastReportedFailure;   // the start failure last told to the user
    int stops = 0;                 // deaths told to the user since the program was started at start-up
    QString lastStop;              // when it was last found dead (HH:mm:ss)
    bool restartedLast = false;    // the last death was followed by a program started in its place
    // Whether the program started last has answered a request; one that dies before it ever
    // answered is not started once more (it would only die again at every request).
    bool answered = true;
};

ProgramState& program() {
    static ProgramState p;
    return p;
}

// What the program last told the communication program to hold: the line setting, the unit wait,
// the port and the link mode. A program started again holds none of it until it is told again.
struct LinkSettings {
    std::optional<ByteString> parametri, attesa, porta, modo;
    bool daPreparare = false;   // the program running now was started after one that held them died
    bool inPreparazione = false;
    int operazioniLunghe = 0;   // guards held
    // The gate: the checks of the writes running that ask the unit on the cable whether it is theirs (the
    // innermost last; each one a check, never empty), whether it must be asked before the next frame that changes it, and whether it did not
    // name the write's own unit (every exchange of the write then fails until the last guard ends).
    std::vector<std::function<bool()>> verifiche;
    bool daChiedere = false;
    bool inVerifica = false;
    bool centralinaEstranea = false;
    int rifiuti = 0;   // refusals of the gate since the start
};

// The notice of a stop held back while a write runs or its outcome waits to be said, and what the notice says
// while it is open: the stop's words, and the outcomes of cut writes the installer has not closed yet, which a
// later notice never takes away.
struct AvvisoRiavvio {
    int trattenuto = 0;   // holds
    bool dovuto = false;  // a stop happened meanwhile and its notice was not shown yet
    bool conRiavvio = false;
    std::vector<QString> esiti;
};

AvvisoRiavvio& avvisoRiavvio() {
    static AvvisoRiavvio a;
    return a;
}

LinkSettings& linkSettings() {
    static LinkSettings s;
    return s;
}

void rememberSetting(uint8_t command, const ByteString& payload) {
    LinkSettings& s = linkSettings();
    switch (command) {
    case LineaParametri: s.parametri = payload; break;
    case LineaAttesa: s.attesa = payload; break;
    case LineaImpostaModo: s.modo = payload; break;
    case LineaApriPorta:
        s.porta = payload;
        // The program chose a port on the new process itself (the main window's search): from here
        // on it sets up what it needs as it does on a fresh start.
        if (!s.inPreparazione) s.daPreparare = false;
        break;
    case LineaChiudi: s.porta.reset(); break;
    default: break;
    }
}

class PipeTransport : public LinkTransport {
public:
    bool start(const QString& program, QString* error) { return child_.start(program, error); }
    bool write(const ByteString& frame) override { return child_.write(frame); }
    int available() override { return child_.available(); }
    ByteString read(int maxBytes) override { return child_.read(maxBytes); }
    void waitReadable(double usec) override { platform::waitReadableMicros(child_.outputDescriptor(), usec); }
    bool alive() override { return child_.alive(); }

private:
    platform::ChildProcess child_;
};

// Texts of the link's boxes; a missing dictionary must not leave a box without words.
QString linkFailureText() {
    const QString t = Lingue.VoceDizionario(Lingue.IdLingua(), 9);
    return t.isEmpty() ? QStringLiteral("Communication error with the control unit.") : t;
}

QString linkTitle() { return Lingue.VoceDizionario(Lingue.IdLingua(), 0); }

// Our own texts about the link, with English for a dictionary that lacks them.
const QString MarcatoreLink = QStringLiteral("[Msg_Link]");
enum class TestoProcesso { Fermato = 0, NonAvviabile = 1, FermatoSenzaRisposta = 2, RispostaDisturbata = 3,
                           FermatoPiuVolte = 4 };
const char* const TestiLinkInglesi[] = {
    "The communication program stopped at %1 and was started again. The program reconnects to the control unit.",
    "The communication program %1 cannot be started: %2.\n\nThe program goes on without the control unit. "
    "Choose a port on the service page to try again.",
    "The communication program stopped before it could answer. The program goes on without the control unit. "
    "Choose a port on the service page to try again.",
    "%1: a control unit answers on this port, but its replies are damaged.",
    "The communication program stopped %1 times since the program started, the last time at %2. Each time it was "
    "started again, and the program reconnects to the control unit.",
};
QString testoProcesso(TestoProcesso n) {
    const int i = static_cast<int>(n);
    return Lingue.VoceSezioneOppure(MarcatoreLink, i + 1, QString::fromUtf8(TestiLinkInglesi[i]));
}

// The one notice about the communication program stopping, brought up to date at every death: one
// notice per death would pile up in one place, each OK only uncovering the next.
const QString ChiaveProcessoFermato = QStringLiteral("ModPipe.ProcessoFermato");

// Stop searching for a unit and work without one, unless that is already the case or the program ends.
void lavoraScollegato() {
    if (ModMain::StatoComunicazione != StatoScollegato && ModMain::StatoComunicazione != StatoUscita)
        ModMain::FlagLavoraScollegato = 1;
}

// Starts the program (remembered for starting it again); false with "path: reason".
bool startProgram(const QString& path, QString* why) {
    program().path = path;
    std::unique_ptr<LinkTransport> t = CreaTrasportoProcesso(path, why);
    if (!t) {
        if (!why->startsWith(path)) *why = path + QStringLiteral(": ") + *why;
        return false;
    }
    ImpostaTrasporto(std::move(t));
    program().answered = false;
    program().lastReportedFailure.clear();
    // A port was open on the program that died: the new one must be given it again.
    linkSettings().daPreparare = linkSettings().porta.has_value();
    return true;
}

// Starts the program and reports a failure once per reason.
bool avviaERiferisci() {
    QString why;
    if (startProgram(program().path, &why)) return true;
    if (why != program().lastReportedFailure) {
        program().lastReportedFailure = why;
        prompt::show(TestoAvvioFallito(why), prompt::Buttons::Ok, prompt::Icon::Critical, linkTitle());
    }
    return false;
}

// The communication program has died: start it again, say so, and let the main window reconnect as
// after a lost link. A program that keeps dying, or cannot be started, leaves the program working
// without the unit (the failure to start is said instead). The message is a notice: what goes on
// behind it (the restore of a long operation, the reconnection) must not wait for the user to close
// it; every death updates the one notice with how many times and when last. While the program
// closes only a long operation still needs the link (it may be giving the unit back its settings),
// so the communication program is started again for it alone.
void processoTerminato() {
    ImpostaTrasporto(nullptr);
    RispostaStato = 0;   // nothing answers now: the displays must not show the last values as live
    ++ProcessiTerminati;
    program().lastStop = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    program().restartedLast = false;
    const bool inChiusura = ModMain::StatoComunicazione == StatoUscita || ModMain::FlagUscita == 1;
    if (inChiusura && linkSettings().operazioniLunghe == 0) return;
    if (!program().answered) {
        prompt::show(testoProcesso(TestoProcesso::FermatoSenzaRisposta), prompt::Buttons::Ok, prompt::Icon::Critical,
                     linkTitle());
        program().lastReportedFailure = testoProcesso(TestoProcesso::FermatoSenzaRisposta);
        lavoraScollegato();
        return;
    }
    ++program().stops;
    if (!avviaERiferisci()) {
        lavoraScollegato();
        return;
    }
    program().restartedLast = true;
    if (avvisoRiavvio().trattenuto > 0) avvisoRiavvio().dovuto = true;
    else AnnunciaRiavvio();
    if (inChiusura) return;   // nothing to reconnect for: the window closes once the operation is over
    switch (ModMain::StatoComunicazione) {
    case StatoNonConnesso:   // the search goes on with the new process by itself
    case StatoScollegato: break;
    default:
        ModMain::FlagCollegamentoPerso = 1;
        UltimaPerdita = Perdita::ProcessoRiavviato;
    }
}

// Whether a write that holds the gate with a check of its unit runs.
bool scritturaConVerifica() { return !linkSettings().verifiche.empty(); }

// The gate's check: when the unit on the cable must be asked, the innermost write's check asks it. A unit that
// cannot say who it is, or names another, never passes for the write's own: nothing more of the write is sent.
void chiediAllaCentralina() {
    LinkSettings& s = linkSettings();
    if (!s.daChiedere || s.inVerifica || s.centralinaEstranea || s.verifiche.empty()) return;
    s.daChiedere = false;
    s.inVerifica = true;
    const bool stessa = s.verifiche.back()();
    s.inVerifica = false;
    if (stessa) return;
    s.centralinaEstranea = true;
    ++s.rifiuti;
}

// Gives a communication program started during a long operation what the one that died was told,
// in the order a connection gives them: line setting and wait before the port is opened, the link
// mode after. A unit that does not answer the identification (a unit in its loader) still gets its
// port: the process keeps it open. When the program dies again meanwhile, the next exchange starts over.
void prepareRestartedProgram(double timeoutUsec) {
    LinkSettings& s = linkSettings();
    s.daPreparare = false;
    s.inPreparazione = true;
    const std::pair<uint8_t, std::optional<ByteString>> order[] = {
        {LineaParametri, s.parametri}, {LineaAttesa, s.attesa}, {LineaApriPorta, s.porta}, {LineaImpostaModo, s.modo}};
    bool pronto = true;
    for (const auto& [command, payload] : order) {
        if (!payload) continue;
        ByteString raw;
        InviaComando(command, *payload, timeoutUsec, raw, AllaScadenza::Rinuncia);
        if (s.daPreparare || Trasporto() == nullptr) {
            pronto = false;
            break;
        }
    }
    // The port is open again: whoever is on it now must be the unit the operation began on before it gets
    // anything more of the operation.
    if (pronto && scritturaConVerifica()) {
        s.daChiedere = true;
        chiediAllaCentralina();
    }
    s.inPreparazione = false;
}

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

void readAvailable(LinkTransport& t, ByteString& into) {
    const int n = t.available();
    if (n > 0) into += t.read(n);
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

// A reply that did not come from the unit: the unit stopped answering, unless the communication program
// died first. Then the new one, which holds no port yet, answers nothing for the unit until the main
// window has reconnected, and that silence is no reason of its own.
void segnaUnitaMuta() {
    ModMain::FlagCollegamentoPerso = 1;
    if (linkLostMattersNow() && UltimaPerdita != Perdita::ProcessoRiavviato) UltimaPerdita = Perdita::UnitaMuta;
}

}  // namespace

std::unique_ptr<LinkTransport> CreaTrasportoProcesso(const QString& program, QString* errore) {
    auto t = std::make_unique<PipeTransport>();
    if (!t->start(program, errore)) return nullptr;
    return t;
}

bool AvviaProcessoCom(const QString& path, QString* errore) {
    QString why;
    program().stops = 0;   // a program started afresh: its deaths are counted from here
    const bool ok = startProgram(path, &why);
    // The caller reports this failure (start-up, once the dictionary is loaded): not again later.
    if (!ok) program().lastReportedFailure = why;
    if (errore) *errore = why;
    return ok;
}

bool AvviaProcessoCom(QString* errore) {
    return AvviaProcessoCom(platform::executableDir() + QStringLiteral("/PrjCom"), errore);
}

void AvviaProcessoCom() {
    QString why;
    if (!AvviaProcessoCom(&why)) prompt::show(TestoAvvioFallito(why), prompt::Buttons::Ok, prompt::Icon::Critical);
}

SezioneLetta SezioneMessaggi() { return {MarcatoreLink, static_cast<int>(std::size(TestiLinkInglesi))}; }

QString TestoRispostaDisturbata(const QString& porta) {
    return testoProcesso(TestoProcesso::RispostaDisturbata).arg(porta);
}

QString TestoAvvioFallito(const QString& motivo) {
    const int colon = motivo.indexOf(QStringLiteral(": "));
    const QString path = colon > 0 ? motivo.left(colon) : program().path;
    const QString why = colon > 0 ? motivo.mid(colon + 2) : motivo;
    return testoProcesso(TestoProcesso::NonAvviabile).arg(path, why);
}

QString TestoRiavvio() {
    const int volte = program().stops;
    if (volte == 0 || !program().restartedLast) return {};
    const QString& ora = program().lastStop;
    return volte == 1 ? testoProcesso(TestoProcesso::Fermato).arg(ora)
                      : testoProcesso(TestoProcesso::FermatoPiuVolte).arg(volte).arg(ora);
}

namespace {

// Adds to the notice, or opens it anew once its installer has closed it, and shows it.
void aggiornaAvviso(bool riavvio, const QString& esito) {
    AvvisoRiavvio& a = avvisoRiavvio();
    if (!prompt::noticeOpen(ChiaveProcessoFermato)) {
        a.conRiavvio = false;
        a.esiti.clear();
    }
    a.conRiavvio = a.conRiavvio || riavvio;
    if (!esito.isEmpty()) a.esiti.push_back(esito);
    QStringList parti;
    if (a.conRiavvio && !TestoRiavvio().isEmpty()) parti << TestoRiavvio();
    for (const QString& e : a.esiti) parti << e;
    prompt::notify(parti.join(QStringLiteral("\n\n")), prompt::Icon::Warning, linkTitle(), ChiaveProcessoFermato);
}

}  // namespace

void AnnunciaRiavvio(const QString& seguito) {
    avvisoRiavvio().dovuto = false;
    aggiornaAvviso(true, seguito);
}

void AnnunciaEsito(const QString& esito) { aggiornaAvviso(false, esito); }

bool AvvisoConEsiti() { return prompt::noticeOpen(ChiaveProcessoFermato) && !avvisoRiavvio().esiti.empty(); }

QString ChiaveAvvisoRiavvio() { return ChiaveProcessoFermato; }

void RiavvioDetto() { avvisoRiavvio().dovuto = false; }

AvvisoRiavvioTrattenuto::AvvisoRiavvioTrattenuto() { ++avvisoRiavvio().trattenuto; }

AvvisoRiavvioTrattenuto::~AvvisoRiavvioTrattenuto() {
    AvvisoRiavvio& a = avvisoRiavvio();
    if (--a.trattenuto == 0 && a.dovuto && !TestoRiavvio().isEmpty()) AnnunciaRiavvio();
}

QString OraUltimoArresto() { return program().lastStop; }

bool ProcessoComDisponibile() {
    LinkTransport* t = Trasporto();
    if (t && t->alive()) return true;
    if (program().path.isEmpty()) {   // nothing was ever started (tests with no link)
        ImpostaTrasporto(nullptr);
        return false;
    }
    // It died since the last exchange (a poll that timed out first, say): a death like one an exchange
    // finds, told and counted with the others before the search goes on with the new program.
    if (t) {
        processoTerminato();
        return Trasporto() != nullptr;
    }
    return avviaERiferisci();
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
    const ByteString frame = buildRequest(command, extra, payload);
    if (OsservatoreRichieste) OsservatoreRichieste(frame);
    if (LinkTransport* t = Trasporto()) t->write(frame);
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

namespace {

void aggiungiVerifica(std::function<bool()> stessaCentralina) { linkSettings().verifiche.push_back(std::move(stessaCentralina)); }

void togliVerifica() {
    LinkSettings& s = linkSettings();
    s.verifiche.pop_back();
    // The next write, or the main window's reconnection, starts with the unit it finds.
    if (s.verifiche.empty()) {
        s.centralinaEstranea = false;
        s.daChiedere = false;
    }
}

}  // namespace

OperazioneLunga::OperazioneLunga(std::function<bool()> stessaCentralina) : conVerifica_(bool(stessaCentralina)) {
    ++linkSettings().operazioniLunghe;
    if (conVerifica_) aggiungiVerifica(std::move(stessaCentralina));
}
OperazioneLunga::~OperazioneLunga() {
    --linkSettings().operazioniLunghe;
    if (conVerifica_) togliVerifica();
}

CentralinaDellaScrittura::CentralinaDellaScrittura(std::function<bool()> stessaCentralina, bool chiediPrima)
    : rifiutiPrima_(linkSettings().rifiuti) {
    aggiungiVerifica(std::move(stessaCentralina));
    if (chiediPrima) linkSettings().daChiedere = true;
}
CentralinaDellaScrittura::~CentralinaDellaScrittura() { togliVerifica(); }

bool CentralinaDellaScrittura::Rifiutata() const { return linkSettings().rifiuti != rifiutiPrima_; }

bool CentralinaConsente() {
    chiediAllaCentralina();
    return !linkSettings().centralinaEstranea;
}

bool ProcessoDaPreparare() { return linkSettings().daPreparare; }

int32_t InviaComando(uint8_t command, const ByteString& payload, double timeoutUsec, ByteString& raw,
                     AllaScadenza scadenza) {
    raw.clear();
    LinkSettings& settings = linkSettings();
    if (settings.daPreparare && settings.operazioniLunghe > 0 && !settings.inPreparazione)
        prepareRestartedProgram(timeoutUsec);
    // Another unit on the port: the write is over for it, nothing more of it is sent.
    if (settings.centralinaEstranea && !settings.verifiche.empty() && !settings.inPreparazione && !settings.inVerifica)
        return EsitoTimeout;
    rememberSetting(command, payload);
    LinkTransport* t = Trasporto();
    // No communication program (it could not be started): the request fails at once; the user was told.
    if (t == nullptr) return EsitoTimeout;
    if (!t->alive()) {
        processoTerminato();
        return EsitoTimeout;
    }
    drainStaleBytes(*t);
    if (WritePipe(command, 0, 0, 0, 0, 0, payload) != EsitoOk) {
        if (!t->alive()) {
            processoTerminato();
            return EsitoTimeout;
        }
        prompt::show(linkFailureText(), prompt::Buttons::Ok, prompt::Icon::Critical, linkTitle());
        return EsitoTimeout;
    }

    ByteString got;
    double deadline = ModGlobFunct::TempoAttuale_usec() + timeoutUsec;
    for (;;) {
        readAvailable(*t, got);
        if (replyComplete(got)) break;
        if (!t->alive()) {
            readAvailable(*t, got);   // what it wrote before it died
            if (replyComplete(got)) break;
            processoTerminato();
            return EsitoTimeout;
        }
        const double now = ModGlobFunct::TempoAttuale_usec();
        if (now >= deadline) {   // a clock that stops exactly at the deadline (a virtual one) must end the wait too
            // Once the user asked to close, nothing more is asked: the time-out counts as Cancel.
            const bool chiedi = scadenza == AllaScadenza::Chiedi && ModMain::FlagUscita != 1;
            if (chiedi && prompt::show(linkFailureText(), prompt::Buttons::RetryCancel, prompt::Icon::None,
                                       linkTitle()) == prompt::Answer::Retry) {
                deadline = ModGlobFunct::TempoAttuale_usec() + timeoutUsec;   // the same reply is still awaited
                // While the box was up the unit may have been unplugged and another car's put on the cable: a
                // write running asks the cable again before it changes anything more.
                if (scritturaConVerifica()) settings.daChiedere = true;
                continue;
            }
            segnaUnitaMuta();
            return EsitoTimeout;
        }
        t->waitReadable(deadline - now);
        // A handler that ran during the wait cannot replace the transport (requests never nest),
        // but a dead program found by one would have been dropped: stop here then.
        if (Trasporto() != t) return EsitoTimeout;
    }

    raw = got;
    program().answered = true;
    uint8_t status[5] = {static_cast<uint8_t>(RispostaStato), static_cast<uint8_t>(RispostaPortaOccupata),
                         static_cast<uint8_t>(RispostaModo),
                         static_cast<uint8_t>(RispostaPorta), static_cast<uint8_t>(RispostaDisturbata)};
    int32_t code = -1;
    const int32_t result = DecodificaRisposta(got, code, status, RispostaDati);
    RispostaCodice = code;
    if (result != EsitoTramaErrata) {
        RispostaStato = status[0];
        RispostaPortaOccupata = status[1];
        RispostaModo = status[2];
        RispostaPorta = status[3];
        RispostaDisturbata = status[4];
    }
    if (result != EsitoOk)
        prompt::show(linkFailureText(), prompt::Buttons::Ok, prompt::Icon::Critical, linkTitle());
    if (RispostaStato != 1 && linkLostMattersNow()) segnaUnitaMuta();
    return result;
}

}  // namespace ModPipe
