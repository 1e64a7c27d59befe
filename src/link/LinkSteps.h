// The small steps every unit transaction is made of: set the link mode, send a frame, read a block
// into a record, write a record, the link's waits and the store command, pause. Each returns the
// EsitoComando of its exchange.
//
// A frame counts only when the unit answered it: the communication process reports a unit that kept
// silent with status 0 and an empty payload, which parses as a good link reply. sendFrame turns that,
// and a reply frame too short to be one, into EsitoDatiCorti, so every transaction built from these
// steps fails where the unit never took or never gave what it was sent for.
#pragma once
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include <functional>

namespace ModBlck::steps {

// LineaImpostaModo with one byte. The communication process answers it itself, so the unit's
// silence does not make it fail.
int32_t setMode(uint8_t mode);
// LineaAttesa: the process's wait for the unit, in milliseconds (rounded; four bytes: low byte,
// second byte, 0, 0).
int32_t setWait(double milliseconds);
double longWaitMs();     // AttesaGlobale_usec / 1000 x MolAttesaGlobale: around the store command
double normalWaitMs();   // AttesaGlobale_usec / 1000
// LineaTrama carrying a frame as it stands; EsitoOk only when the unit's reply frame came back: at
// least its five header bytes and checksum, and as many bytes as its length byte announces. A frame
// that could not be built (empty) is not sent: EsitoTramaErrata.
int32_t sendFrame(const ByteString& frame);
// Frames handed to the link so far that change something in the unit (every frame but the reads of its
// blocks, maps, map parameters and identification), whether or not the unit answered them. A transaction
// that failed before this count moved left the unit as it was; one that failed after it may have changed it.
extern int FramesThatChangeTheUnit;
// Whether a frame's command only reads from the unit.
bool readsOnly(const ByteString& frame);
// LineaTrama carrying CreaTrama(0x41, 0x02, command, payload).
int32_t sendCommand(uint8_t command, const ByteString& payload = ByteString());
// Sends a frame and hands back exactly `count` data bytes of the unit's reply; a reply without
// them (and its checksum) is EsitoDatiCorti and `data` is left as it was.
int32_t readData(const ByteString& frame, size_t count, ByteString& data);
// Sends a read frame and decodes the reply into the record. A reply too short for the record's
// variable list is a failed read (EsitoDatiCorti): the record keeps its values.
int32_t readInto(const ByteString& readFrame, Blocco& record);
// Encodes the record and sends it with the write command.
int32_t writeFrom(uint8_t writeCommand, const Blocco& record);
// Makes what was written permanent: the long wait, the store command, the normal wait.
int32_t store();
// The data bytes of a unit reply (from its sixth byte), exactly `count` of them; false when the
// reply does not hold them and its checksum (a short reply is a failed read, never a partial one).
bool takeData(const ByteString& reply, size_t count, ByteString& data);
// A fixed pause of a transaction, scaled by PauseScale; window messages keep flowing.
void pause(double usec);

// Runs one exchange of a long operation (made of the steps above) and gives its result; when the
// communication process died during it and was started again, runs it once more through the new one,
// which the operation's guard (ModPipe::OperazioneLunga) has made ready. The unit outlived the old
// process, so the operation goes on where it was cut instead of leaving the unit half changed. Only for
// exchanges that may come twice: a read, a write of the same data, the store, the link mode.
int32_t againAfterRestart(const std::function<int32_t()>& exchange);
// The same for a whole sequence of such exchanges, whose result `succeeded` judges.
template <class Exchange, class Succeeded>
auto againAfterRestart(const Exchange& exchange, const Succeeded& succeeded) -> decltype(exchange()) {
    const int deathsBefore = ModPipe::ProcessiTerminati;
    auto result = exchange();
    const bool restarted = ModPipe::ProcessiTerminati != deathsBefore && ModPipe::Trasporto() != nullptr;
    return !succeeded(result) && restarted ? exchange() : result;
}

}  // namespace ModBlck::steps
