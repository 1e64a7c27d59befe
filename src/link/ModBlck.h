// The program's image of the unit and everything that moves it: block table, codec, frames,
// scale tables, coded files, map transactions, changeover, block-3 sequence and prepared writes.
#pragma once
#include "startup/InstallationFiles.h"
#include "startup/ModGlobFunct.h"
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One unit block as described by a "[MSG]" record of SetCom.ini.
struct Blocco {
    int32_t Id = 0;
    QString Nome;
    int32_t TempoMs = 0;
    std::vector<QString> Tipi;
    std::vector<int32_t> Posizioni;
    std::vector<int32_t> Fattori;
    std::vector<int32_t> Val;
    std::string Richiesta;   // hex text of the read frame
    ByteString Risposta;     // last raw reply frame
};

enum IndiceBlocco : int32_t {
    BloccoFirmware = 0,
    BloccoMisure = 1,
    BloccoStato = 2,
    BloccoConfigurazione = 3,
    BloccoErrori = 4,
    BloccoProduzione = 5,
    BloccoRitardoCommutazione = 6,
    BloccoCompensazioneRiduttore = 7,
    BloccoCompensazioneGas = 8,
    BloccoCompensazionePressione = 9,
    BloccoFreezeFrame = 10,
    BloccoEmulazioneLambda = 11,
};

enum ComandoCentralina : uint8_t {
    EcuAvviaProgrammazione = 0x06,
    EcuCancellaFlash = 0x07,
    EcuScriviFlash = 0x08,
    EcuFineProgrammazione = 0x0A,
    EcuLeggiBlocco1 = 0x0C,
    EcuLeggiBlocco2 = 0x0D,
    EcuLeggiBlocco3 = 0x0E,
    EcuScriviBlocco2 = 0x10,
    EcuScriviBlocco3 = 0x11,
    EcuLeggiMappa = 0x12,
    EcuScriviMappa = 0x13,
    EcuCancellaErrori = 0x14,
    EcuMemorizza = 0x15,
    EcuLeggiMappaObd = 0x16,
    EcuScriviMappaObd = 0x17,
    EcuComando1D = 0x1D,
    EcuComando1E = 0x1E,
    EcuLeggiIdentificazione = 0x21,
    EcuScriviBlocco5 = 0x2C,
    EcuLeggiParametriMappa = 0x31,
    EcuScriviParametriMappa = 0x32,
    EcuScriviBlocco7 = 0x39,
    EcuScriviBlocco8 = 0x3A,
    EcuScriviBlocco9 = 0x3B,
    EcuScriviBlocco6 = 0x3D,
    EcuScriviBlocco11 = 0x42,
};

// One queued edit of a block element: mask <= 0 replaces, a positive mask sets/clears those bits.
struct Modifica {
    int32_t Valore = 0;
    int32_t Indice = -1;
    int32_t Maschera = 0;
};
using ListaModifiche = std::vector<Modifica>;   // the empty list is one record with index -1

// 23 rows (injection time) x 24 columns (rpm) of signed corrections held as bytes.
using Mappa = std::array<std::array<uint8_t, 24>, 23>;
using ParametriMappaT = std::array<uint8_t, 16>;

struct TipoIniettore {
    QString Nome;
    int32_t Codice = 0, ValEl6 = 0, ValEl7 = 0, ValEl8 = 0, Riserva = 0, ValEl36 = 0,
            LimiteTaratura1 = 0, LimiteTaratura2 = 0;
};
struct SensoreLivello {
    QString Nome;
    std::array<int32_t, 6> Soglie{};
    int32_t Codice = 0, Direzione = 0, Carburante = 0;
};
struct SondaLambda {
    QString Nome;
    int32_t Codice = 0, Minimo = 0, Massimo = 0, AltoAnte = 0, BassoAnte = 0, AltoPost = 0, BassoPost = 0;
};

enum SelettoreCompensazione : int32_t { CompTutte = 0, CompTempGas = 1, CompTempRiduttore = 2, CompPressione = 3 };

namespace ModBlck {

// ---- Block table and settings file
extern std::vector<Blocco> Blocchi;
// Multiplies the fixed pauses of the transactions (changeover, block-3 sequence, error clearing);
// 1 in the program, smaller in tests.
extern double PauseScale;
extern Blocco Blocco1Filtrato;
extern int32_t AttesaPipe_usec, AttesaGlobale_usec, MolAttesaGlobale;
extern std::vector<ByteString> ParametriLinea;
// The message definitions and link settings as a settings file holds them, with what makes them
// unusable: missing or empty file, fewer than twelve blocks, a block's number, read frame or element
// count not what the program needs, an element it cannot place in a reply frame, a number out of
// its range, or link timings missing or out of range. Unreadable items are skipped as always; the
// problem names the first fault that leaves the definitions unusable.
struct DefinizioniSetCom {
    std::vector<Blocco> blocchi;             // one empty record when the file defines none
    int32_t attesaPipe = 0, attesaGlobale = 0, molAttesa = 0;
    std::vector<ByteString> parametri;       // one empty entry when the file has no "[FIRMWARE]"
    ModMain::ProblemaFile problema;
};
DefinizioniSetCom LeggiDefinizioni(const QString& path);
// Reads the definitions into the block table and the link settings; returns their problem, if any.
ModMain::ProblemaFile CaricaSetCom(const QString& path);

// ---- Decoding and encoding
// Live-block elements the displays' copy smooths: the lambda voltages (weight K_Lambda), then the
// pressures (weight K_Pressure); and the engine speed, which the decoder works out from a period.
inline constexpr std::array<int32_t, 7> ElementiSmussati = {35, 36, 38, 39, 33, 34, 46};
inline constexpr size_t NumElementiLambdaSmussati = 4;
inline constexpr int32_t ElementoGiri = 32;
extern float CostanteGiri;
extern float SommaTempoInj_usec;
// Returns false (and decodes nothing) when the frame is too short for the block's variable list.
// A factor of 0 in the definitions counts as 1 here and in the encoder. For the live block the
// displays' copy Blocco1Filtrato gets the decoded frame as its Risposta.
bool DecodificaMessaggio(const ByteString& frame, Blocco& block);
// The number of reply bytes the block's variable list reads (the highest byte position it touches).
int32_t LunghezzaRisposta(const Blocco& block);
// The shortest whole reply frame of the block: those bytes and the checksum after them.
int32_t LunghezzaTramaRisposta(const Blocco& block);
// Every variable of a known type gives its full width, so the payload always has the unit's
// layout; a quotient beyond the type's conversion range is limited to it.
void CodificaMessaggio(ByteString& data, const Blocco& block);
// The values a reply holds as the unit keeps them, without the decoder's readings (the live block's
// units, the production block's cylinder rule): encoded again, they give back the reply's data bytes.
bool DecodificaValoriGrezzi(const ByteString& frame, Blocco& block);
// The values an element can carry to the unit without being cut: its type's range times its factor.
// Nothing for an element of no known type.
struct Intervallo {
    int64_t minimo = 0, massimo = 0;
};
std::optional<Intervallo> IntervalloValore(const Blocco& block, int32_t element);
float CalcolaCostanteGiri(int32_t cylinders, int32_t coils);
int32_t CostantePeriodoGiri(int32_t rpmFactor);
// Recomputes CostanteGiri from block 3 (elements 1 and 0).
void AggiornaCostanteGiri();
// Applies an edit list to a block's values by the Modifica rule.
void ApplicaModifiche(Blocco& block, const ListaModifiche& edits);
// The element of block 2 the unit sets itself, whatever is written: the fuel in use.
inline constexpr int32_t ElementoCarburanteAttivo = 1;
// Whether block 2 as read back holds what was written to it: every element alike but the one the unit
// sets itself. A restore of block 2 is confirmed by this and nothing looser.
bool Blocco2Confermato(const std::vector<int32_t>& letto, const std::vector<int32_t>& scritto);
// Reads block `index` with its stored request; on success stores and decodes the reply. A reply too
// short for the block's variable list gives EsitoDatiCorti and leaves the block as it was; an index
// outside the table or an unreadable request gives EsitoTramaErrata and sends nothing.
int32_t LeggiBlocco(int32_t index);

// ---- Recording shared with the data logger
extern uint8_t StatoLogger;

// The live frames recorded while StatoLogger is 1. A frame keeps its reception time, its raw reply
// and the few values the reply alone cannot give back (the smoothed ones, which depend on the frames
// before, and the engine speed, which depends on block 3 at the time); every other value is decoded
// again from the reply when asked for. So a frame costs little more than its reply bytes, and eight
// hours of frames stay well under 100 MiB.
class RegistrazioneTrame {
public:
    RegistrazioneTrame();
    ~RegistrazioneTrame();
    RegistrazioneTrame(const RegistrazioneTrame&) = delete;
    RegistrazioneTrame& operator=(const RegistrazioneTrame&) = delete;

    // No frames (the logger's Run).
    void Svuota();
    // Appends the displays' copy of the live block as it stands, with its time in ms.
    void Aggiungi(const Blocco& filtrato, int32_t tempoMs);
    // Appends a frame received at `orologio_usec` of the program's clock. Times count in ms from the
    // recording's first frame, so they keep their 32 bits and never go backwards however long the
    // machine has been up (the clock's own milliseconds overflow 32 bits after 24.8 days).
    void AggiungiRicevuta(const Blocco& filtrato, double orologio_usec);

    int32_t Numero() const { return static_cast<int32_t>(inizi_.size()); }
    // Frame i (0 .. Numero() - 1): its time, its raw reply, its values as the displays showed them
    // (indexed like block 1's; empty when i is out of range).
    int32_t TempoMs(int32_t i) const;
    ByteString Risposta(int32_t i) const;
    std::vector<int32_t> Valori(int32_t i) const;
    // One value of frame i, 0 when the frame or the element does not exist.
    int32_t Valore(int32_t i, int32_t elemento) const;

    // Bytes the recording holds on the heap.
    size_t MemoriaOccupata() const;

private:
    const uint8_t* Dati(int32_t i) const;

    std::vector<std::unique_ptr<uint8_t[]>> pezzi_;   // storage in large pieces, never moved
    size_t usatiUltimo_ = 0;                          // bytes used in the last piece
    std::vector<uint32_t> inizi_;                     // where each frame starts: piece and offset
    int64_t origineMs_ = 0;                           // the clock's ms at the first received frame
    // The last frame decoded by Valore, so that reading a frame's values one by one decodes it once.
    mutable int32_t ultimaDecodificata_ = -1;
    mutable std::vector<int32_t> valoriUltima_;
};

extern RegistrazioneTrame TrameRegistrate;
inline int32_t NumTrameRegistrate() { return TrameRegistrate.Numero(); }
// Called after each live frame recorded while the logger page is in view (set by the GUI).
extern std::function<void()> DrawLineeRunMode;

// Decodes a reply into a record as DecodificaMessaggio does, live-block conversions included, but
// touches nothing else: neither the displays' copy nor the recording. Reading a saved log uses it.
bool DecodificaValori(const ByteString& frame, Blocco& block);

// ---- Frames
ByteString CreaTrama(uint8_t a1, uint8_t a2, uint8_t command, const ByteString& payload);
uint8_t CalcolaChecksum(const ByteString& s);

// ---- Coded data-file form and plain line files
// Lines end in CR LF or a bare LF; a final line end gives a last, empty line; an empty file has no
// lines. A line's bytes are read as UTF-8 when they form valid UTF-8, else one character per byte.
// Coded form: each byte as four decimal digits holding twice its value, the whole line reversed,
// the first line coding the marker word.
inline const QString MarcatoreCodificato = QStringLiteral("PALOMBARO");
bool FileCodificato(const QString& path);
// The decoded lines after the header; no lines when the file is missing or its header is wrong
// (that one is reported in a box). A group that is not a number ends its line there.
QStringList LeggiFileCodificato(const QString& path);
QStringList LeggiFileRighe(const QString& path);
// Reads a file in either form: coded when FileCodificato says so, plain otherwise.
QStringList LeggiFileQualsiasi(const QString& path);
// Coding, for authoring data files and for tests: a line's UTF-8 bytes coded, and a whole file
// (header, then one coded line per plain line, joined by CR LF, no final line end).
QString CodificaRiga(const QString& plain);
QString DecodificaRiga(const QString& coded);
QByteArray CodificaFile(const QStringList& lines);
bool ScriviFileCodificato(const QString& path, const QStringList& lines);

// ---- Scale tables
extern std::vector<TipoIniettore> TipiIniettore;
extern std::vector<SensoreLivello> SensoriLivello;
extern std::vector<SondaLambda> SondeLambda;
// Returns the number of faults it reported (values it could not read).
int32_t LeggiTipo_Inj_SensLevel_Lambda(const QStringList& lines);
int32_t CercaSensoreLivello(int16_t code);
int32_t CercaSondaLambda(int16_t code);

// ---- Maps
extern Mappa MappaCorrezione, MappaCorrezioneUndo, MappaObd, MappaObdUndo;
extern ParametriMappaT ParametriMappa, ParametriMappaUndo;
// A reply shorter than its chunk (or than the 16 parameter bytes), or none from the unit, is a failed
// read: EsitoDatiCorti, the outputs untouched. The writes fail (false) the same way; the new map then
// holds the old image's bytes wherever the unit did not answer the chunk's write.
int32_t LeggiMappa(Mappa& map, ParametriMappaT& params);
int32_t LeggiMappaObd(Mappa& map);
bool ScriviMappa(Mappa& newMap, const Mappa& oldMap, ParametriMappaT& newParams, const ParametriMappaT& oldParams);
bool ScriviMappaObd(Mappa& newMap, const Mappa& oldMap);
void CopiaMappa(const Mappa& src, Mappa& dst);

// ---- Changeover and block-3 sequence
extern uint8_t SequenzaTipo, SequenzaIndice;
extern int16_t SequenzaModo;
extern Blocco Blocco3Preparato;
bool EseguiCommutazione();
// On success block 3 of the table is replaced by the unit's and CostanteGiri recomputed. A job
// naming no injector (job 1 with an index above 7, job 2 with a count above 8 or without a
// prepared block) is consumed and refused before any traffic; a cylinder-count job acts in mode 3
// only. On petrol an off request is written.
bool EseguiSequenzaBlocco3();

// ---- Prepared writes and error clearing
extern ByteString TramaBlocco5, TramaBlocco6, TramaBlocco7, TramaBlocco8, TramaBlocco9;
extern int32_t SelezioneCompensazione;
bool CancellaErrori();
// A prepared frame that is empty is not sent (false).
bool ScriviBlocco6();
bool ScriviCompensazioni();

// ---- Edit lists posted by the pages
extern ListaModifiche ModificheBlocco2, ModificheBlocco3, ModificheBlocco11;
ListaModifiche ListaVuota();

}  // namespace ModBlck
