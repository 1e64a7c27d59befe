// Our own texts about changes the unit did not get: a change refused because another one is still being
// written, the change a failed write leaves unstored (named after the communication error), and the
// choices a page refuses because the unit cannot take them in its present state.
#pragma once
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include <QString>
#include <cstdint>

namespace WriteNotices {

// The texts of the dictionary's "[Msg_Scritture]" section, at these offsets (the English stands in when
// the dictionary has no usable text).
enum class Text : int {
    NotStored = 1,             // another change still being written
    ErrorsNotCleared,          // what a failed request did not do, one per request
    SettingsNotStored,
    MapNotStored,
    ChangeoverNotMade,
    ModeNotChanged,
    CylindersNotChanged,
    DelaysNotStored,
    CompensationNotStored,
    ObdMapNotStored,
    ProductionNotStored,
    OptionsNotStored,
    FuelNotChanged,
    EmulationNotStored,
    ProbeNotStored,
    RequestNotDone,
    ModeWhileChangingOver,     // "%1" the injector's number
    PetrolOnlyOnGas,           // "%1" the injector's number, "%2" the petrol mode's name
    OffWhileComingIntoService, // "%1" the injector's number, "%2" its state, "%3" the gas mode's name, "%4" the off mode's name
    WindowStartBelowEnd,       // "%1" the end, rpm
    WindowEndAboveStart,       // "%1" the start, rpm
    NotStoredOffline,          // working offline: no unit to store a change in
    SaveNotStarted,            // a save asked for while a change is still being written
    NotStoredSearching,        // the link lost: the program is looking for the unit
};
QString Message(Text t);
// The dictionary's section of these texts.
SezioneLetta MessagesSection();

// What a failed request `code` leaves not done. The block-3 sequence says whether it changed an
// injector's mode (`job` 1) or the number of cylinders (2).
Text NotDone(int32_t code, int job = 0);

// Tells the installer, in a notice that holds nothing up, that the change just made (the request `code`)
// was not stored because another change is still being written; a save, that it was not made.
void SayNotStored(int32_t code = RicNessuna);
// The same when the program works offline: there is no unit to store it in.
void SayNotStoredOffline();
// The same while the program looks for the unit again: the page showed what the last unit held.
void SayNotStoredSearching();
// A notice about a choice the unit cannot take now (one of the texts above, its blanks filled).
void SayRefused(const QString& text);

}  // namespace WriteNotices
