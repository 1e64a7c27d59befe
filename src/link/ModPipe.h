// The link to the communication process: request and reply frames, send-and-wait, the reply state.
#pragma once
#include "lingue/ClsLingue.h"
#include "startup/ModGlobFunct.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

enum ComandoLinea : uint8_t {
    LineaChiudi = 1,
    LineaApriPorta = 3,
    LineaImpostaModo = 4,
    LineaTrama = 6,
    LineaAttesa = 8,
    LineaParametri = 10,
};

enum EsitoComando : int32_t {
    EsitoOk = 0,
    EsitoTramaErrata = 1,
    EsitoCodiceIgnoto = 2,
    EsitoDatiCorti = 3,
    EsitoTimeout = 4,
};

// What carries request frames to the communication process and replies back. The program uses the
// pipes of the started process; tests put an in-process fake in its place.
class LinkTransport {
public:
    virtual ~LinkTransport() = default;
    virtual bool write(const ByteString& frame) = 0;
    virtual int available() = 0;                 // bytes ready to read now (never blocks)
    virtual ByteString read(int maxBytes) = 0;   // at most maxBytes of what is available
    // Waits until bytes may have come or `usec` has passed, serving the event loop meanwhile. The
    // default looks again after a millisecond (in-process stand-ins have nothing to wait on).
    virtual void waitReadable(double usec);
    // False once the process at the other end is gone (it can never answer again).
    virtual bool alive() { return true; }
};

namespace ModPipe {

extern int32_t RispostaCodice, RispostaStato, RispostaModo, RispostaPorta;
// Byte 8 of the last reply: 1 when the last exchange with the unit brought bytes that made no valid
// reply (a unit answers on that port, but its replies are damaged).
extern int32_t RispostaDisturbata;
// Byte 5 of the last reply: 1 when the port the last LineaApriPorta asked for is held by another
// program, so nothing was sent on it (a unit may well be there).
extern int32_t RispostaPortaOccupata;
extern ByteString RispostaDati;

// Starts root/bin/PrjCom (beside the executable) on two pipes. Reports a failure in a box.
void AvviaProcessoCom();
// The same without a box: false with the reason in `errore` (start-up reports it once the
// dictionary is loaded). Either way the link is usable only when it returns true.
bool AvviaProcessoCom(QString* errore);
// Starts the given program instead (tests); it is also the one started again after it dies.
bool AvviaProcessoCom(const QString& program, QString* errore);
// The box text for a communication program that cannot be started, with its path and reason.
QString TestoAvvioFallito(const QString& motivo);
// The port search's note on a port whose unit answers with damaged replies.
QString TestoRispostaDisturbata(const QString& porta);
// The section of our own texts about the link.
SezioneLetta SezioneMessaggi();
// Whether the communication program runs. When it does not (it could not be started, or it died
// and could not be started again), tries once to start it; a failure is reported only when its
// reason differs from the last one reported. The connection procedure calls it before searching.
bool ProcessoComDisponibile();
// What the one notice about the communication program stopping says now: that it stopped and was started
// again, when (how many times, when last); empty while it has not stopped since it was started, or when it
// could not be started again after its last stop (a box said so).
QString TestoRiavvio();
// Shows that notice, or brings it up to date, with `seguito` after its words: what the stop cut short (a
// change not stored) is said in the same box rather than in a second one piled on it. What the notice said of
// earlier cuts stays in it, after the stop's words, until the installer closes it.
void AnnunciaRiavvio(const QString& seguito = {});
// Says what became of a cut write in the same notice, with no stop to say: added to what it says while it is
// open, never in its place.
void AnnunciaEsito(const QString& esito);
// Whether the notice is open with the outcome of a cut write in it, which the installer has not closed yet.
bool AvvisoConEsiti();
// While a write to the unit runs, or what it left in the unit waits to be read back and said, the notice of a
// stop is held back: it is said once, with what became of the write, instead of alone first and again with
// the outcome. Holds nest; when the last one ends, a notice held back and not said meanwhile is shown.
// The stop held back has been said in a box of its own (a question that names it): not again.
void RiavvioDetto();
class AvvisoRiavvioTrattenuto {
public:
    AvvisoRiavvioTrattenuto();
    ~AvvisoRiavvioTrattenuto();
    AvvisoRiavvioTrattenuto(const AvvisoRiavvioTrattenuto&) = delete;
    AvvisoRiavvioTrattenuto& operator=(const AvvisoRiavvioTrattenuto&) = delete;
};
// The key of that notice (a box that says the same, and asks something besides, takes its place).
QString ChiaveAvvisoRiavvio();
// When the communication program was last found dead (HH:mm:ss), empty before it ever was.
QString OraUltimoArresto();
// The pipe transport to a started program (stdin/stdout are the two pipes); nullptr with the reason
// when it could not be started. The program is never killed: it sees end of file when dropped.
std::unique_ptr<LinkTransport> CreaTrasportoProcesso(const QString& program, QString* errore = nullptr);
// Replaces the transport (tests); nullptr leaves no transport, so every request times out.
void ImpostaTrasporto(std::unique_ptr<LinkTransport> t);
LinkTransport* Trasporto();

int32_t WritePipe(uint8_t command, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7,
                  const ByteString& payload);
// How many times the communication program was found dead (each time the user was told); a caller
// that sees it change across a transaction knows its failure has been reported already.
extern int ProcessiTerminati;
// Why the link last asked the main window to reconnect (FlagCollegamentoPerso): the unit stopped answering (a
// reply without it, or a wait given up), or the communication program stopped and was started again. The
// main window takes it, and puts Nessuna back, when it reconnects.
// ScritturaDaVerificare: a write failed where the unit may have taken part of it, and the unit must be read
// again to say what it holds.
enum class Perdita { Nessuna, UnitaMuta, ProcessoRiavviato, ScritturaDaVerificare };
extern Perdita UltimaPerdita;
// Told every request frame as it is written (tests watch the traffic with it).
extern std::function<void(const ByteString&)> OsservatoreRichieste;

// A long operation (the autotuning, the firmware update, writing a configuration file, the block-3
// sequence) holds one of these while it runs. A communication program started again meanwhile knows
// nothing of the port, the link mode, the waits and the line setting the program gave the one that
// died; while a guard is held, they are given to the new one before the next exchange, so the
// operation's retry or its restore reaches the unit. Outside a long operation the main window's own
// reconnection sets them up. Guards nest.
// `stessaCentralina`, when given, makes the operation a write for the unit it began on: it holds the gate below
// (CentralinaDellaScrittura) with that check for as long as it runs.
class OperazioneLunga {
public:
    explicit OperazioneLunga(std::function<bool()> stessaCentralina = {});
    ~OperazioneLunga();
    OperazioneLunga(const OperazioneLunga&) = delete;
    OperazioneLunga& operator=(const OperazioneLunga&) = delete;

private:
    bool conVerifica_;
};

// The one gate between a write and a unit it was not started on. A write holds one of these while it runs, with
// the check that asks the unit on the cable whether it is, for certain, the one the write is for. The program cannot
// know that whenever the unit was not polled for a while: the write was offered by a question the installer answered
// (`chiediPrima`), the communication program died during it and a new one opened the port again, or the installer
// answered Retry to the link's time-out box. Then the unit on the cable is asked right before the next frame that
// changes it (a restarted program: as soon as the port is open again); unless it names the write's own unit, nothing
// more of the write is sent: every exchange fails at once until the last guard ends. Guards nest; the innermost
// check is the one asked.
class CentralinaDellaScrittura {
public:
    CentralinaDellaScrittura(std::function<bool()> stessaCentralina, bool chiediPrima);
    ~CentralinaDellaScrittura();
    CentralinaDellaScrittura(const CentralinaDellaScrittura&) = delete;
    CentralinaDellaScrittura& operator=(const CentralinaDellaScrittura&) = delete;
    // Whether the gate kept this write from the unit on the cable (another unit, or one that could not say).
    bool Rifiutata() const;

private:
    int rifiutiPrima_;
};
// Asked by the link's frame step right before a frame that changes the unit: true when it may go out.
bool CentralinaConsente();

// Whether a communication program started again still lacks the settings the program gave the one
// that died (nothing has opened a port on it yet).
bool ProcessoDaPreparare();

// Whether a time-out asks the user (Retry/Cancel) or just fails.
enum class AllaScadenza { Chiedi, Rinuncia };
// Sends one link command and waits for its whole reply (by its length field) until the time-out,
// offering Retry/Cancel; bytes left over from an abandoned request are dropped before writing. The
// wait wakes when the reply is complete and ends at once when the communication program has died:
// the program is started again, one notice says so (how many times, when last) and the main window
// reconnects.
int32_t InviaComando(uint8_t command, const ByteString& payload, double timeoutUsec, ByteString& raw,
                     AllaScadenza scadenza = AllaScadenza::Chiedi);
inline int32_t InviaComando(uint8_t command, const ByteString& payload, double timeoutUsec,
                            AllaScadenza scadenza = AllaScadenza::Chiedi) {
    ByteString raw;
    return InviaComando(command, payload, timeoutUsec, raw, scadenza);
}
// Parses one reply frame into its outs only: code := -1 and payload := empty on a failed frame check
// (status left as it was); InviaComando copies the outs into the reply variables above.
int32_t DecodificaRisposta(const ByteString& reply, int32_t& code, uint8_t status[5], ByteString& payload);

// Builds a request frame (length low byte first, command, five zero bytes, payload).
ByteString CreaRichiesta(uint8_t command, const ByteString& payload);

}  // namespace ModPipe
