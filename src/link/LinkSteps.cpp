// The common steps of the unit transactions.
#include "link/LinkSteps.h"

#include "startup/ModLingue.h"

namespace ModBlck {

double PauseScale = 1.0;

namespace steps {

int32_t setMode(uint8_t mode) {
    return ModPipe::InviaComando(LineaImpostaModo, ByteString(1, static_cast<char>(mode)), AttesaPipe_usec);
}

int32_t sendFrame(const ByteString& frame) { return ModPipe::InviaComando(LineaTrama, frame, AttesaPipe_usec); }

int32_t sendCommand(uint8_t command, const ByteString& payload) {
    return sendFrame(CreaTrama(0x41, 0x02, command, payload));
}

int32_t readInto(const ByteString& readFrame, Blocco& record) {
    const int32_t result = sendFrame(readFrame);
    if (result != EsitoOk) return result;
    if (!DecodificaMessaggio(ModPipe::RispostaDati, record)) return EsitoDatiCorti;
    return EsitoOk;
}

int32_t writeFrom(uint8_t writeCommand, const Blocco& record) {
    ByteString data;
    CodificaMessaggio(data, record);
    return sendCommand(writeCommand, data);
}

bool takeData(const ByteString& reply, size_t count, ByteString& data) {
    constexpr size_t HeaderBytes = 5;
    if (reply.size() < HeaderBytes + count) return false;
    data = reply.substr(HeaderBytes, count);
    return true;
}

void pause(double usec) { ModLingue::Attesa_usec(usec * PauseScale); }

}  // namespace steps
}  // namespace ModBlck
