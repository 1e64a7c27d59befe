// Our own texts that say how things stand now: a port whose device is not there, why the program looks for the
// unit again, an unfinished update's data not yet back, an update that needs the unit connected, a backup that
// could not be written.
#pragma once
#include "lingue/ClsLingue.h"
#include <QString>

namespace StatusTexts {

// The texts of the dictionary's "[Msg_Scollegato]" section, at these offsets (the English stands in when the
// dictionary has no usable text).
enum class Testo {
    DispositivoMancante = 1,     // "%1" the port, "%2" its device, "%3" the port map file
    UnitaMuta,                   // "%1" the port, "%2" the time
    ProcessoRiavviato,           // "%1" the time
    AnnuncioRipristinoParziale,  // "%1" backup path, "%2" the data not back
    RicercaRipristinoParziale,   // "%1" backup path, "%2" its unit, "%3" the data not back
    AggiornamentoSenzaCentralina,
    BackupNonSalvato,            // "%1" the folder, "%2" the reason
    CartellaNonCreabile,         // a file's reason where its folder cannot be made
    ScritturaDaVerificare,       // "%1" the time
};
QString Messaggio(Testo t);
// The dictionary's section of these texts.
SezioneLetta SezioneMessaggi();

}  // namespace StatusTexts
