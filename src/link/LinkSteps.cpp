// The common steps of the unit transactions.
#include "link/LinkSteps.h"

#include "startup/ModLingue.h"

namespace ModBlck {

double PauseScale = 1.0;

namespace steps {

int FramesThatChangeTheUnit = 0;

namespace {

constexpr size_t HeaderBytes = 5;   // 42 01 LEN CMD and one more byte before the data
constexpr size_t ChecksumBytes = 1;

// The unit's reply frame arrived whole: the process says the unit answered, and the frame holds its
// header, its checksum and every byte its length byte (which counts from itself) announces.
bool unitAnswered() {
    if (ModPipe::RispostaStato != 1) return false;
    const ByteString& reply = ModPipe::RispostaDati;
    if (reply.size() < HeaderBytes + ChecksumBytes) return false;
    return reply.size() >= static_cast<size_t>(static_cast<uint8_t>(reply[2])) + 2;
}

}  // namespace

bool readsOnly(const ByteString& frame) {
    if (frame.size() < 4) return true;
    const auto command = static_cast<uint8_t>(frame[3]);
    switch (command) {
        case EcuLeggiMappa:
        case EcuLeggiMappaObd:
        case EcuLeggiParametriMappa:
        case EcuLeggiIdentificazione: return true;
        default: break;
    }
    // The blocks' reads are the message definitions' own frames.
    for (const Blocco& b : Blocchi) {
        const ByteString read = ModGlobFunct::ConvertiHexInStringa(b.Richiesta);
        if (read.size() > 3 && static_cast<uint8_t>(read[3]) == command) return true;
    }
    return false;
}

int32_t setMode(uint8_t mode) {
    return ModPipe::InviaComando(LineaImpostaModo, ByteString(1, static_cast<char>(mode)), AttesaPipe_usec);
}

int32_t setWait(double milliseconds) {
    const int64_t w = ModGlobFunct::Arrotonda(milliseconds);
    const ByteString payload{static_cast<char>(w & 0xFF), static_cast<char>((w >> 8) & 0xFF), '\0', '\0'};
    return ModPipe::InviaComando(LineaAttesa, payload, AttesaPipe_usec);
}

double longWaitMs() { return static_cast<double>(AttesaGlobale_usec) / 1000.0 * MolAttesaGlobale; }

double normalWaitMs() { return static_cast<double>(AttesaGlobale_usec) / 1000.0; }

int32_t sendFrame(const ByteString& frame) {
    if (frame.empty()) return EsitoTramaErrata;
    if (!readsOnly(frame)) {
        // A unit that is not, for certain, the one the write is for gets nothing of it (see ModPipe's gate).
        if (!ModPipe::CentralinaConsente()) return EsitoTimeout;
        ++FramesThatChangeTheUnit;
    }
    const int32_t result = ModPipe::InviaComando(LineaTrama, frame, AttesaPipe_usec);
    if (result != EsitoOk) return result;
    return unitAnswered() ? EsitoOk : EsitoDatiCorti;
}

int32_t sendCommand(uint8_t command, const ByteString& payload) {
    return sendFrame(CreaTrama(0x41, 0x02, command, payload));
}

int32_t readData(const ByteString& frame, size_t count, ByteString& data) {
    const int32_t result = sendFrame(frame);
    if (result != EsitoOk) return result;
    return takeData(ModPipe::RispostaDati, count, data) ? EsitoOk : EsitoDatiCorti;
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

int32_t store() {
    int32_t result = setWait(longWaitMs());
    if (result == EsitoOk) result = sendCommand(EcuMemorizza);
    if (result == EsitoOk) result = setWait(normalWaitMs());
    return result;
}

bool takeData(const ByteString& reply, size_t count, ByteString& data) {
    if (reply.size() < HeaderBytes + count + ChecksumBytes) return false;
    data = reply.substr(HeaderBytes, count);
    return true;
}

void pause(double usec) { ModLingue::Attesa_usec(usec * PauseScale); }

int32_t againAfterRestart(const std::function<int32_t()>& exchange) {
    return againAfterRestart(exchange, [](int32_t result) { return result == EsitoOk; });
}

}  // namespace steps
}  // namespace ModBlck
