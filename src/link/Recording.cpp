// The data logger's recording of live frames, kept compact: time, raw reply and the values the reply
// cannot give back, in large pieces of memory that never move.
#include "link/ModBlck.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace ModBlck {

RegistrazioneTrame TrameRegistrate;

namespace {

// A frame as stored: time (4 bytes), the kept values (4 bytes each), the reply length (2 bytes),
// the reply. Integers are stored in the machine's own order.
constexpr int32_t ElementiConservati[] = {ElementoGiri, 35, 36, 38, 39, 33, 34, 46};
constexpr size_t NumConservati = std::size(ElementiConservati);
constexpr size_t Intestazione = 4 + 4 * NumConservati + 2;
// A piece holds many frames; a frame never straddles two pieces. The offset within a piece takes
// the low bits of a frame's start, the piece number the others.
constexpr int BitsOffset = 20;
constexpr size_t DimensionePezzo = size_t(1) << BitsOffset;
// A reply frame carries its length in one byte: at most 257 bytes in all.
constexpr size_t RispostaMassima = 257;

static_assert(std::size(ElementiSmussati) + 1 == NumConservati, "every smoothed element and the speed are kept");

int32_t leggi32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

RegistrazioneTrame::RegistrazioneTrame() = default;
RegistrazioneTrame::~RegistrazioneTrame() = default;

void RegistrazioneTrame::Svuota() {
    pezzi_.clear();
    pezzi_.shrink_to_fit();
    inizi_.clear();
    inizi_.shrink_to_fit();
    usatiUltimo_ = 0;
    ultimaDecodificata_ = -1;
    valoriUltima_.clear();
}

void RegistrazioneTrame::Aggiungi(const Blocco& filtrato, int32_t tempoMs) {
    const size_t lunghezza = std::min(filtrato.Risposta.size(), RispostaMassima);
    const size_t dimensione = Intestazione + lunghezza;
    if (pezzi_.empty() || usatiUltimo_ + dimensione > DimensionePezzo) {
        pezzi_.push_back(std::make_unique<uint8_t[]>(DimensionePezzo));
        usatiUltimo_ = 0;
    }
    uint8_t* p = pezzi_.back().get() + usatiUltimo_;
    std::memcpy(p, &tempoMs, 4);
    for (size_t k = 0; k < NumConservati; ++k) {
        const size_t e = static_cast<size_t>(ElementiConservati[k]);
        const int32_t v = e < filtrato.Val.size() ? filtrato.Val[e] : 0;
        std::memcpy(p + 4 + 4 * k, &v, 4);
    }
    const uint16_t n = static_cast<uint16_t>(lunghezza);
    std::memcpy(p + 4 + 4 * NumConservati, &n, 2);
    std::memcpy(p + Intestazione, filtrato.Risposta.data(), lunghezza);

    if (inizi_.size() == inizi_.capacity()) inizi_.reserve(inizi_.size() + std::max<size_t>(inizi_.size() / 2, 4096));
    inizi_.push_back(static_cast<uint32_t>(((pezzi_.size() - 1) << BitsOffset) | usatiUltimo_));
    usatiUltimo_ += dimensione;
}

void RegistrazioneTrame::AggiungiRicevuta(const Blocco& filtrato, double orologio_usec) {
    const int64_t ms = ModGlobFunct::Arrotonda(orologio_usec / 1000.0);
    if (Numero() == 0) origineMs_ = ms;
    // Beyond 24.8 days of recording the time stays at its largest rather than turning negative.
    Aggiungi(filtrato, static_cast<int32_t>(std::clamp<int64_t>(ms - origineMs_, 0, INT32_MAX)));
}

const uint8_t* RegistrazioneTrame::Dati(int32_t i) const {
    if (i < 0 || i >= Numero()) return nullptr;
    const uint32_t inizio = inizi_[static_cast<size_t>(i)];
    return pezzi_[inizio >> BitsOffset].get() + (inizio & (DimensionePezzo - 1));
}

int32_t RegistrazioneTrame::TempoMs(int32_t i) const {
    const uint8_t* p = Dati(i);
    return p ? leggi32(p) : 0;
}

ByteString RegistrazioneTrame::Risposta(int32_t i) const {
    const uint8_t* p = Dati(i);
    if (!p) return ByteString();
    uint16_t n;
    std::memcpy(&n, p + 4 + 4 * NumConservati, 2);
    return ByteString(reinterpret_cast<const char*>(p + Intestazione), n);
}

std::vector<int32_t> RegistrazioneTrame::Valori(int32_t i) const {
    const uint8_t* p = Dati(i);
    if (!p || Blocchi.size() <= BloccoMisure) return {};
    // The reply decoded with the block's own definition, then the kept values over it.
    Blocco b = Blocchi[BloccoMisure];
    if (!DecodificaValori(Risposta(i), b)) std::fill(b.Val.begin(), b.Val.end(), 0);
    for (size_t k = 0; k < NumConservati; ++k) {
        const size_t e = static_cast<size_t>(ElementiConservati[k]);
        if (e < b.Val.size()) b.Val[e] = leggi32(p + 4 + 4 * k);
    }
    return b.Val;
}

int32_t RegistrazioneTrame::Valore(int32_t i, int32_t elemento) const {
    if (i != ultimaDecodificata_) {
        valoriUltima_ = Valori(i);
        ultimaDecodificata_ = i;
    }
    return elemento >= 0 && static_cast<size_t>(elemento) < valoriUltima_.size() ? valoriUltima_[static_cast<size_t>(elemento)]
                                                                                 : 0;
}

size_t RegistrazioneTrame::MemoriaOccupata() const {
    return pezzi_.size() * DimensionePezzo + pezzi_.capacity() * sizeof(pezzi_[0]) + inizi_.capacity() * sizeof(uint32_t) +
           valoriUltima_.capacity() * sizeof(int32_t);
}

}  // namespace ModBlck
