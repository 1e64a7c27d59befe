// Our own texts that say what a change does beyond its name (see ChangeNotices.h).
#include "comm/ChangeNotices.h"
#include <array>

namespace ChangeNotices {

namespace {

// Section header looked up in the dictionary. Messaggio and SezioneMessaggi share it, so the texts
// read and the section described stay the same.
const QString Marcatore = QStringLiteral("[Msg_Avvisi]");

// The order is that of Testo, whose values start at 1: CilindriChiaveAccesa is 7 and its English
// is the seventh entry. Adding or moving a text means changing both, and the dictionary's section
// with them.
constexpr std::array<const char*, 12> TestiInglesi = {
    "The default %1 configuration will replace, in the control unit:",
    "- the correction map and the OBD correction map, with their band and column settings;",
    "- its operating options: lambda emulation, adaptivity, diagnosis and the master/slave modes;",
    "- the global gas correction, which the autotuning sets.",
    "The petrol-contribution parameters and the rest of the configuration are kept. Go on?",
    "Working offline: every value the program shows, the maps and the settings of every page, will be replaced by "
    "the default %1 configuration. No control unit is written. Go on?",
    "The number of cylinders has not been changed: it can be changed only with the ignition key off. Switch the "
    "ignition key off and choose the number again.",
    "Adaptivity was switched off for the calibration and stays off. To switch it back on: on the %1 page press "
    "Ctrl+Shift+Alt+J and tick \"%2\".",
    "The recording has been saved in %1:",
    "%1: the recorded frames",
    "%1: the table of samples",
    "%1: the configuration of the control unit",
};

}  // namespace

// Placeholders come back unfilled; the caller supplies %1 and %2 with arg().
QString Messaggio(Testo t) { return VoceSezionePropria(Marcatore, TestiInglesi, static_cast<int>(t)); }

SezioneLetta SezioneMessaggi() { return SezionePropria(Marcatore, TestiInglesi); }

QString DomandaRipristinoMappe(const QString& fuel, bool offline) {
    // This text holds its own warning and "Go on?", so none of the lines below are added.
    if (offline) return Messaggio(Testo::RipristinoMappeScollegato).arg(fuel);
    QStringList righe{Messaggio(Testo::RipristinoMappe).arg(fuel)};
    for (Testo t : {Testo::RipristinoMappeMappe, Testo::RipristinoMappeOpzioni, Testo::RipristinoMappeCorrezione})
        righe << Messaggio(t);
    // The empty string becomes a blank line before the closing question, making six lines in all.
    righe << QString() << Messaggio(Testo::RipristinoMappeDomanda);
    return righe.join(QLatin1Char('\n'));
}

}  // namespace ChangeNotices
