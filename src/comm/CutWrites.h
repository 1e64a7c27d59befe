// Writes the link cut: what a change made on a page, or a configuration file, left in the unit, said once the unit
// has been read again. Nothing is concluded from where the cut came: a write that failed after something went out
// to the unit (or during which the communication program died) makes the program read the unit again, and the
// installer is told, once, what the unit holds of it, or that another unit answered in its place and got nothing.
#pragma once
#include "comm/ConfigFile.h"
#include "link/IdentitaCentralina.h"
#include "link/ModBlck.h"
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CutWrites {

// One part of a write as the unit shows it once it took it: a section of the unit's data and the data bytes the
// write carried there, or (`modifiche` not empty) the edits it applied to that block's values.
struct Parte {
    std::string sezione;
    ByteString dati;
    ListaModifiche modifiche;
};

// What a request writes into the unit, taken as it is about to run (an edit handed over, a frame prepared, a map
// edited): none for the requests that only read or save a file, and none for the operations whose outcome is no
// value to compare (a changeover, an injector's mode, the error memory cleared, the fuel change).
std::vector<Parte> Attese(int32_t codice, int lavoro);
// Whether the request changes the unit.
bool Scrive(int32_t codice);
// Whether the unit's values hold the part, as the table has them from the last reading of the unit.
bool Tenuta(const Parte& parte);

// A write request as it began.
struct Inizio {
    int32_t codice = RicNessuna;
    int lavoro = 0;
    IdentitaCentralina centralina;   // the unit connected
    std::vector<Parte> parti;
    int morti = 0;                   // deaths of the communication program before it
    int inviate = 0;                 // frames that change the unit sent before it
};
Inizio Inizia(int32_t codice, int lavoro);

// How the end of a write request is said.
enum class Esito {
    Niente,     // it went well: nothing to say
    DiOra,      // it failed before anything reached the unit, the link alive: the unit holds none of it, said now
    DaRileggere // the unit may hold any part of it: it is read again by a reconnection, then said
};
// The request has run. `fallite`: what failed of it (a request, or a part of one); `file`: a configuration
// file's write, when it was tried; `rifiutata`: the link's gate kept it from the unit on the cable, which did not
// name the write's own unit. A write whose outcome the unit must say is kept until then, the notice of a stop of
// the communication program held back meanwhile, and the reconnection that reads the unit is asked for.
Esito Fine(const Inizio& inizio, const std::vector<int32_t>& fallite,
           const std::optional<ConfigFile::ScritturaFile>& file = std::nullopt, bool rifiutata = false);

// The link is made again: the installer's changes that waited to be written (`nonInviate`, their requests) and
// steps made with a held key (`passi`) were dropped; they are said with what the unit holds, after the stop of
// the communication program that made the link go when `processoFermato`. A save and a file's write among them
// are said by their files.
void Scartate(const std::vector<int32_t>& nonInviate, bool passi, bool processoFermato,
              const QString& fileDaSalvare = {}, const QString& fileDaCaricare = {});
// The reconnection has read the unit: what waits to be said can be judged against it now.
void Riletta();
// Something waits to be said once the unit has been read again.
bool DaDire();
// Something waits to be said, the unit read again or not.
bool Aspetta();

// What the judgement leaves to do.
struct Giudizio {
    std::optional<ConfigFile::Riscrittura> riscrivi;   // a file to write again: the installer said Yes
    IdentitaCentralina riscriviPer;                    // the unit it is to go to, and to no other
    QString fileIntero;                                // a file the unit holds whole and stored
};
// Says what every write waiting to be said left in the unit, in one notice (one question, where a file can be
// written again): `collegata`, the unit has been read again; otherwise it may hold any of it. Forgets them. While
// the program ends (`chiusura`, or a close asked), one box says it all, with what switching the unit off brings
// back, and offers nothing.
Giudizio Giudica(bool collegata, bool chiusura = false);

// Our own texts about cut writes.
SezioneLetta SezioneMessaggi();

}  // namespace CutWrites
