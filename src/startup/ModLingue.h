// The wait used by every transaction: dispatches events at least once and returns when the time has passed.
#pragma once

namespace ModLingue {
void Attesa_usec(double usec);
}
