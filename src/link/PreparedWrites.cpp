// Writes of frames the pages prepared (changeover delays, compensation tables) and error clearing.
#include "link/LinkSteps.h"
#include "link/ModBlck.h"

namespace ModBlck {

ByteString TramaBlocco5, TramaBlocco6, TramaBlocco7, TramaBlocco8, TramaBlocco9;
int32_t SelezioneCompensazione = CompTutte;

namespace {

// Sends a prepared frame unchanged and re-reads its block into the table. A frame that was never
// prepared is not sent: there is nothing the page asked to write.
bool writeAndReread(const ByteString& frame, int block) {
    if (frame.empty()) return false;
    return steps::sendFrame(frame) == EsitoOk && LeggiBlocco(block) == EsitoOk;
}

}  // namespace

bool CancellaErrori() {
    const auto savedMode = static_cast<uint8_t>(ModPipe::RispostaModo);
    if (steps::setMode(2) != EsitoOk) return false;
    if (steps::sendCommand(EcuCancellaErrori) != EsitoOk) return false;
    steps::pause(2500000);   // the unit needs this long before its error memory reads back cleared
    if (LeggiBlocco(BloccoErrori) != EsitoOk) return false;
    steps::setMode(savedMode);
    return true;
}

bool ScriviBlocco6() { return writeAndReread(TramaBlocco6, BloccoRitardoCommutazione); }

bool ScriviCompensazioni() {
    struct Table {
        SelettoreCompensazione selector;
        const ByteString& frame;
        int block;
    };
    const Table tables[] = {{CompTempGas, TramaBlocco8, BloccoCompensazioneGas},
                            {CompTempRiduttore, TramaBlocco7, BloccoCompensazioneRiduttore},
                            {CompPressione, TramaBlocco9, BloccoCompensazionePressione}};
    for (const Table& t : tables) {
        if (SelezioneCompensazione != CompTutte && SelezioneCompensazione != t.selector) continue;
        if (!writeAndReread(t.frame, t.block)) return false;
    }
    return true;
}

}  // namespace ModBlck
