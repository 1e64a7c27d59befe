// What an autotuning run saved of the control unit before it first changed it: kept in a file of that
// unit's own until the unit confirms it has it back (so that it outlives a program that dies during the
// run, and waits for its unit while others are calibrated), and the restore that gives it back, after a
// failed run or at a later start when the run never finished.
#pragma once
#include "link/IdentitaCentralina.h"
#include "link/ModBlck.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace TaraturaSospesa {

// The correction map and its parameter bytes as they were before the run rescaled them.
struct MappaSalvata {
    Mappa mappa{};
    ParametriMappaT parametri{};
};

struct Salvataggio {
    IdentitaCentralina centralina;   // the unit the settings belong to
    QDateTime quando;                // when the run saved them
    Blocco blocco2, blocco3;         // as the run read them before changing anything
    Mappa obd{};                     // the OBD map the run clears
    std::optional<MappaSalvata> mappa;   // present once the run has begun to rescale the map
    // Read from a file of the previous version that holds no map: whether the run had begun to change
    // the map, and whether lines were lost at its end, cannot be told.
    bool mappaIgnota = false;
};

// The file a run of this unit keeps its settings in: Kest/TaraturaSospesa/ under the installation root,
// named by the unit's production data (one name shared by the units that have none).
QString Path(const IdentitaCentralina& centralina);
// The one file of the previous version, Kest/TaraturaSospesa.ini: still read and offered.
QString PathPrecedente();
// The files of settings that wait for their unit, the previous version's first.
QStringList Elenco();
// Replaces the unit's file whole or not at all; false with the system's reason.
bool Scrivi(const Salvataggio& s, QString& errore);

struct Lettura {
    QString path;
    bool esiste = false;
    std::optional<Salvataggio> salvataggio;   // none when the file cannot be used
    // Whose the file is, also when it cannot be used: as its lines say, and where they cannot say the
    // production data, as its own name says (when the name is production data).
    IdentitaCentralina centralina;
    QString problema;                         // why not, for the installer
};
// Every value is checked against what its place can hold, no line may come twice, and the file must
// end with the line that closes it: a file cut short or damaged is refused whole. The blocks take their
// layout from the block table, which must be loaded.
Lettura Leggi(const QString& path);
// Removes the file, the folder synced; false with the reason when it cannot. Removed but the folder
// not synced: true, and `errore` says so.
bool Cancella(const QString& path, QString& errore);

// The text of the main window's strip while a unit whose settings wait for it is connected (certainly
// that unit: another unit, or one that cannot be told apart, is not told on every page); empty
// otherwise.
QString Avviso();

// One-shot, served by the main window's tick (ScriviTaraturaSospesa): what the installer asked for, and
// the file it concerns.
enum Scrittura : uint8_t { NessunaScrittura = 0, RiscriviImpostazioni = 1, TogliTaratura = 2 };
extern uint8_t FlagScrittura;
extern QString FileScrittura;

// What the unit confirmed, each part read back and compared with what was saved.
struct EsitoRipristino {
    bool benzina = false;   // petrol selected and calibration mode left, before anything else
    bool blocco3 = false;
    bool blocco2 = false;   // the fuel in use is the unit's own to report and is not compared
    bool obd = false;
    bool mappa = true;      // the correction map and its parameters, when they were saved
    bool riuscito() const { return benzina && blocco3 && blocco2 && obd && mappa; }
};
// First petrol and out of calibration mode (leaving it makes the unit put the injectors it had on gas
// for the calibration into normal gas operation, which must not undo what is written next), then
// block 3, block 2, the OBD map and the correction map as saved, each step whatever the one before
// did; then all of it read back. When the communication program died meanwhile (it is started again,
// and the exchange it died in is lost) the whole of it runs once more. The block table and the maps
// show what the unit holds afterwards.
EsitoRipristino Ripristina(const Salvataggio& s);

// What a file that cannot be read still allows, since it needs nothing saved: the unit's own block 2
// read, petrol selected and calibration mode left (the calibration bit cleared, and the changeover
// given back to the dashboard switch, as the run's own end does), written and read back (once more
// through a communication program started again). Whether the unit confirmed all of it.
bool EsciDaTaratura();

}  // namespace TaraturaSospesa
