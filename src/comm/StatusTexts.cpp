// Our own texts that say how things stand now (see StatusTexts.h).
#include "comm/StatusTexts.h"
#include <array>

namespace StatusTexts {

namespace {

// The lookup compares this with whole entries of the current language, so the dictionary line must
// match it exactly, brackets and case included; without a match every text here comes out in
// English.
const QString Marcatore = QStringLiteral("[Msg_Scollegato]");

// Kept in the order of Testo, whose values start at 1: value t takes element t - 1. The
// placeholders matter too, since a translation lacking one that its English text has is passed
// over.
constexpr std::array<const char*, 9> TestiInglesi = {
    "%1: its device %2 does not exist. Plug in the interface, or set the port's device in %3.",
    "The control unit stopped answering on %1 at %2. The program is looking for it again; once it is found, the "
    "page you were on comes back.",
    "The communication program stopped at %1 and was started again. The program is looking for the control unit "
    "again; once it is found, the page you were on comes back.",
    "A firmware update did not finish: the control unit runs its new firmware, but not all the data saved in \"%1\" "
    "are back in it. Still on factory settings: %2. Finishing the update writes them back. Finish it now?",
    "A firmware update did not finish (control unit: %2; its data are saved in \"%1\"). That control unit runs its "
    "new firmware, but not all its data are back; still on factory settings: %3. Once it is found, the update can "
    "be finished on the service page.",
    "The program works without the control unit: to update its firmware, connect it first by choosing its port on "
    "this page.",
    "The control unit data could not be saved in the folder %1 (%2), so the update has been stopped before "
    "anything was changed in the control unit. Make that folder writable, then try again.",
    "the folder cannot be created",
    "A change was cut short at %1, and the control unit may hold any part of it. The program reads the control unit "
    "again to say what it holds; once it is read, the page you were on comes back.",
};

}  // namespace

// UnitaMuta is 2, so it reads the second entry after the marker, or TestiInglesi[1] if that is
// blank or lacks "%1" or "%2". Placeholders come back unfilled.
QString Messaggio(Testo t) { return VoceSezionePropria(Marcatore, TestiInglesi, static_cast<int>(t)); }

// The furthest offset is the table's size, 9, which is also the value of ScritturaDaVerificare.
SezioneLetta SezioneMessaggi() { return SezionePropria(Marcatore, TestiInglesi); }

}  // namespace StatusTexts
