// Our own texts that say what a change does to the unit beyond its name: the map reset's question, the
// cylinder count refused with the key on, adaptivity left off by a calibration, the files a saved log wrote.
#pragma once
#include "lingue/ClsLingue.h"
#include <QString>

namespace ChangeNotices {

// The texts of the dictionary's "[Msg_Avvisi]" section, at these offsets (the English stands in when
// the dictionary has no usable text).
enum class Testo {
    RipristinoMappe = 1,          // "%1" the fuel; the lines below follow it
    RipristinoMappeMappe,
    RipristinoMappeOpzioni,
    RipristinoMappeCorrezione,
    RipristinoMappeDomanda,
    RipristinoMappeScollegato,    // "%1" the fuel
    CilindriChiaveAccesa,
    AdattivitaSpenta,             // "%1" the injector page's tab, "%2" the adaptivity box
    RegistrazioneSalvata,         // "%1" the folder; a line for each file below follows it
    FileTrame,                    // "%1" the file's name
    FileTabella,                  // "%1" the file's name
    FileConfigurazione,           // "%1" the file's name
};
QString Messaggio(Testo t);
// The dictionary's section of these texts.
SezioneLetta SezioneMessaggi();

// The question of the map reset, naming what the default configuration of `fuel` replaces: in the
// unit connected, or in what the program shows while it works `offline`.
QString DomandaRipristinoMappe(const QString& fuel, bool offline);

}  // namespace ChangeNotices
