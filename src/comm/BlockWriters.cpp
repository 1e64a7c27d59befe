// Link steps of the main window's readers and writers (see BlockWriters.h).
#include "comm/BlockWriters.h"
#include "link/ModPipe.h"
#include <algorithm>
#include <exception>
#include <utility>

namespace BlockWriters {

namespace {

constexpr uint8_t IndirizzoCentralina = 0x41;
constexpr uint8_t SorgenteProgramma = 0x02;

int32_t InviaTrama(const ByteString& trama) {
    return ModPipe::InviaComando(LineaTrama, trama, ModBlck::AttesaPipe_usec);
}

bool IndiceValido(int32_t indice) {
    return indice >= 0 && indice < static_cast<int32_t>(ModBlck::Blocchi.size());
}

// Ends a failed transfer: the saved mode is sent once more, whatever step failed.
bool Fallisci(uint8_t modoSalvato) {
    ImpostaModo(modoSalvato);
    return false;
}

}  // namespace

int32_t LeggiRisposta(int32_t indice, ByteString& risposta) {
    risposta.clear();
    if (!IndiceValido(indice)) return EsitoCodiceIgnoto;
    const Blocco& block = ModBlck::Blocchi[indice];
    const int32_t esito = InviaTrama(ModGlobFunct::ConvertiHexInStringa(std::as_const(block.Richiesta)));
    if (esito != EsitoOk) return esito;
    // A silent unit comes back as an empty payload; a frame that cannot hold the block is no reply.
    const int32_t minimo = std::max<int32_t>(ModBlck::LunghezzaRisposta(block), 6);
    if (static_cast<int32_t>(ModPipe::RispostaDati.size()) < minimo) return EsitoDatiCorti;
    risposta = ModPipe::RispostaDati;
    return EsitoOk;
}

int32_t LeggiEDecodifica(int32_t indice) {
    ByteString risposta;
    const int32_t esito = LeggiRisposta(indice, risposta);
    if (esito != EsitoOk) return esito;
    Blocco& block = ModBlck::Blocchi[indice];
    // The reply is stored before decoding: the live block's decode copies the whole record,
    // reply included, into the displays' copy and the recording.
    ByteString precedente = std::exchange(block.Risposta, risposta);
    if (ModBlck::DecodificaMessaggio(risposta, block)) return EsitoOk;
    block.Risposta = std::move(precedente);
    return EsitoDatiCorti;
}

int32_t ImpostaModo(uint8_t modo) {
    return ModPipe::InviaComando(LineaImpostaModo, ByteString(1, static_cast<char>(modo)),
                                 ModBlck::AttesaPipe_usec);
}

int32_t InviaAttesa(double millisecondi) {
    const int64_t w = ModGlobFunct::Arrotonda(millisecondi);
    ByteString payload;
    payload.push_back(static_cast<char>(w & 0xFF));
    payload.push_back(static_cast<char>((w >> 8) & 0xFF));
    payload.push_back('\0');
    payload.push_back('\0');
    return ModPipe::InviaComando(LineaAttesa, payload, ModBlck::AttesaPipe_usec);
}

double AttesaLungaMs() {
    return static_cast<double>(ModBlck::AttesaGlobale_usec) / 1000.0 * ModBlck::MolAttesaGlobale;
}

double AttesaNormaleMs() { return static_cast<double>(ModBlck::AttesaGlobale_usec) / 1000.0; }

bool ScriviListaModifiche(int32_t indice, uint8_t comando, ListaModifiche& lista) {
    const auto modoSalvato = static_cast<uint8_t>(ModPipe::RispostaModo);
    try {
        if (!IndiceValido(indice)) return Fallisci(modoSalvato);
        if (ImpostaModo(2) != EsitoOk) return Fallisci(modoSalvato);

        // The unit's current block, so that the edits land on what it really holds.
        ByteString risposta;
        if (LeggiRisposta(indice, risposta) != EsitoOk) return Fallisci(modoSalvato);
        if (!ModBlck::DecodificaMessaggio(risposta, ModBlck::Blocchi[indice])) return Fallisci(modoSalvato);

        // The edits go into a copy: the table only ever shows what the unit reported.
        Blocco copia = ModBlck::Blocchi[indice];
        for (const Modifica& m : lista)
            if (m.Indice >= static_cast<int32_t>(copia.Val.size())) return Fallisci(modoSalvato);
        ModBlck::ApplicaModifiche(copia, lista);

        ByteString dati;
        ModBlck::CodificaMessaggio(dati, copia);
        if (InviaTrama(ModBlck::CreaTrama(IndirizzoCentralina, SorgenteProgramma, comando, dati)) != EsitoOk)
            return Fallisci(modoSalvato);

        if (LeggiEDecodifica(indice) != EsitoOk) return Fallisci(modoSalvato);
        if (ImpostaModo(modoSalvato) != EsitoOk) return Fallisci(modoSalvato);
    } catch (const std::exception&) {
        return Fallisci(modoSalvato);
    }
    lista = ModBlck::ListaVuota();
    return true;
}

bool ScriviBlocco5(const ByteString& trama, const std::function<void()>& dopoLettura) {
    const auto modoSalvato = static_cast<uint8_t>(ModPipe::RispostaModo);
    if (ImpostaModo(2) != EsitoOk) return Fallisci(modoSalvato);
    if (InviaTrama(trama) != EsitoOk) return Fallisci(modoSalvato);
    if (InviaAttesa(AttesaLungaMs()) != EsitoOk) return Fallisci(modoSalvato);
    if (InviaTrama(ModBlck::CreaTrama(IndirizzoCentralina, SorgenteProgramma, EcuMemorizza, ByteString())) !=
        EsitoOk)
        return Fallisci(modoSalvato);
    if (InviaAttesa(AttesaNormaleMs()) != EsitoOk) return Fallisci(modoSalvato);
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
