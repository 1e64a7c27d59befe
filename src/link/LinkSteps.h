// The small steps every unit transaction is made of: set the link mode, send a frame, read a block
// into a record, write a record, pause. Each returns the EsitoComando of its exchange.
#pragma once
#include "link/ModBlck.h"
#include "link/ModPipe.h"

namespace ModBlck::steps {

// LineaImpostaModo with one byte.
int32_t setMode(uint8_t mode);
// LineaTrama carrying a frame as it stands.
int32_t sendFrame(const ByteString& frame);
// LineaTrama carrying CreaTrama(0x41, 0x02, command, payload).
int32_t sendCommand(uint8_t command, const ByteString& payload = ByteString());
// Sends a read frame and decodes the reply into the record. A reply too short for the record's
// variable list is a failed read (EsitoDatiCorti): the record keeps its values.
int32_t readInto(const ByteString& readFrame, Blocco& record);
// Encodes the record and sends it with the write command.
int32_t writeFrom(uint8_t writeCommand, const Blocco& record);
// The data bytes of a unit reply (from its sixth byte), exactly `count` of them; false when the
// reply is shorter (a short reply is a failed read, never a partial success).
bool takeData(const ByteString& reply, size_t count, ByteString& data);
// A fixed pause of a transaction, scaled by PauseScale; window messages keep flowing.
void pause(double usec);

}  // namespace ModBlck::steps
