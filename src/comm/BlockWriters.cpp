// Link steps of the main window's readers and writers (see BlockWriters.h).
#include "comm/BlockWriters.h"
#include "link/LinkSteps.h"
#include "link/ModPipe.h"
#include <exception>
#include <utility>

namespace BlockWriters {

using namespace ModBlck;

namespace {

bool IndiceValido(int32_t indice) { return indice >= 0 && indice < static_cast<int32_t>(Blocchi.size()); }

// Ends a failed transfer: the saved mode is sent once more, whatever step failed.
bool Fallisci(uint8_t modoSalvato) {
    ImpostaModo(modoSalvato);
    return false;
}

}  // namespace

int32_t LeggiRisposta(int32_t indice, ByteString& risposta) {
    risposta.clear();
    if (!IndiceValido(indice)) return EsitoCodiceIgnoto;
    const Blocco& block = Blocchi[indice];
    const int32_t esito = steps::sendFrame(ModGlobFunct::ConvertiHexInStringa(std::as_const(block.Richiesta)));
    if (esito != EsitoOk) return esito;
    // A frame that cannot hold the block's variables is no reply of that block.
    if (static_cast<int32_t>(ModPipe::RispostaDati.size()) < LunghezzaTramaRisposta(block)) return EsitoDatiCorti;
    risposta = ModPipe::RispostaDati;
    return EsitoOk;
}

int32_t LeggiEDecodifica(int32_t indice) {
    ByteString risposta;
    const int32_t esito = LeggiRisposta(indice, risposta);
    if (esito != EsitoOk) return esito;
    Blocco& block = Blocchi[indice];
    // The reply is stored before decoding: the live block's decode copies the whole record,
    // reply included, into the displays' copy and the recording.
    ByteString precedente = std::exchange(block.Risposta, risposta);
    if (DecodificaMessaggio(risposta, block)) return EsitoOk;
    block.Risposta = std::move(precedente);
    return EsitoDatiCorti;
}

int32_t ImpostaModo(uint8_t modo) { return steps::setMode(modo); }

int32_t InviaAttesa(double millisecondi) { return steps::setWait(millisecondi); }

double AttesaLungaMs() { return steps::longWaitMs(); }

double AttesaNormaleMs() { return steps::normalWaitMs(); }

bool ScriviListaModifiche(int32_t indice, uint8_t comando, ListaModifiche& lista) {
    const auto modoSalvato = static_cast<uint8_t>(ModPipe::RispostaModo);
    try {
        if (!IndiceValido(indice)) return Fallisci(modoSalvato);
        if (ImpostaModo(2) != EsitoOk) return Fallisci(modoSalvato);

        // The unit's current block, so that the edits land on what it really holds.
        ByteString risposta;
        if (LeggiRisposta(indice, risposta) != EsitoOk) return Fallisci(modoSalvato);
        if (!DecodificaMessaggio(risposta, Blocchi[indice])) return Fallisci(modoSalvato);

        // The edits go into a copy: the table only ever shows what the unit reported.
        Blocco copia = Blocchi[indice];
        for (const Modifica& m : lista)
            if (m.Indice >= static_cast<int32_t>(copia.Val.size())) return Fallisci(modoSalvato);
        ApplicaModifiche(copia, lista);

        if (steps::writeFrom(comando, copia) != EsitoOk) return Fallisci(modoSalvato);

        if (LeggiEDecodifica(indice) != EsitoOk) return Fallisci(modoSalvato);
        if (ImpostaModo(modoSalvato) != EsitoOk) return Fallisci(modoSalvato);
    } catch (const std::exception&) {
        return Fallisci(modoSalvato);
    }
    lista = ListaVuota();
    return true;
}

bool ScriviBlocco5(const ByteString& trama, const std::function<void()>& dopoLettura) {
    const auto modoSalvato = static_cast<uint8_t>(ModPipe::RispostaModo);
    if (ImpostaModo(2) != EsitoOk) return Fallisci(modoSalvato);
    if (steps::sendFrame(trama) != EsitoOk) return Fallisci(modoSalvato);
    if (steps::store() != EsitoOk) return Fallisci(modoSalvato);
    if (LeggiEDecodifica(BloccoProduzione) != EsitoOk) return Fallisci(modoSalvato);
    if (dopoLettura) dopoLettura();
    if (ImpostaModo(modoSalvato) != EsitoOk) return Fallisci(modoSalvato);
    return true;
}

int32_t LeggiFreezeFrame() {
    try {
        LeggiEDecodifica(BloccoFreezeFrame);
    } catch (const std::exception&) {
    }
    return EsitoOk;
}

void LeggiBlocchiCiclici(uint8_t& contatore) {
    const uint8_t c = contatore;
    LeggiEDecodifica(BloccoMisure);
    if (c == 0 || c == 5) {
        LeggiEDecodifica(BloccoStato);
    } else if (c > 9) {
        contatore = 0;
        LeggiEDecodifica(BloccoErrori);
    }
    contatore = static_cast<uint8_t>(contatore + 1);
}

}  // namespace BlockWriters
