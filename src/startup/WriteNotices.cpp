// Our own texts about changes the unit did not get (see WriteNotices.h).
#include "startup/WriteNotices.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include <array>

namespace WriteNotices {

namespace {

// Both Message and MessagesSection look under this header, so it has to match the dictionary's
// section name exactly; without a usable text there, the installer gets the English below.
const QString Marker = QStringLiteral("[Msg_Scritture]");

// The order is tied to the enum Text, which counts from 1: PetrolOnlyOnGas is 18 and its words are
// EnglishTexts[17]. Insert or move an entry in both places together. The fixed size of 24 rejects
// an extra string at compile time, but a missing one would only leave a null pointer at the end.
constexpr std::array<const char*, 24> EnglishTexts = {
    "This change was not stored: another change is still being written to the control unit. The page shows again "
    "what the control unit holds; make the change once more when that write is over.",
    "The error memory of the control unit was not cleared.",
    "The configuration and injector settings just chosen were not stored.",
    "The correction map and the petrol-contribution parameters were not stored.",
    "The changeover between petrol and gas was not made.",
    "The injector mode was not changed.",
    "The number of cylinders was not changed.",
    "The changeover delays were not stored.",
    "The compensation tables were not stored.",
    "The OBD correction map was not stored.",
    "The production data were not stored.",
    "The operating options (adaptivity, diagnosis, lambda emulation and the other switches) were not stored.",
    "The installation's fuel (LPG or CNG) and its default settings were not stored.",
    "The lambda emulation settings were not stored.",
    "The lambda probe type was not stored.",
    "The operation asked of the control unit was not carried out.",
    "INJ %1 was not changed: the control unit is changing over between petrol and gas. Choose again once it runs on "
    "petrol or on gas.",
    "INJ %1 was not set to %2: the control unit moves an injector from gas to petrol only while the engine runs on "
    "gas. Change over to gas, then choose %2 again.",
    "INJ %1 was not switched off: it is still coming into service (state %2), and while the engine runs on gas the "
    "control unit switches off only an injector in service. Change over to petrol, or choose %3 first, then choose "
    "%4 again.",
    "The rpm window was not changed: its start must stay below its end, %1 rpm.",
    "The rpm window was not changed: its end must stay above its start, %1 rpm.",
    "This change was not stored: the program works offline, with no control unit to store it in. The page shows "
    "again what the loaded configuration holds; connect the control unit to change it.",
    "The configuration was not saved: a change is still being written to the control unit. Save again when that "
    "write is over.",
    "This change was not stored: the link to the control unit was lost, and the program is looking for it again. "
    "The page shows what the control unit held; make the change once it is connected again.",
};

// One notice for all of these: a second refusal brings the open one up to date instead of piling up.
const QString NoticeKey = QStringLiteral("change not stored");

}  // namespace

// The enum value goes out as the 1-based number of the text. Blanks such as %1 come back unfilled,
// so the caller puts in the injector, state or rpm before showing it.
QString Message(Text t) { return VoceSezionePropria(Marker, EnglishTexts, static_cast<int>(t)); }

SezioneLetta MessagesSection() { return SezionePropria(Marker, EnglishTexts); }

// Maps a request code to the text saying what its failure left undone; it shows nothing itself,
// and the caller passes the result to Message.
Text NotDone(int32_t code, int job) {
    switch (code) {
        case RicCancellaErrori: return Text::ErrorsNotCleared;
        case RicScriviBlocco3: return Text::SettingsNotStored;
        case RicScriviMappa: return Text::MapNotStored;
        case RicCommutazione: return Text::ChangeoverNotMade;
        // One request serves two kinds of change, so only `job` tells them apart: 2 gives the
        // cylinders text, and anything else, the default 0 included, gives the injector mode text.
        case RicSequenzaBlocco3: return job == 2 ? Text::CylindersNotChanged : Text::ModeNotChanged;
        case RicScriviBlocco6: return Text::DelaysNotStored;
        case RicScriviCompensazioni: return Text::CompensationNotStored;
        case RicScriviMappaObd: return Text::ObdMapNotStored;
        case RicScriviBlocco5: return Text::ProductionNotStored;
        case RicScriviBlocco2: return Text::OptionsNotStored;
        case RicAlimentazioneGpl:
        case RicAlimentazioneCng: return Text::FuelNotChanged;
        case RicScriviEmulazione: return Text::EmulationNotStored;
        case RicScriviBlocco3Emulazione: return Text::ProbeNotStored;
        // Codes without a case of their own, such as RicRipristinaMappe, get the general wording,
        // as would a new request until it is given a case here.
        default: return Text::RequestNotDone;
    }
}

// Only RicSalvaFile changes the wording; the default RicNessuna and every other code give the
// general text.
void SayNotStored(int32_t code) { SayRefused(Message(code == RicSalvaFile ? Text::SaveNotStarted : Text::NotStored)); }

void SayNotStoredOffline() { SayRefused(Message(Text::NotStoredOffline)); }

void SayNotStoredSearching() { SayRefused(Message(Text::NotStoredSearching)); }

// The other Say functions end here, so they share one key and a later refusal replaces an earlier
// one whatever its reason. The text is shown as given.
void SayRefused(const QString& text) { prompt::notify(text, prompt::Icon::Warning, QString(), NoticeKey); }

}  // namespace WriteNotices
