// The texts of an unfinished firmware update while it waits (see RecoveryMessages.h).
#include "pages/service/RecoveryMessages.h"
#include <iterator>

namespace Recupero {

namespace {

// Both functions below pass this same marker, so a single message and the whole section are looked
// up under one name; changing it changes both at once. It is built during static initialisation,
// so Messaggio should not be called from another source file's static initialiser, which may run
// first.
const QString Marcatore = QStringLiteral("[Msg_Recupero]");

// The position of a text is its identity: Messaggio picks by number, so a new text goes at the end
// together with its Testo value, and swapping two entries would show the wrong message without any
// build error. Neighbouring literals without a comma join into one text, which is how the long
// ones span several lines. The meaning of a placeholder belongs to its entry: %1 is the saved data
// file in many, but a button in the damaged-record text and a port in "no answer on %1". A
// reworded text must keep the numbers its caller fills in.
const char* const TestiInglesi[] = {
    "not connected",
    "Reading the data back from the control unit...",
    "The control unit connected may be the one whose firmware update did not finish: nothing tells them apart. "
    "That update's data are saved in \"%1\". Press %2 to finish it: you are asked first whether this is that "
    "control unit.",
    "The control unit connected may be the one whose firmware update did not finish (nothing tells them apart): if "
    "it is, it still waits for its own data, saved in \"%1\". Finish the update on the service page, which asks "
    "first whether it is that control unit.",
    "Forget the firmware update that did not finish? The control unit then stays on factory settings, and the "
    "program no longer offers to write its own data back. Those data stay in \"%1\": to write them later, press %2 "
    "on the service page and open that file. Yes: forget it. No: keep it.",
    "Forget the firmware update that did not finish? The program no longer offers to finish it. The control unit "
    "data saved before it stay in \"%1\": to write them later, press %2 on the service page and open that file. "
    "Yes: forget it. No: keep it.",
    "The firmware update that did not finish has been forgotten. The control unit runs on factory settings; its own "
    "data are in \"%1\": press %2 and open that file to write them.",
    "The firmware update that did not finish has been forgotten. The control unit data saved before it are in "
    "\"%1\": press %2 and open that file to write them.",
    "A firmware update did not finish (control unit: %2; its data are saved in \"%1\"). That control unit may wait "
    "in its loader, where this search cannot find it: press %3, then %4 on the service page to finish the update.",
    "A firmware update did not finish (control unit: %2; its data are saved in \"%1\"). That control unit runs its "
    "new firmware on factory settings: once it is found, the update can be finished on the service page.",
    "The record of a firmware update that did not finish is damaged and names no saved data: press %1, then %2 on "
    "the service page to forget it.",
    "The control unit on %1 answers, but its production data cannot be read, so the program cannot connect to it: "
    "it is asked nothing more, and the program works without a control unit. Choose a port on this page to search "
    "again.",
    "The update was not started: the program now works without the control unit. To update it, choose its port on "
    "this page to connect it, then press %1.",
    "The update was not finished: the program now works without the control unit. Press %1 to finish it: the "
    "control unit is then asked for on its own port.",
    "The update runs on %1.",
    "no answer on %1",
    "The file %1 of an autotuning run that did not finish on this control unit cannot be read. The control unit is "
    "out of calibration mode, but its injector settings (type, offsets, injectors on gas), its gas correction and "
    "adaptivity and its maps may still be as the run left them, and no new calibration starts until the file is "
    "forgotten. Check the control unit, then forget the file on the Autotuning page (Start).",
    "Forget the firmware update that did not finish? Not yet back in the control unit: %3; those stay on factory "
    "settings, and the program no longer offers to write them back. All its data stay in \"%1\": to write them "
    "later, press %2 on the service page and open that file. Yes: forget it. No: keep it.",
    "The firmware update that did not finish has been forgotten. Not back in the control unit: %3, which stay on "
    "factory settings; all its data are in \"%1\": press %2 and open that file to write them.",
    "This control unit's firmware update did not finish: not yet back in it, and on factory settings: %2. Its data "
    "are saved in \"%1\". Finish the update on the service page.",
};
// The table holds 20 texts and AvvisoRipristinoParziale must be 20 too, which fits numbering from
// 1 with that value last. A comma lost between two texts would leave 19 and stop the build. Only
// the count is compared, not the order, and a Testo value added after this one needs its text and
// its name put here.
static_assert(std::size(TestiInglesi) == static_cast<size_t>(Testo::AvvisoRipristinoParziale),
              "one English text per message");

}  // namespace

// The Testo value goes on as a plain number, with no shift to a zero-based index. Placeholders
// such as %1 are not filled in here, so the caller does that.
QString Messaggio(Testo t) { return VoceSezionePropria(Marcatore, TestiInglesi, static_cast<int>(t)); }

// Hands over the same marker and English table that Messaggio uses, so what is read for the
// section as a whole matches the single lookups.
SezioneLetta SezioneMessaggi() { return SezionePropria(Marcatore, TestiInglesi); }

}  // namespace Recupero
