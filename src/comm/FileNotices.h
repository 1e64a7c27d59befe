// Our own texts about the files the installer opens and writes: a file that is not a log, the log
// opened with the configuration saved beside it, the sections a configuration file does not have, a
// file whose write the communication program's stop or the link cut.
#pragma once
#include "lingue/ClsLingue.h"
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace FileNotices {

// The texts of the dictionary's "[Msg_FileLog]" section, at these offsets (the English stands in when
// the dictionary has no usable text).
enum class Testo {
    NonUnLogNonAperto = 1,     // "%1" the file
    NonUnLogNessunCampione,    // "%1" the file
    LogConConfigurazione,      // "%1" the log, "%2" its configuration file
    MancantiScritte,           // "%1" the file, "%2" the sections' names
    MancantiCaricate,          // "%1" the file, "%2" the sections' names
    ParteMappa,                // "%1" the map's name, "%2" the part's number
    PartiMappa,                // "%1" the map's name, "%2" the parts' numbers
    // A file whose write the communication program's stop cut: the cut, what the unit took, what now.
    ScritturaInterrotta,       // "%1" the time, "%2" the file
    NienteScritto,
    ScrittoInParte,
    NonMemorizzato,
    ScrittoComunque,           // "%1" the file
    ScriviDiNuovo,             // "%1" the file
    ScriviDopoCollegamento,
    // The same when the link to the unit was cut (no stop of the communication program), and what is said where
    // the unit found again is another, cannot be told from the first, or could not be read.
    CollegamentoInterrotto,    // "%1" the file
    ScriviDiNuovoCollegata,    // "%1" the file
    FileAltraCentralina,       // "%1" the unit found, "%2" the file, "%3" its own unit, "%4" what it confirmed
    FileNonDistinguibile,      // "%1" the file, "%2" the unit found
    FileNonRiletto,
    Niente,                    // what a unit confirmed when it confirmed nothing
    FileRifiutatoAltra,        // "%1" the unit found, "%2" the file, "%3" its own unit
    FileInteroAltra,           // "%1" the unit found, "%2" the file, "%3" its own unit
    ScrittoInParteMemorizzato,
    FineNonMemorizzato,
};
QString Messaggio(Testo t);
// The dictionary's section of these texts.
SezioneLetta SezioneMessaggi();

}  // namespace FileNotices
