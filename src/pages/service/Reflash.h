// The firmware update as a transaction, apart from the window that shows it: the image checks, the
// backup of the unit's data (kept in memory and in a configuration file), the programming in 128-byte
// blocks, the restore of the data, and the texts that report the outcome.
#pragma once
#include "link/IdentitaCentralina.h"
#include "startup/ModGlobFunct.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Reflash {

// The phase of the first failure of a run (0: none). Once set, no later phase runs.
enum ClasseErrore : int32_t {
    NessunErrore = 0,
    ErroreBackup = 1,            // reading the unit's data, or writing the backup file
    ErroreAttesaLunga = 2,       // the long link wait before programming
    ErroreAvvio = 3,             // entering programming
    ErroreCancellazione = 4,     // the erase, and also leaving programming
    ErroreAttesaNormale = 5,     // the normal link wait after the erase
    ErroreScrittura = 6,         // a block of the image
    ErroreAttesaFine = 7,        // the long link wait before leaving programming
    ErroreAttesaDopoFine = 9,    // the normal link wait after leaving programming
    ErroreRipristino = 10,       // the restore of the data or the final store
};

// Where a run starts: a new update, or again after a failure with the data already saved.
enum class Inizio { Backup, Programmazione, Ripristino };

// The unit's data as read before programming: every reply frame whole, by the configuration-file
// section that holds it. Besides the file's own sections it holds the two frames the restore writes
// that a configuration file keeps in another form: block 3 as the unit sent it (a file keeps it
// with the injector states normalised) and the map parameters as they go back to the unit.
struct Backup {
    std::map<std::string, ByteString> trame;
    QString percorso;   // the file it was saved to
    // The first section the restore needs that it does not hold; empty when it holds them all.
    std::string SezioneMancante() const;
    void svuota();
};
inline const std::string SezioneBlocco3Centralina = "[BACKUP_BLK_3]";
inline const std::string SezioneParametriRipristino = "[BACKUP_BLK_5]";

// What the window shows while the update runs. Widths in twips.
class Vista {
public:
    virtual ~Vista() = default;
    virtual void TestoFase(const QString& testo) = 0;   // the label under the progress bar
    virtual void TestoStato(const QString& testo) = 0;  // the page's message: what the run does to the unit now
    virtual double LarghezzaBarra() const = 0;
    virtual void ImpostaLarghezzaBarra(double larghezza) = 0;
    virtual double LarghezzaPiena() const = 0;          // the label's width less 90
    virtual bool BarraVisibile() const = 0;
    virtual void MostraBarra(bool visibile) = 0;
    virtual QString Titolo() const = 0;                 // title of the page's warning boxes
};

// ---- The image

// The six-digit address of every S2 record, in file order, read as the loader reads the records;
// one empty text when there is none or a record cannot be read.
QStringList CaricaAdrFlash(const QString& path);
// The first flash sector that holds the address, or -1.
int SettoreDi(int64_t indirizzo);

// Whether the image may be written: it loaded whole, has records, every record lies inside a flash
// sector, and the file still holds what was loaded from it (the erase reads its records again, the
// block writes take the loaded bytes). Checked before anything is sent to the unit.
enum class StatoImmagine { Valida, NonCaricata, SenzaRecord, FuoriSettori, Cambiata };
StatoImmagine ControllaImmagine(const QString& path);

// The 128 bytes of the flash image from `offset` on; past the end of the image they are 0xFF.
ByteString BloccoImmagine(int64_t offset);
constexpr int ByteBlocco = 128;

// ---- Programming steps (one link exchange each unless said)

// A step succeeds when the unit answered it with a whole reply frame; a link wait, when the link took it.
bool Passo(uint8_t comando, const ByteString& payload);
bool PassoAttesa(double millisecondi);

enum class EsitoCancellazione { Riuscita, NessunIndirizzo, NessunSettore, Fallita };
// The sector check on the image's record addresses, then the erase command with twice the time-out.
EsitoCancellazione CancellaFlash(const QString& pathImmagine);
// Writes the block of the image at this flash address; a blank block is not sent. "%OK" or "%KO".
QString ScriviBloccoFlash(int32_t indirizzo);

// ---- The map parameters of old firmware

// Firmware dated before 22/02/2008 takes the last six map-parameter bytes from the LPG default file.
// `parametri` is the unit's parameter reply, `identificazione` its identification reply (both whole
// frames). The default file's line is checked as a configuration file's line is.
enum class EsitoPatch { NonServe, Applicata, SenzaRiga, RigaDanneggiata };
EsitoPatch PatchParametri(ByteString& parametri, const ByteString& identificazione, const QString& pathPredefinito);

// ---- Backup and restore

// Reads the unit's data into `b` (with the pause steps on the view); false at the first failed read.
bool LeggiDatiCentralina(Backup& b, Vista& v);
// The configuration folder of the unit's fuel, from the saved block 3.
QString CartellaBackup(const Backup& b);
// A name that does not exist yet, with the date and time: "Backup_2024-05-01_14-30-05.var".
QString NomeFileBackup(const QString& cartella, const QDateTime& quando);
// The backup as a configuration file (the 23 sections, then the restore's own two). Whole or not at all.
bool ScriviFileBackup(const Backup& b, const QString& path, QString& errore);
bool CaricaFileBackup(const QString& path, Backup& b, QString& problema);

struct EsitoRipristino {
    std::vector<std::string> nonRipristinati;   // sections (and commands) whose write failed
    bool memorizzato = false;                   // the store command went through
    std::vector<std::string> diversi;           // sections read back unlike the saved data
    bool riuscito() const { return nonRipristinati.empty() && memorizzato && diversi.empty(); }
};
// Writes every saved item back, whatever failed before it, then makes the unit store its data.
EsitoRipristino Ripristina(const Backup& b, Vista& v);
// Reads back what the restore wrote and the unit can be read for; the sections that do not hold the
// saved data, or could not be read.
std::vector<std::string> ConfrontaConBackup(const Backup& b);

// ---- An update that changed the unit and did not finish

// Kept in a small file from just before the first command that changes the unit until the update is
// finished, so that the program, also after a crash, can finish it with the saved data: the backup
// file, where the next run starts, the port, and the unit it belongs to.
struct Sospeso {
    QString backup;
    Inizio ripresa = Inizio::Programmazione;
    int porta = 0;
    // Read before the backup: the saved data go back only into this unit. A record that does not name
    // it (written before records did, or cut) takes it from the backup's own replies.
    IdentitaCentralina centralina;
    // Not empty when the record file is there but cannot be trusted: what is wrong with it, said to
    // the installer. The rest is then the recovery that loses nothing: the backup it names when that
    // can be read, else the newest one saved (none: `backup` empty), programming again, the port it
    // names when that is one, else the program's own.
    QString danno;
    bool Danneggiato() const { return !danno.isEmpty(); }
    // The backup was chosen by the program, and the record does not name its unit: the file is the
    // newest saved (of the unit connected, when that has one). Its own replies name the unit its data
    // go to (`centralina`), but nothing says that the update that did not finish is that unit's.
    bool backupPresunto = false;
    // At the data's stage, once a restore has run and the unit stored what it took: the sections of the
    // saved data the unit does not hold (not written, or read back unlike the saved ones). Not known (the
    // unit may hold none of them) until then, and again while a restore runs.
    std::optional<std::vector<std::string>> daRipristinare;
};
// The sections of the saved data a restore writes, in its order (a map's chunks by their first).
const std::vector<std::string>& SezioniDati();
QString PathSospeso();
// Saved whole or not at all; false with the reason in `errore`.
bool ScriviSospeso(const Sospeso& s, QString* errore = nullptr);
// Nothing when there is no record. A record that cannot be read, is empty, names no readable backup, a
// stage this program does not know or a port that is not one (0 to 255) comes back damaged. Where it
// names no readable backup, the one taken is the newest saved from the unit it names; where it names
// none, from the unit connected; else the newest of all (`backupPresunto`).
std::optional<Sospeso> LeggiSospeso();
// The newest backup an update saved (Backup_*.var in either fuel's configuration folder), of this unit
// when one is given (the file's own replies name it); empty when none.
QString BackupPiuRecente(const std::optional<IdentitaCentralina>& di = std::nullopt);
// Removes the record, the folder synced after it; false with the reason when it cannot.
bool CancellaSospeso(QString* errore = nullptr);

// Whether the saved data of the record may go into the unit that answers now: certainly its own unit
// (Stessa), certainly another (Altra: never), or neither (neither can be named, or both production data
// are blank): then the installer is asked in a box that names what is known of both, and whose Enter
// and Escape write nothing (Stessa when they say it is theirs, else Rifiutata).
enum class Riconoscimento { Stessa, Altra, Rifiutata };
Riconoscimento RiconosciCentralina(const Sospeso& registro, const IdentitaCentralina& collegata, const QString& titolo);

// ---- The whole run

struct Esito {
    int32_t classe = NessunErrore;
    bool programmazioneIniziata = false;   // the unit was told to enter programming (in this or an earlier run)
    EsitoRipristino ripristino;
    // The restore did not start: once its firmware ran, the unit did not say who it is, or it is
    // another unit than the one the data were saved from (the identity it gave), or it could not be
    // told apart and the installer did not say it is theirs.
    bool senzaIdentita = false;
    std::optional<IdentitaCentralina> altraCentralina;
    std::optional<IdentitaCentralina> nonConfermata;
    // The update finished but its record could not be removed: why (a later start would offer it again).
    std::optional<QString> recordRimasto;
    // The file the run could not write before it changed anything (the backup or the update's record): its
    // folder and why.
    struct FileNonScritto {
        QString cartella, motivo;
    };
    std::optional<FileNonScritto> nonScritto;
    // The identification the unit gave once its new firmware ran; empty when it gave none.
    ByteString firmwareDopo;
    bool AltraONonConfermata() const { return altraCentralina || nonConfermata; }
    // A unit refused before programming: nothing that changes a unit was sent to it.
    bool RifiutataPrima() const { return classe == ErroreAvvio && AltraONonConfermata(); }
    // The unit may no longer run the firmware it had (it was told to enter programming), and has not said
    // which one it runs now.
    bool FirmwareIgnoto() const {
        return classe != NessunErrore && programmazioneIniziata && !RifiutataPrima() && firmwareDopo.empty();
    }
};
// Runs the update from `inizio`. `b` must hold the saved data unless the run starts with the backup.
// `registro` is the unfinished update's record: a new update fills it (its port given) and writes it
// before the unit is first changed, a run again takes it as it is; it is kept current at each stage
// and deleted once the unit holds its data again.
// `accettata` is the unit the installer has already accepted for this run, so that the check after
// programming does not ask again about a unit whose production data are those it was asked about; a unit
// whose production data could not be read then either is asked about again.
Esito Esegui(Vista& v, Inizio inizio, Backup& b, Sospeso& registro, bool programmazioneGiaIniziata = false,
             const std::optional<IdentitaCentralina>& accettata = std::nullopt);
// Where a run after this failure starts; Inizio::Backup when the update cannot be run again as it is.
Inizio RipresaDopo(const Esito& e);

// The result text of a run for the message label; `didascaliaAvvio` is the start button's caption,
// `registro` the record of the run.
QString MessaggioEsito(const Esito& e, const Backup& b, const Sospeso& registro, const QString& didascaliaAvvio);
// What says that the update finished but its record stayed; empty when it went.
QString TestoRecordRimasto(const Esito& e);
// How the unit connected now stands to the record (its identity as the connection read it; the update
// panel a connection led to still counts as connected, a unit that never answered does not): none is
// connected, it is certainly the record's own, nothing tells them apart, or it is certainly another. A
// backup the program chose where nothing names the update's unit is never certainly the connected one's
// update: at most it may be.
enum class Legame { NessunaCollegata, Sua, Forse, Altra };
Legame LegameCollegata(const Sospeso& registro);
// Whether the unit connected now is certainly the record's own.
bool CentralinaDelRecordCollegata(const Sospeso& registro);
// What says that saved data belong to another unit than the one connected, naming both; of a chosen
// backup, only whose data it holds.
QString TestoAltraCentralina(const Sospeso& registro, const IdentitaCentralina& collegata);
// A text about an unfinished update, with the unit it belongs to named when that is known, and the unit
// the backup was saved from where the program chose it.
QString ConCentralina(const QString& testo, const Sospeso& registro);

// Our own messages, in the current language (the English when the dictionary has none).
enum class Testo {
    BackupNonScritto = 1,      // "%1" path, "%2" reason
    DoveBackup,                // "%1" path
    RipetiAggiornamento,       // "%1" start button's caption
    NonRipristinati,           // "%1" list of sections
    NonMemorizzato,
    PredefinitoDanneggiato,    // "%1" path
    ImmagineFuoriSettori,
    ImmagineNonValida,
    ConfermaUscita,
    AggiornamentoSospeso,      // "%1" backup path, "%2" update button's caption
    DomandaRecupero,           // "%1" backup path
    BackupIlleggibile,         // "%1" path, "%2" reason
    ConfermaUscitaRipristino,
    ProntoProgrammazione,      // "%1" backup path
    ProntoRipristino,          // "%1" backup path
    // Names of the data the restore writes, as the pages call them where they have no name of their own.
    NomeOpzioni,
    NomeParametriMappa,
    NomeMappa,
    NomeMappaObd,
    NomeRitardi,
    NomeCancellazioneErrori,
    NomeComandiFinali,
    DomandaRecuperoObbligato,  // "%1" backup path
    AnnuncioProgrammazione,    // "%1" backup path
    AnnuncioRipristino,        // "%1" backup path
    ChiusuraInCorso,
    ChiusuraPannello,          // "%1" cancel button's caption
    ChiusuraIncompiuta,        // "%1" start button's caption, "%2" cancel button's caption
    ImmagineCambiata,
    AltraCentralina,           // "%1" backup path, "%2" its unit, "%3" the unit connected
    CentralinaDelRecord,       // "%1" the unit
    DatiDiversi,               // "%1" list of data
    SenzaIdentita,
    DomandaCentralinaIncerta,  // "%1" backup path, "%2" its unit, "%3" the unit connected
    CentralinaNonConfermata,   // "%1" backup path
    RecordNonCancellato,       // "%1" record path, "%2" reason
    ConfermaDimentica,
    DimenticaNonRiuscito,      // "%1" record path, "%2" reason
    RecordIlleggibile,         // "%1" reason
    RecordVuoto,
    RecordSenzaBackup,
    RecordBackupIlleggibile,   // "%1" path
    RecordFaseIgnota,          // "%1" stage
    RecordPortaErrata,         // "%1" port
    AnnuncioDanneggiato,       // "%1" record path, "%2" what is wrong, "%3" backup path
    AnnuncioDanneggiatoSenzaBackup,   // "%1" record path, "%2" what is wrong
    PaginaDanneggiato,         // "%1" what is wrong, "%2" backup path, "%3" update button's caption
    PaginaDanneggiatoSenzaBackup,     // "%1" what is wrong, "%2" update button's caption
    DomandaRecuperoDanneggiato,       // "%1" backup path
    BottoniPagina,
    BottoniAvvio,
    BottoneDimentica,          // "%1" the forget button's caption
    FaseSalvataggio,
    FaseProgrammazione,
    FaseRipristino,
    FaseVerifica,
    AggiornamentoCompletato,
    AvvisoRipristino,          // "%1" backup path
    AvvisoProgrammazione,      // "%1" backup path
    PaginaCentralinaCollegata, // "%1" backup path, "%2" update button's caption
    RipetiVerifica,            // "%1" start button's caption
    CentralinaDelBackup,       // "%1" backup path
    BackupPresunto,            // "%1" backup path, "%2" its unit
    AltraCentralinaDelBackup,  // "%1" backup path, "%2" its unit, "%3" the unit connected
    AltraCentralinaRisposta,   // "%1" backup path, "%2" its unit, "%3" the unit that answered; keep NumeroMessaggi on the last one
};
QString Messaggio(Testo t);
// How many texts "[Msg_Firmware]" holds: the last one above (the English table must have as many, and
// a test holds the dictionary to it).
constexpr int NumeroMessaggi = static_cast<int>(Testo::AltraCentralinaRisposta);

}  // namespace Reflash
