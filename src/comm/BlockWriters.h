// Link steps of the main window's readers and writers: block reads, edit-list writes, the block-5 write
// with its store command, the freeze-frame read, the link waits and the polling of the live blocks.
#pragma once
#include "link/ModBlck.h"
#include "startup/ModGlobFunct.h"
#include <cstdint>
#include <functional>

namespace BlockWriters {

// Sends the block's read request and hands back the unit's reply frame without touching the table.
// The result is the link result; a reply too short for the block's variables (the unit did not
// answer, or answered with a broken frame) is EsitoDatiCorti.
int32_t LeggiRisposta(int32_t indice, ByteString& risposta);

// Reads a block and decodes it into the table, keeping the reply in Blocco.Risposta.
int32_t LeggiEDecodifica(int32_t indice);

// Link mode and link waits.
int32_t ImpostaModo(uint8_t modo);
int32_t InviaAttesa(double millisecondi);   // four bytes: low byte, second byte, 0, 0
double AttesaLungaMs();                      // AttesaGlobale_usec / 1000 x MolAttesaGlobale
double AttesaNormaleMs();                    // AttesaGlobale_usec / 1000

// Writes the queued edits of one block: link mode 2, read the block, apply the list to a copy,
// encode and write it with `comando`, read it back into the table, set the saved mode back.
// On success the list becomes the empty list. On failure the saved mode is sent once more, the list
// keeps its records, and the table holds what the unit last reported (never the unsent edits).
bool ScriviListaModifiche(int32_t indice, uint8_t comando, ListaModifiche& lista);

// The prepared block-5 frame, made permanent with the store command between the long and the normal
// link wait; `dopoLettura` runs when block 5 has been read back.
bool ScriviBlocco5(const ByteString& trama, const std::function<void()>& dopoLettura);

// Reads block 10 (no link-mode change); always EsitoOk.
int32_t LeggiFreezeFrame();

// One poll: block 1 every call, block 2 when the counter is 0 or 5, block 4 when it passed 9.
void LeggiBlocchiCiclici(uint8_t& contatore);

}  // namespace BlockWriters
