// Our own texts about the files the installer opens and writes (see FileNotices.h).
#include "comm/FileNotices.h"
#include <array>

namespace FileNotices {

namespace {

// Pairs each value of the Testo enumeration with an English sentence and looks up its wording
// under one section marker. A caller names a message, Messaggio turns the name into an offset, and
// VoceSezionePropria gets the marker, the English list and that offset. SezioneMessaggi passes the
// same marker and list for the section as a whole, so both views rest on one table. There is no
// state that changes: the table is constant, and the texts leave here with their %1 to %4 places
// still to be filled.
const QString Marcatore = QStringLiteral("[Msg_FileLog]");

// The order is the contract: the sentences follow Testo one for one, and Testo starts at 1, so
// MancantiScritte, 4, is the fourth sentence here, at index 3. A new text goes at the same place
// in both lists, and the size 24 grows with it. Neighbouring literals with no comma between them
// join into one sentence, so a lost comma would shift every later text and leave a null pointer at
// the end, with no error from the compiler. QString::arg fills by number, not by position, so a
// sentence may name %2 before %1.
constexpr std::array<const char*, 24> TestiInglesi = {
    "\"%1\" is not a log: it holds none of the recorded frames a saved log holds. It has not been opened.",
    "\"%1\" is not a log: it holds none of the recorded frames a saved log holds. The page shows no samples.",
    "The log \"%1\" is open. The pages show the control unit's configuration saved with it, \"%2\".",
    "\"%1\" has been written to the control unit, but the file has no section for: %2. There the control unit "
    "keeps what it held before.",
    "\"%1\" has no section for: %2. There the program still shows what it showed before the file was loaded.",
    "%1 (part %2 of 5)",
    "%1 (parts %2 of 5)",
    "The communication program stopped at %1 while \"%2\" was being written to the control unit.",
    "The control unit took none of the file: it keeps its previous settings.",
    "The control unit took only part of the file: it now holds a mix of its previous settings and this file, not "
    "yet stored.",
    "Every section of the file reached the control unit, but the unit did not confirm the command that stores "
    "them, so it may lose them when it is switched off.",
    "\"%1\" was written to the control unit whole and stored all the same.",
    "The communication program was started again and the control unit is connected. Write \"%1\" to the control "
    "unit again now?",
    "Once the control unit is connected again, write the file again.",
    "The link to the control unit was cut while \"%1\" was being written to it.",
    "The control unit is connected again. Write \"%1\" to it again now?",
    "Another control unit answered once the link came back: %1. \"%2\" was being written to the control unit %3, "
    "which may hold part of it (it confirmed: %4). Nothing of the file was written to the control unit connected "
    "now, and the pages show its values. To write the file to it, open the file on the service page.",
    "The control unit connected now cannot be told apart from the one \"%1\" was being written to (%2), so what "
    "it holds of the file is not judged, and the file is not written again by itself. To write it, open the file on "
    "the service page.",
    "The control unit could not be read again, so what it holds of the file is not known: it may hold part of it.",
    "nothing",
    "\"%2\" was not written: asked right before the write, another control unit answered, %1, and the file is meant "
    "for the control unit %3. Nothing of the file was written to the control unit connected now, and the pages show "
    "its values. To write the file to it, open the file on the service page.",
    "Another control unit answered once the link came back: %1. \"%2\" was written whole to the control unit %3 and "
    "stored: it confirmed every section and the command that stores them. Nothing of the file was written to the "
    "control unit connected now, and the pages show its values.",
    "The control unit took only part of the file and confirmed the command that stores it: it now holds a mix of its "
    "previous settings and this file, and keeps it when it is switched off.",
    "The control unit did not confirm the command that stores the file: until it is switched off it runs on what it "
    "took, and switching it off and on again brings back the settings it had stored.",
};

}  // namespace

// No values are taken here, so the caller fills the places in the order given beside each Testo
// value. CollegamentoInterrotto, for example, is passed on as 15 and needs only the file's name.
QString Messaggio(Testo t) { return VoceSezionePropria(Marcatore, TestiInglesi, static_cast<int>(t)); }

SezioneLetta SezioneMessaggi() { return SezionePropria(Marcatore, TestiInglesi); }

}  // namespace FileNotices
