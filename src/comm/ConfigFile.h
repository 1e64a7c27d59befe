// Configuration files: saving everything the unit holds to a file, writing such a file back to the
// unit, loading one into the program's image of the unit without a link, and the fuel change that
// takes its values from the default files.
#pragma once
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ConfigFile {

// How a file procedure ended, so that the caller shows exactly one message.
enum class Esito {
    Riuscito,    // everything was done
    Fallito,     // a link exchange failed: the caller reports it as any failed request (dictionary text 9)
    Rifiutato,   // stopped for a reason already shown in a box (a bad file, a file that cannot be
                 // written); nothing was sent to the unit and nothing in the program was changed
};

// The sections of our own messages about configuration files.
std::vector<SezioneLetta> SezioniMessaggi();

// ---- The file format

// The 23 section headers in the order in which a file lists them.
const std::vector<std::string>& IntestazioniSezioni();

// The data line of every section of a file as read: the line after each header (the last one when a
// header occurs more than once); a header on the last line gives an empty data line.
struct Contenuto {
    std::map<std::string, std::string> righe;
};

// Reads a file by the reading rules (CR LF or LF line ends, each line taken by RigaSenzaBianchi). False
// with a reason when the file cannot be opened, is empty or holds no section header at all (a file of
// another kind).
bool LeggiContenuto(const QString& path, Contenuto& out, QString& problema);

// Checks one data line: hex text of a whole reply frame of the unit (42 01, a length byte that
// counts from itself to the end, command, one more header byte, data, XOR checksum). Whether it is
// the reply that belongs to its section (command and length) every reader checks besides. The block-3
// line of files saved by earlier versions carries a checksum that predates the injector-state patch
// of saving; such a line is accepted when the patched bytes are in patched form. Gives the frame's
// bytes, or false with a reason.
bool ControllaRiga(const std::string& header, const std::string& hex, ByteString& frame, QString& problema);

// Checks that a frame is the unit's reply to the section's own read, with that reply's length: the
// command byte, a whole map chunk, the 16 map parameters, a written block's exact length (the others
// at least what their variable list reads), and no more than one frame can carry back. `header` is one
// of the 23 sections; ControllaRiga comes first. Every reader of saved sections checks them so. A
// section of another name that holds the same reply is named in the reason by `nome`.
bool ControllaSezione(const std::string& header, const ByteString& frame, QString& problema,
                      const std::string& nome = {});

// The reason given for a section that a file lacks.
QString MotivoSezioneMancante(const std::string& header);

// The patch that saving applies to the block-3 reply: in a frame of 28 bytes or more, bytes 19 to 25
// (counting the first as 0) that are not 0 become 1 and byte 26 becomes 1. `ricalcolaChecksum` makes
// the last byte match the changed frame again.
void PatchBlocco3(ByteString& frame, bool ricalcolaChecksum);

// The title line: dictionary text 0, the version text and the date in the system's short form.
QString RigaTitolo(const QDate& data);

// ---- Connected procedures (run by the request dispatcher; they drive the link themselves)

// Reads every section from the unit and writes the file whole, or leaves an existing file as it was.
Esito SalvaCentralinaSuFile(const QString& path);

// Writes a configuration file to the unit. `codice` selects the sections: RicCaricaFile (18) the
// whole configuration, RicRipristinaMappe (17) block 2, the map parameters and both maps, 9 all but
// the maps. Every section present is checked whole before anything is sent (its frame, the command
// and the length of its own read's reply); a bad file, or one without "[BLK_2]" or "[BLK_3]", is
// refused with a message and the unit is left as it was. A missing section, or one whose data line
// is empty, is not written.
// How far a write got: the sections the unit confirmed, in order, those it did not get (the first one
// is the one it did not confirm), and whether it confirmed the store command after them.
struct Avanzamento {
    std::vector<std::string> scritte, nonScritte;
    bool memorizzata = false;
    // The sections the request writes that the file does not have: the unit keeps what it holds there.
    std::vector<std::string> mancanti;
    // Every section the request writes, with the data its frame carries to the unit, in the order written.
    std::vector<std::pair<std::string, ByteString>> dati;
};
Esito CaricaFileInCentralina(const QString& path, int32_t codice = ModMain::RichiestaPendente,
                             Avanzamento* avanzamento = nullptr);

// The name the installer knows a section by: the caption of the page that shows it where there is one
// (a map's five sections all go by the map's name; the update's own copies by the section's). What
// is not a section of the unit's data is one of the update's closing commands.
QString NomeSezione(const std::string& header);
// The names of these sections, each once, in their order (a map's five sections give one name).
QStringList NomiSezioni(const std::vector<std::string>& headers);
// The same for sections a file lacks: a map missing only some of its five sections is named with the
// parts it lacks.
QStringList NomiSezioniMancanti(const std::vector<std::string>& headers);

// The lines that name, by their pages' names, the sections written and those not written (a map cut between its
// sections goes among those not written).
QString TestoSezioniScritte(const std::vector<std::string>& scritte, const std::vector<std::string>& nonScritte);
// The data bytes the program's image of the unit holds for a section, as the unit last reported them: a block's
// reply, the map parameters, a map chunk in the unit's order. Empty for a section the image does not keep.
ByteString DatiNellaTabella(const std::string& header);
// Whether the image holds `attesi` in a section, as a write of that section leaves it in the unit. Block 2's first
// two bytes, the fuel selected and in use, are the unit's own: a file never carries them.
bool DatiTenuti(const std::string& header, const ByteString& attesi);
// The block a section holds, when it holds one.
std::optional<int> BloccoDellaSezione(const std::string& header);
// The bytes of chunk `k` (0 to 4) of a map in the unit's order, as the map sections carry them.
ByteString PezzoDellaMappa(const Mappa& mappa, int k);

// The unit's store command between the long and the normal link wait, as every permanent write ends.
// True when the three exchanges succeeded.
bool MemorizzaInCentralina();

// The line after the first "[BLK_5]" line of a file (the hex text of the map parameters' frame), or
// the empty text when the file is missing, has no such line or ends with it.
std::string LeggiBlocco5DaFile(const QString& path);

// Switches the connected unit to CNG (RicAlimentazioneCng) or LPG (any other code) with the values
// of that fuel's default file.
Esito CambiaAlimentazione(int32_t codice);

// ---- Unconnected load

// Loads a whole file into the block table, both maps and the map parameters without any link
// traffic. `codice` (17 or 18) has no effect. Every section present is checked whole first; a bad file
// is refused with a message and nothing is changed. A missing section (or an empty data line) leaves
// what it would fill as it is: its block, its map chunk's cells, the parameters; once loaded, a box
// names the sections missing.
Esito CaricaFileScollegato(int32_t codice, const QString& path);

// Called after a successful unconnected load so that the main window redraws the error page and the
// injector page from the new data. Empty by default.
extern std::function<void()> AggiornaPagineDopoCaricamento;

// ---- What the request dispatcher does around the procedures

// The form " [" & file name & "] " in which the main window's caption and its boxes name a file.
QString TitoloFile(const QString& path);

// A log that its page saved just before asking for the unit's configuration beside it (FileDaSalvare
// then is its path followed by ".var"): the box of that save names every file the log was saved in.
struct LogSalvato {
    QString path;           // the frame log
    bool tabella = false;   // its table of samples was written beside it
};
extern std::optional<LogSalvato> LogDaNominare;

// A log its page is opening, whose configuration beside it (its path followed by ".var") the unconnected
// load reads first: the page says what was opened once the log is shown, so the load says nothing of its
// own; it notes whether the pages now show that configuration.
struct LogInApertura {
    QString path;                          // the frame log
    bool configurazioneCaricata = false;   // its configuration was loaded
};
extern std::optional<LogInApertura> LogDaAprire;
// Whether the unconnected load of `path`, which ended with `esito`, was that of the log's configuration;
// if so it is noted for the log's page.
bool ConfigurazioneDelLog(const QString& path, Esito esito);

// RicSalvaFile while connected: saves to FileDaSalvare, then shows on success the file written
// (TitoloFile, a blank and dictionary text 84), or, for a log's configuration, the log's files;
// dictionary text 9 on a failed exchange. Empties FileDaSalvare and forgets the log. Gives the file
// written when it now holds what the pages show, for the caption to name (not a log's configuration);
// empty when nothing was written.
QString EseguiRichiestaSalvataggio();

// A configuration file's write to the unit as it ended.
struct ScritturaFile {
    QString path;
    int32_t codice = RicCaricaFile;
    Esito esito = Esito::Rifiutato;
    Avanzamento fatto;
};
// RicCaricaFile and RicRipristinaMappe while connected: writes FileDaCaricare to the unit and empties it; on
// success names the sections the file did not have for it, if any, and sets FlagCollegamentoPerso so that the
// whole unit is read again. What a failed write left in the unit is for the caller to find out and say.
ScritturaFile EseguiRichiestaCaricamento(int32_t codice);

// A file to write to the unit again, by the request that wrote it.
struct Riscrittura {
    QString path;
    int32_t codice;
};

// Writes a file whole or not at all, as saving does (a temporary file beside the target, read back,
// then renamed over it), its folder made when missing (every folder made synced in its parent); false
// with the reason (that the folder cannot be made, where it cannot), the previous file left as it was.
bool ScriviFileSicuro(const QString& path, const QByteArray& bytes, QString& errore);
// Removes a record file whose work is done, so that the removal too outlives a power cut; true when
// the file is gone (also when it was not there), else false with the system's reason. When it is gone
// but its folder could not be synced, true with `errore` saying so (the removal may not outlive a
// power cut); otherwise `errore` is left empty.
bool CancellaFileSicuro(const QString& path, QString& errore);
// A line of one of the program's data files as every reader takes it: UTF-8 text without the blanks
// around it (every character the text counts as blank, U+00A0 and U+3000 among them). One rule for all,
// so that a header or a key is the same to each check of it.
QString RigaSenzaBianchi(QByteArrayView riga);
// The lines of a small record file of our own, so taken, the empty ones left out.
QStringList RigheRecord(const QByteArray& testo);
// The key of such a line: what stands before its first "=" (the whole line when it has none).
QString ChiaveRiga(const QString& riga);
// The "key=value" lines of a small record file of our own, by key (the value is all after the first "=").
QMap<QString, QString> ChiaviRecord(const QByteArray& testo);

}  // namespace ConfigFile
