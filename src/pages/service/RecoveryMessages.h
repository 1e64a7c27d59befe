// The texts that say how an unfinished firmware update stands while the program waits to finish it (the unit
// connected that may be its own, what forgetting it leaves behind, the read-back caption, what the search and
// the panel say of it), and how a unit stands whose unfinished autotuning left a file that cannot be read.
#pragma once
#include "lingue/ClsLingue.h"
#include <QString>

namespace Recupero {

enum class Testo {
    NonCollegata = 1,                 // the unit's firmware while no unit has answered
    FaseRilettura,                    // the caption under the bar while the restored data are read back
    PaginaForse,                      // "%1" backup path, "%2" update button's caption
    AvvisoForse,                      // "%1" backup path
    ConfermaDimenticaRipristino,      // "%1" backup path, "%2" open button's caption
    ConfermaDimenticaProgrammazione,  // "%1" backup path, "%2" open button's caption
    DimenticatoRipristino,            // "%1" backup path, "%2" open button's caption
    DimenticatoProgrammazione,        // "%1" backup path, "%2" open button's caption
    // What the port search says while an update is unfinished: the unit may wait in its loader, or runs its
    // new firmware; a damaged record that names no saved data.
    RicercaProgrammazione,            // "%1" backup path, "%2" its unit, "%3" Stop's caption, "%4" update button's caption
    RicercaRipristino,                // "%1" backup path, "%2" its unit
    RicercaSenzaBackup,               // "%1" Stop's caption, "%2" update button's caption
    NonPiuInterrogata,                // "%1" the port
    // The update panel left for work without the unit: a new update, an unfinished one.
    ScollegatoAggiornamento,          // "%1" update button's caption
    ScollegatoRecupero,               // "%1" update button's caption
    // A finish that opened the unit's port itself: where it runs, and the unit's firmware while nothing answers.
    PortaAggiornamento,               // "%1" the port
    NessunaRisposta,                  // "%1" the port
    // The strip while an autotuning run's settings file that cannot be read waits for a unit that is out of
    // calibration mode.
    AvvisoIlleggibileFuoriTaratura,   // "%1" the file
    // Forgetting an update whose restore the unit took in part: what is not back yet.
    ConfermaDimenticaParziale,        // "%1" backup path, "%2" open button's caption, "%3" the data not back
    DimenticatoParziale,              // "%1" backup path, "%2" open button's caption, "%3" the data not back
    AvvisoRipristinoParziale,         // "%1" backup path, "%2" the data not back; keep it the last one
};

// In the current language, the English when the dictionary has none.
QString Messaggio(Testo t);
// "[Msg_Recupero]" and how many texts it holds.
SezioneLetta SezioneMessaggi();

}  // namespace Recupero
