// The sections of the dictionary that hold the program's own messages, as the modules that read them
// size them: what the start-up check asks of every language.
#pragma once
#include "lingue/ClsLingue.h"
#include <vector>

// One entry per section, as far as the furthest of its readers reads it.
std::vector<SezioneLetta> SezioniMessaggiProprie();
