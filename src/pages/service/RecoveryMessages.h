// The texts that say how an unfinished firmware update stands while the program waits to finish it:
// the unit connected that may be its own, what forgetting it leaves behind, the read-back caption.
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
    DimenticatoProgrammazione,        // "%1" backup path, "%2" open button's caption; keep it the last one
};

// In the current language, the English when the dictionary has none.
QString Messaggio(Testo t);
// "[Msg_Recupero]" and how many texts it holds.
SezioneLetta SezioneMessaggi();

}  // namespace Recupero
