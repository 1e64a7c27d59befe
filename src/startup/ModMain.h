// Program-wide state set by start-up and shared by every module: paths, request slot, communication
// state, one-shot flags, scale-file lines and constants, and the firmware image with its stamp routines.
#pragma once
#include "startup/InstallationFiles.h"
#include "startup/ModGlobFunct.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

enum CodiceRichiesta : int32_t {
    RicNessuna = 0,
    RicLeggiBlocco3 = 2,
    RicCancellaErrori = 4,
    RicScriviBlocco3 = 7,
    RicSalvaFile = 8,
    RicScriviMappa = 11,
    RicCommutazione = 12,
    RicSequenzaBlocco3 = 13,
    RicScriviBlocco6 = 14,
    RicScriviCompensazioni = 15,
    RicScriviMappaObd = 16,
    RicRipristinaMappe = 17,
    RicCaricaFile = 18,
    RicScriviBlocco5 = 19,
    RicScriviBlocco2 = 27,
    RicLeggiFreezeFrame = 29,
    RicAlimentazioneGpl = 31,
    RicAlimentazioneCng = 32,
    RicScriviEmulazione = 40,
    RicScriviBlocco3Emulazione = 41,
};

enum StatoCom : int32_t {
    StatoNonConnesso = 0,
    StatoConnesso = 2,
    StatoEsecuzioneRichiesta = 3,
    StatoScollegato = 4,
    StatoUscita = 5,
    StatoAggiornamentoFirmware = 6,
    StatoTaratura = 7,
};

enum Pagina : int32_t {
    PaginaGenerale = 0,
    PaginaConfigurazione = 1,
    PaginaParametri = 2,
    PaginaCompensazioni = 3,
    PaginaLambda = 4,
    PaginaTaratura = 5,
    PaginaMappaFasce = 6,
    PaginaErrori = 7,
    PaginaServizio = 8,
    PaginaIniettori = 9,
    PaginaMappaLibera = 11,
    PaginaLogger = 12,
};

// The program's version and date as the splash and the unit-information page show them.
inline const QString NumeroVersioneProgramma = QStringLiteral("1.03.68 - 12/01/2009");
// The version text that follows dictionary text 0 in captions and in the configuration file's title.
inline const QString VersioneProgramma = QStringLiteral(" - ") + NumeroVersioneProgramma;
// A caption of the program's name (dictionary text 0) and its version. Without a name, as before a
// language is chosen, the version stands alone as the splash shows it, with no separator hanging before it.
inline QString CaptionWithVersion(const QString& name) {
    return name.isEmpty() ? NumeroVersioneProgramma : name + VersioneProgramma;
}

namespace ModMain {

// Set once by start-up.
extern QString SeparatoreDecimale;
extern QString CartellaRadice;
extern int32_t MaxPortaCom;
extern QString IndirizzoIdFirmware;
extern QString PathPortCom, PathSetCom, PathConfigScale, PathFlash, PathFirmware, PathOsciSetUp,
    PathOsciList, PathAbout, PathParaTun, PathSatoTun, PathXarGpl, PathXarCng, CartellaConfigGpl,
    CartellaConfigCng, PathAcquisizioni;
extern ByteString IdFirmwareImmagine;
extern QStringList RigheConfigScale;
extern uint8_t PrimoAvvio;

// Builds every path variable from CartellaRadice.
void ImpostaPercorsi(const QString& radice);

// The single request slot and the communication state (written only by the main window).
extern int32_t RichiestaPendente;
extern int32_t StatoComunicazione;
extern int32_t PaginaAttiva;

// True while the main window looks for the unit and reads it (the pages stay on what the last unit held).
inline bool RicercaInCorso = false;

// One-shot flags served by the main window's 50 ms tick.
extern uint8_t FlagCollegamentoPerso, FlagLavoraScollegato, FlagAvviaTaratura, FlagAggiornaFirmware,
    FlagUscita, FlagApriFileLogger;

// 1 while a hidden service panel is open (the injector page's or the unit-information page's, each
// opened and closed by its own page's Ctrl+Shift+Alt+J chord); the panels keep it so themselves.
inline int32_t PannelloServizioVisibile = 0;

// Files named by the pages for the load/save requests.
extern QString FileDaCaricare, FileDaSalvare, FileLogger;

// Whether a unit is connected: the states in which the program talks to one.
bool UnitaCollegata(int32_t statoComunicazione);
// Whether the live block and the unit's live state in the status block (the fuel in use) hold what a unit
// reports now: connected, and the last exchange answered. Otherwise they hold an earlier reading, the
// last unit's or a configuration file's, which no page may show as current.
bool ValoriLiveAttuali(int32_t statoComunicazione, int32_t rispostaStato);
bool ValoriLiveAttuali();

void RichiediComando(int32_t code);

// ---- The installer's changes and the reads that run by themselves, through the one request slot.
// One request runs at a time, but a change the installer made never gives way to a read the pages post
// by themselves (block 3 when the injector or configuration page is shown and every 2 s on the injector
// page, the freeze frame every 6 s on the error page).
bool IsPeriodicRead(int32_t code);
// The request the dispatcher is running (RicNessuna between requests), and the change it runs right after
// it: one posted while that request is a periodic read, or an edit (below) posted while any request runs.
extern int32_t RunningRequest;
extern int32_t ChangeAfterRead;
// Whether an installer's change can be posted now: the slot is empty, holds a periodic read still
// waiting, or one that runs with no change queued after it. Otherwise (another change waits or is being
// written, or the program works offline, where only opening and saving a configuration file and the maps'
// editors change anything) nothing may be prepared for it: `restore` puts the page's controls back on what
// the unit (or the loaded file) holds, the installer is told that the change was not stored and why, and
// the answer is false.
// `code` is the request the change will post, where the caller knows it already.
bool ChangeAllowed(const std::function<void()>& restore, int32_t code = RicNessuna);
// Posts an installer's change where ChangeAllowed lets it: `prepare` first fills what the request reads
// (an edit list, a frame, the sequence's parameters), then the change takes the empty slot, takes the
// place of a periodic read still waiting there, or is queued to run right after one that is running.
// Otherwise nothing is prepared or posted, and it goes as ChangeAllowed says. True when posted.
bool PostChange(int32_t code, const std::function<void()>& prepare, const std::function<void()>& restore);

// ---- Edits made with a page's keys on its grids and boxes (the compensation tables, the changeover delays,
// the lambda emulation): the page shows each step at once, and what the unit is to get is handed over by
// `prepare` only when the dispatcher is about to run the request. So an edit made while an edit of the same
// request still waits joins it (its `prepare` takes the place of the earlier one, the page having gathered
// both), and one made while that write, or a periodic read, runs is queued right after it. An edit is
// refused only working offline, or while another change waits or runs: then `restore` (when given) puts the
// page back on what the unit holds, the installer is told in one notice that leaves the keyboard where it
// is, and the answer is false.
bool EditAllowed(int32_t code, const std::function<void()>& restore = {});
bool PostEdit(int32_t code, std::function<void()> prepare, const std::function<void()>& restore);
// An edit of `code` posted and not yet handed over: a refresh of its page meanwhile leaves what the installer
// set on the page, which the unit is about to get.
bool EditWaiting(int32_t code);
// The dispatcher, right before it runs `code`: the waiting edit's hand-over, if one waits.
void HandOverEdit(int32_t code);
// The slot emptied without running what it held: nothing of a waiting edit is handed over later.
void ForgetWaitingEdits();
// The link to the unit is made again: what waited to be written was prepared from what the pages showed of the
// last unit, which may not be the unit found now. Every change waiting is dropped (in the slot, queued after the
// running request, an edit not handed over yet); the requests of the installer's changes among them are given
// back, each once, to be said as not written.
std::vector<int32_t> DropWaitingChanges();

int32_t CalcolaMediaTBenz();
void GestisciTasto(int16_t key);

// Scale file and filter constants.
void CaricaFileRighe(const QString& path, QStringList& lines);
extern int32_t K_Lambda, K_Pressure, K_Barre;
void LeggiCostantiFiltro(const QStringList& lines);
// What makes the scale file unusable once start-up has read it: missing or empty, a catalogue
// (injector types, gas-level sensors, lambda probes) without a section, values the table reader
// could not read, a filter constant that is not a number. The program goes on without it.
ProblemaFile ControllaFileScala(const QString& path, const QStringList& lines, int32_t valoriIlleggibili);

// Firmware image and flash layout.
// One S2 record as every reader of the image takes it: "S2", then the byte count, the 24-bit
// address, the data and the checksum as hex pairs, with blanks around them ignored. Nothing when the
// line is not a whole record (another record type, a pair that is not hex, a byte count or a
// checksum that does not match).
struct RecordS2 {
    int64_t Indirizzo = 0;
    QByteArray Dati;
};
std::optional<RecordS2> LeggiRecordS2(const QString& riga);
// The image file's lines as every reader of the image takes them, plain or in the coded form;
// `primaRiga` receives the file's line number of the first of them.
QStringList RigheImmagine(const QString& path, qsizetype* primaRiga = nullptr);
// Every S2 record of the image file, in file order, each read by LeggiRecordS2; nothing when a line
// that starts with "S2" is not a whole record.
std::optional<std::vector<RecordS2>> LeggiRecordImmagine(const QString& path);
struct SettoreFlash {
    int32_t Inizio = 0;
    int32_t Fine = 0;
};
extern std::array<SettoreFlash, 14> SettoriFlash;
extern int32_t DimensioneImmagine;
extern std::vector<uint8_t> ImmagineFlash;
// The identification returned when the image cannot be loaded: 36 characters "0".
inline const ByteString IdFirmwareAssente(36, '0');
// True only after an image was loaded whole with every record intact; a reflash must refuse to
// write ImmagineFlash otherwise (a failed load may leave a partly filled buffer behind).
extern bool ImmagineFirmwareValida;
// Loads the image (plain or coded S2 records, every record's checksum and byte count checked) and
// returns its 38-byte identification, or IdFirmwareAssente when anything is wrong, with the file
// and the fault in ProblemaImmagine. An image whose identification no record fills is refused too.
ByteString CaricaImmagineFirmware(const QString& path);
// Throws std::runtime_error on a malformed sector file (more than 14 sectors, a line that is not a
// sector, an address above the 24-bit flash, sectors reversed, overlapping or out of order, no
// sector); a missing file changes nothing.
void CaricaFlashIni(const QString& path, std::array<SettoreFlash, 14>& settori, int32_t& dimensione);
void DimensionaImmagineFlash(int32_t size, bool keep);

// Firmware stamp routines.
QString FormattaVersioneFw(const ByteString& id);
int16_t LeggiFwVersione(const ByteString& id);
int16_t LeggiFwRevisione(const ByteString& id);
int16_t LeggiFwGiorno(const ByteString& id);
int16_t LeggiFwMese(const ByteString& id);
int16_t LeggiFwAnno(const ByteString& id);

// The program's entry procedure (lives with the windows it opens). False when the program must
// stop (an unusable dictionary or message definitions); the reason has been reported.
bool Main();
// Start-up from the installation under `radice` up to the main window: paths, firmware image,
// communication process, dictionary, splash and first language choice, message definitions and
// scale file, each file that cannot be used named in one box. False when the program must stop; also
// when another program runs on the installation, which is said before anything else is started.
bool Avvio(const QString& radice);

}  // namespace ModMain
