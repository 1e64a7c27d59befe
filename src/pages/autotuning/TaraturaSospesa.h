// What an autotuning run saved of the control unit before it first changed it: kept in a file until the
// unit confirms it has it back (so that it outlives a program that dies during the run), and the
// restore that gives it back, after a failed run or at a later start when the run never finished.
#pragma once
#include "link/IdentitaCentralina.h"
#include "link/ModBlck.h"
#include <QDateTime>
#include <QString>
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
    QDateTime quando;                // when the run saved them (invalid when the file does not say)
    Blocco blocco2, blocco3;         // as the run read them before changing anything
    Mappa obd{};                     // the OBD map the run clears
    std::optional<MappaSalvata> mappa;   // present once the run has begun to rescale the map
};

// Kest/TaraturaSospesa.ini under the installation root.
QString Path();
// Replaces the file whole or not at all; false with the system's reason.
bool Scrivi(const Salvataggio& s, QString& errore);

struct Lettura {
    bool esiste = false;
    std::optional<Salvataggio> salvataggio;   // none when the file cannot be used
    QString problema;                         // why not, for the installer
};
// The blocks take their layout from the block table, which must be loaded.
Lettura Leggi();
void Cancella();

// One-shot: the installer asked for the saved settings to be written back; the main window's tick
// does it (ScriviTaraturaSospesa).
extern uint8_t FlagScrittura;

// What the unit confirmed, each part read back and compared with what was saved.
struct EsitoRipristino {
    bool benzina = false;   // a unit running on gas was switched to petrol first (or was not on gas)
    bool blocco3 = false;
    bool blocco2 = false;   // the fuel in use is the unit's own to report and is not compared
    bool obd = false;
    bool mappa = true;      // the correction map and its parameters, when they were saved
    bool riuscito() const { return benzina && blocco3 && blocco2 && obd && mappa; }
};
// Petrol if the unit runs on gas, then block 3, block 2, the OBD map and the correction map as saved,
// each step whatever the one before did; then all of it read back. When the communication program
// died meanwhile (it is started again, and the exchange it died in is lost) the whole of it runs once
// more. The block table and the maps show what the unit holds afterwards.
EsitoRipristino Ripristina(const Salvataggio& s);

}  // namespace TaraturaSospesa
