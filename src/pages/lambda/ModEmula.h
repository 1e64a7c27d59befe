// The writer of the lambda-emulation block (block 11).
#pragma once

namespace ModEmula {

// Writes the edits queued in ModificheBlocco11 inside link mode 2 (read, apply, write with 0x42, read
// back), sets the previous link mode back and empties the list. False at the first failed exchange.
bool ScriviModificheEmulazione();

}  // namespace ModEmula
