// The wait that keeps the windows alive while a transaction waits for the unit.
#include "startup/ModLingue.h"

#include "platform/Clock.h"

namespace ModLingue {

void Attesa_usec(double usec) { platform::waitMicros(usec); }

}  // namespace ModLingue
