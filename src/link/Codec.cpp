// Block decoding and encoding: the unit's reply frame to values and back, the live block's
// engineering units, the displays' smoothed copy, the recording, and the rpm constants.
#include "link/ModBlck.h"
#include "startup/ModMain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ModBlck {

Blocco Blocco1Filtrato;
float CostanteGiri = 15000000.0f;   // 4 coils, 4 cylinders until the unit says otherwise
uint8_t StatoLogger = 0;
std::function<void()> DrawLineeRunMode;

namespace {

constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

bool fits32(int64_t v) { return v >= Int32Min && v <= Int32Max; }

// A value that fits 32 bits, or nothing (the caller then leaves its value as it stood).
std::optional<int32_t> as32(int64_t v) {
    if (!fits32(v)) return std::nullopt;
    return static_cast<int32_t>(v);
}

std::optional<int32_t> rounded32(double v) {
    if (!std::isfinite(v) || v < Int32Min - 1.0 || v > Int32Max + 1.0) return std::nullopt;
    return as32(ModGlobFunct::Arrotonda(v));
}

// The variable types, told apart once per variable (the codes are compared exactly, upper case).
enum class Tipo { Ignoto, UB, SB, UW, SW, SL };

Tipo typeOf(const Blocco& b, size_t i) {
    if (i >= b.Tipi.size() || b.Tipi[i].size() != 2) return Tipo::Ignoto;
    const char16_t a = b.Tipi[i][0].unicode(), c = b.Tipi[i][1].unicode();
    if (a == u'U' && c == u'B') return Tipo::UB;
    if (a == u'S' && c == u'B') return Tipo::SB;
    if (a == u'U' && c == u'W') return Tipo::UW;
    if (a == u'S' && c == u'W') return Tipo::SW;
    if (a == u'S' && c == u'L') return Tipo::SL;
    return Tipo::Ignoto;
}

// Bytes a variable of this type needs from its position on: the last 1-based position it reads is
// position + span - 1. Zero for a type the decoder does not know.
int spanOf(Tipo type) {
    switch (type) {
        case Tipo::UB:
        case Tipo::SB: return 1;
        case Tipo::UW:
        case Tipo::SW: return 2;
        case Tipo::SL: return 5;   // the position byte itself is skipped
        case Tipo::Ignoto: break;
    }
    return 0;
}

// A factor of 0 in the definitions would make every value 0 and every written byte stale; it is
// read as 1 on both sides, so a block with such a factor still goes back to the unit unchanged.
int64_t factorOf(const Blocco& b, size_t i) {
    const int32_t f = i < b.Fattori.size() ? b.Fattori[i] : 1;
    return f == 0 ? 1 : f;
}

int32_t positionOf(const Blocco& b, size_t i) { return i < b.Posizioni.size() ? b.Posizioni[i] : 0; }

// The frame length the variable list needs, in bytes.
size_t neededLength(const Blocco& b) {
    size_t need = 0;
    for (size_t i = 0; i < b.Val.size(); ++i) {
        const int span = spanOf(typeOf(b, i));
        const int32_t p = positionOf(b, i);
        if (span > 0 && p >= 1) need = std::max(need, static_cast<size_t>(p) + static_cast<size_t>(span) - 1);
    }
    return need;
}

// The reply frame the variable list needs: its data, then the checksum that closes every frame. A frame
// that ends where the data should end has lost a data byte, and its checksum is no value.
size_t neededFrameLength(const Blocco& b) {
    const size_t data = neededLength(b);
    return data > 0 ? data + 1 : 0;
}

// The raw number of one variable of a known type (the frame is known to be long enough).
int64_t rawValue(const std::vector<uint8_t>& f, Tipo type, size_t p) {
    const size_t at = p - 1;   // 0-based index of position p
    if (type == Tipo::UB) return f[at];
    if (type == Tipo::SB) return static_cast<int8_t>(f[at]);
    const uint32_t word = f[at] | (static_cast<uint32_t>(f[at + 1]) << 8);
    if (type == Tipo::UW) return word;
    if (type == Tipo::SW) return static_cast<int16_t>(word);
    // "SL": two words after the position byte, the low word first, each high byte first.
    const uint32_t v = f[at + 2] | (static_cast<uint32_t>(f[at + 1]) << 8) | (static_cast<uint32_t>(f[at + 4]) << 16) |
                       (static_cast<uint32_t>(f[at + 3]) << 24);
    return static_cast<int32_t>(v);
}

int32_t element(const Blocco& b, size_t k) { return k < b.Val.size() ? b.Val[k] : 0; }

// The live block's engineering units: petrol times with their offset, lambda voltages in mV, rpm.
void convertLiveValues(Blocco& b) {
    std::vector<int32_t>& v = b.Val;
    auto has = [&](size_t k) { return k < v.size(); };

    for (size_t k = 15; k >= 8; --k)
        if (has(k) && v[k] >= 1)
            if (auto r = rounded32(static_cast<double>(v[k]) + static_cast<double>(SommaTempoInj_usec))) v[k] = *r;

    auto scale = [&](size_t k, double numerator, double denominator) {
        if (!has(k)) return;
        const int64_t product = static_cast<int64_t>(v[k]) * static_cast<int64_t>(numerator);
        if (!fits32(product)) return;
        if (auto r = rounded32(static_cast<double>(product) / denominator)) v[k] = *r;
    };
    scale(35, 5000, 1024);
    scale(36, 5000, 1024);
    scale(38, 5000, 255);
    scale(39, 5000, 255);

    constexpr int32_t BitChiave = 0x01, BitNoFiloRpm = 0x01;
    if (!has(32) || !has(37)) return;
    if ((v[37] & BitChiave) == 0) {
        v[32] = 0;
        return;
    }
    const std::optional<int32_t> c = rounded32(static_cast<double>(CostanteGiri));
    if (!c) return;
    int64_t divisor = v[32];
    if (Blocchi.size() > BloccoConfigurazione) {
        const Blocco& b3 = Blocchi[BloccoConfigurazione];
        if (element(b3, 33) & BitNoFiloRpm) divisor *= element(b3, 42);
    }
    if (divisor == 0 || !fits32(divisor)) return;
    if (auto rpm = as32(*c / divisor)) v[32] = *rpm;
}

// The displays' copy: the whole record, with pressures and lambda voltages smoothed against the
// values the copy held before.
void refreshFilteredCopy(const Blocco& b, const ByteString& frame) {
    int32_t filtered[ElementiSmussati.size()];
    for (size_t j = 0; j < ElementiSmussati.size(); ++j) {
        const size_t k = static_cast<size_t>(ElementiSmussati[j]);
        if (k >= b.Val.size()) continue;
        const int32_t weight = j < NumElementiLambdaSmussati ? ModMain::K_Lambda : ModMain::K_Pressure;
        const double w = weight / 10.0;
        const double previous = k < Blocco1Filtrato.Val.size() ? Blocco1Filtrato.Val[k] : b.Val[k];
        filtered[j] = rounded32(w * b.Val[k] + (1.0 - w) * previous).value_or(b.Val[k]);
    }
    Blocco1Filtrato = b;
    Blocco1Filtrato.Risposta = frame;   // the frame these values came from, whoever stores it later
    for (size_t j = 0; j < ElementiSmussati.size(); ++j)
        if (static_cast<size_t>(ElementiSmussati[j]) < b.Val.size())
            Blocco1Filtrato.Val[static_cast<size_t>(ElementiSmussati[j])] = filtered[j];
}

// Only frames read from the unit are recorded: a configuration file loaded while working
// unconnected also decodes a block-1 reply, which is no live frame.
void recordFrame() {
    if (ModMain::StatoComunicazione == StatoScollegato) return;
    TrameRegistrate.AggiungiRicevuta(Blocco1Filtrato, ModGlobFunct::TempoAttuale_usec());
    if (ModMain::PaginaAttiva == PaginaLogger && DrawLineeRunMode) DrawLineeRunMode();
}

// The values of a reply; with `readings`, the live block's conversions and the production block's rule.
bool decodeValues(const ByteString& frame, Blocco& block, bool readings = true) {
    std::vector<uint8_t> bytes;
    if (!ModGlobFunct::ConvertiStringaInByte(frame, bytes)) return false;
    if (bytes.size() < neededFrameLength(block)) return false;

    block.TempoMs = 0;
    for (size_t i = 0; i < block.Val.size(); ++i) {
        const Tipo type = typeOf(block, i);
        const int32_t p = positionOf(block, i);
        if (spanOf(type) == 0 || p < 1) {
            block.Val[i] = 0;   // nothing readable: no value left over from an earlier reply
            continue;
        }
        if (auto v = as32(rawValue(bytes, type, static_cast<size_t>(p)) * factorOf(block, i))) block.Val[i] = *v;
    }

    if (!readings) return true;
    if (block.Id == 1) {
        convertLiveValues(block);
    } else if (block.Id == 5 && block.Val.size() > 6) {
        int32_t& cylinders = block.Val[6];
        if (cylinders != 4 && cylinders != 6) cylinders = 8;
    }
    return true;
}

}  // namespace

int32_t LunghezzaRisposta(const Blocco& block) { return static_cast<int32_t>(neededLength(block)); }
int32_t LunghezzaTramaRisposta(const Blocco& block) { return static_cast<int32_t>(neededFrameLength(block)); }

bool DecodificaMessaggio(const ByteString& frame, Blocco& block) {
    if (!decodeValues(frame, block)) return false;
    if (block.Id == 1) {
        refreshFilteredCopy(block, frame);
        if (StatoLogger == 1) recordFrame();
    }
    return true;
}

bool DecodificaValori(const ByteString& frame, Blocco& block) { return decodeValues(frame, block); }

bool DecodificaValoriGrezzi(const ByteString& frame, Blocco& block) { return decodeValues(frame, block, false); }

std::optional<Intervallo> IntervalloValore(const Blocco& block, int32_t element) {
    if (element < 0) return std::nullopt;
    int64_t lo = 0, hi = 0;
    switch (typeOf(block, static_cast<size_t>(element))) {
        case Tipo::UB: hi = 255; break;
        case Tipo::SB: lo = -128, hi = 127; break;
        case Tipo::UW: hi = 65535; break;
        case Tipo::SW: lo = -32768, hi = 32767; break;
        case Tipo::SL: lo = Int32Min, hi = Int32Max; break;
        case Tipo::Ignoto: return std::nullopt;
    }
    const int64_t f = factorOf(block, static_cast<size_t>(element));
    Intervallo r{std::min(lo * f, hi * f), std::max(lo * f, hi * f)};
    // A value is one 32-bit number, whatever the factor.
    r.minimo = std::max<int64_t>(r.minimo, Int32Min);
    r.massimo = std::min<int64_t>(r.massimo, Int32Max);
    return r;
}

void CodificaMessaggio(ByteString& data, const Blocco& block) {
    data.clear();
    auto put = [&](int64_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) data.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * k)) & 0xFF));
    };
    for (size_t i = 0; i < block.Val.size(); ++i) {
        const Tipo type = typeOf(block, i);
        const double q = static_cast<double>(block.Val[i]) / static_cast<double>(factorOf(block, i));
        // Every known type always gives its full width, so the bytes after it keep their places;
        // a quotient beyond the conversion's range is limited to it before the byte is taken.
        if (type == Tipo::UB) {
            put(std::clamp<int64_t>(ModGlobFunct::Arrotonda(q), -32768, 32767), 1);
        } else if (type == Tipo::SB) {
            put(std::clamp<int64_t>(static_cast<int64_t>(std::floor(std::clamp(q, -32768.0, 32767.0))), -128, 127), 1);
        } else if (type == Tipo::UW || type == Tipo::SW) {
            put(std::clamp<int64_t>(ModGlobFunct::Arrotonda(q), Int32Min, Int32Max), 2);
        } else if (type == Tipo::SL) {
            put(std::clamp<int64_t>(ModGlobFunct::Arrotonda(q), Int32Min, Int32Max), 4);
        }
    }
}

float CalcolaCostanteGiri(int32_t cylinders, int32_t coils) {
    if (cylinders > 8 || coils > 8 || cylinders <= 0 || coils < 0) return 1.0f;
    return static_cast<float>(static_cast<double>(coils) * 240000000.0 / (static_cast<double>(cylinders) * 16.0));
}

int32_t CostantePeriodoGiri(int32_t rpmFactor) { return rpmFactor == 2 ? 7500000 : 15000000; }

void AggiornaCostanteGiri() {
    if (Blocchi.size() <= BloccoConfigurazione) return;
    const Blocco& b3 = Blocchi[BloccoConfigurazione];
    if (b3.Val.size() < 2) return;
    CostanteGiri = CalcolaCostanteGiri(b3.Val[1], b3.Val[0]);
}

}  // namespace ModBlck
