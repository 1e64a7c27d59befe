// The autotuning's arithmetic (see TaraturaLogic.h).
#include "pages/autotuning/TaraturaLogic.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace taratura {

// The rounded value is held in 64 bits and clamped, so one too large for 32 bits stops at the
// limit instead of wrapping.
int32_t Arrotonda(double v) {
    const int64_t r = ModGlobFunct::Arrotonda(v);
    return static_cast<int32_t>(
        std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// 64 us is half a step and gives 0; 192 us is one and a half and gives 256.
int32_t ArrotondaPasso(double us) { return Arrotonda(us / PassoUnita) * PassoUnita; }

int32_t CorrezioneIniziale(int32_t cellaMinimo, int32_t tBenzMax, int32_t riserva) {
    int64_t c = static_cast<int64_t>(cellaMinimo) * PassoUnita;
    // Cell 5 gives 640; with tBenzMax 3000 and riserva 4000 that falls short, so c becomes 1000
    // and is rounded to 1024.
    if (tBenzMax + c < riserva) c = static_cast<int64_t>(riserva) - tBenzMax;
    if (c < 0) c = 0;
    return ArrotondaPasso(static_cast<double>(c));
}

int32_t PassoCorrezione(int32_t percento, int32_t tGasCil, int32_t tRiferimento, int32_t massimo) {
    double passo = Arrotonda(percento / 100.0 * (static_cast<double>(tGasCil) - tRiferimento));
    // Rounding comes after the cap, so the result can pass it: 50 % of a 1000 us distance is 500,
    // a cap of 200 cuts it to 200, and the nearest step is 256. A step of 64 us or less rounds to
    // 0.
    if (std::abs(passo) > massimo) passo = passo < 0 ? -static_cast<double>(massimo) : massimo;
    return ArrotondaPasso(passo);
}

bool InTolleranza(int32_t tGasCil, int32_t tRiferimento, int32_t tolleranzaPercento) {
    // The margin follows the measured time, not the reference: at 10 %, 5000 measured accepts a
    // reference of 4500 but not 4499.
    return std::abs(static_cast<double>(tGasCil) - tRiferimento) <= tolleranzaPercento / 100.0 * tGasCil;
}

bool VerificaTempoMinimoGas(const std::vector<int32_t>& misure, const std::vector<int32_t>& configurazione,
                            int32_t& correzione) {
    // Elements beyond the end read as 0, so an empty configuration gives no cylinders and the
    // check passes with the correction unchanged.
    auto valore = [](const std::vector<int32_t>& v, int k) { return k >= 0 && k < static_cast<int>(v.size()) ? v[k] : 0; };
    const int32_t cilindri = std::min(valore(configurazione, 1), 8);
    const int32_t minimo = valore(configurazione, 36);
    for (int n = 1; n <= cilindri; ++n) {
        // Cylinders run backwards in the blocks: cylinder 1 has its state in element 16, cylinder
        // 8 in element 9.
        if (valore(configurazione, 17 - n) < 1) continue;
        const int64_t gas = static_cast<int64_t>(valore(misure, 32 - n)) + valore(misure, 16 - n);
        if (gas + correzione >= minimo) continue;
        // The new value replaces the correction: with a floor of 2500, gas 2000 and correction
        // 300, it becomes 500, rounded to 512.
        correzione = ArrotondaPasso(static_cast<double>(minimo - gas));
        return false;
    }
    return true;
}

ConteggioCicli::Esito ConteggioCicli::InTolleranza() {
    if (++inTolleranza_ >= richiesti_) return Esito::Finito;
    ++cicli_;
    return Esito::Continua;
}

ConteggioCicli::Esito ConteggioCicli::FuoriTolleranza() {
    if (regola_ == Regola::OgniCiclo) {
        // cicli_ holds the cycles completed before this one, so with a limit of 10 the twelfth
        // cycle is the first that can fail here. Under the other rule the eleventh cycle out of
        // tolerance fails, in a row or not.
        if (cicli_ > massimo_) return Esito::Fallito;
    } else if (++fuoriTolleranza_ > massimo_) {
        return Esito::Fallito;
    }
    inTolleranza_ = 0;
    return Esito::Continua;
}

// Call it after FuoriTolleranza has returned Continua: that call zeroes inTolleranza_, so the
// equality below holds only when richiesti_ is 0. fermatoDalMinimo_ is set only under
// SoloFuoriTolleranza.
ConteggioCicli::Esito ConteggioCicli::Corretto(bool tagliataDalMinimo) {
    if (regola_ == Regola::OgniCiclo) {
        // A cut correction is the cylinder's last; with no cycles asked for, so is any correction.
        if (tagliataDalMinimo || inTolleranza_ == richiesti_) return Esito::Finito;
        ++cicli_;
        return Esito::Continua;
    }
    if (tagliataDalMinimo) {
        fermatoDalMinimo_ = true;
        return Esito::Finito;
    }
    return Esito::Continua;
}

int32_t Media(int64_t somma, int32_t conteggio) {
    return conteggio > 0 ? Arrotonda(static_cast<double>(somma) / conteggio) : 0;
}

bool GiriAccettati(int32_t giri, int32_t rpmMinimi, int32_t& residue) {
    if (giri != 0 && giri >= rpmMinimi) {
        residue = LettureRpmBasseConcesse;
        return true;
    }
    // Starting from 10, eleven low reads in a row pass, taking the counter to -1, and the twelfth
    // returns false. A speed of 0 counts as low even when the minimum is 0.
    if (residue < 0) return false;
    --residue;
    return true;
}

int32_t Cella(const Mappa& m, int32_t riga, int32_t colonna) {
    // An index outside the map reads the nearest border cell.
    riga = std::clamp(riga, 0, 22);
    colonna = std::clamp(colonna, 0, 23);
    return static_cast<int8_t>(m[static_cast<size_t>(riga)][static_cast<size_t>(colonna)]);
}

bool MappaRiscalabile(int32_t cellaMinimo, int32_t correzioneFinale) {
    return cellaMinimo > -127 && correzioneFinale > -127;
}

double FattoreScala(int32_t cellaMinimo, int32_t correzioneFinale) {
    // Check MappaRiscalabile first. An idle cell of -7 and a final correction of 53 give 180 / 120
    // = 1.5.
    return (static_cast<double>(correzioneFinale) + 127.0) / (static_cast<double>(cellaMinimo) + 127.0);
}

void RiscalaMappa(Mappa& m, double fattore) {
    for (auto& riga : m) {
        for (uint8_t& b : riga) {
            const int32_t w = static_cast<int8_t>(b);
            // At factor 1.5 a cell of 13 becomes 83, -127 stays where it is, and 73 would reach
            // 173 and is held at 127.
            const int32_t v = std::clamp(Arrotonda((w + 127) * fattore) - 127, -128, 127);
            b = static_cast<uint8_t>(static_cast<int8_t>(v));
        }
    }
}

Mappa MappaOpposta(const Mappa& m) {
    Mappa o = m;
    for (auto& riga : o)
        for (uint8_t& b : riga) b = static_cast<uint8_t>(~b);
    return o;
}

ParametriMappaT ParametriOpposti(const ParametriMappaT& p) {
    ParametriMappaT o = p;
    for (uint8_t& b : o) b = static_cast<uint8_t>(~b);
    return o;
}

int32_t ValoreSlider(int32_t x, int32_t minimo, int32_t massimo) {
    if (x > massimo) return massimo;
    if (x < minimo) return minimo;
    return x;
}

Fascia FasciaDelValore(int32_t v, int32_t limite1, int32_t limite2) {
    // With limits 200 and 100, 101 to 199 are correct; 100 is too big and 200 too small.
    if (v > limite2 && v < limite1) return Fascia::Corretti;
    if (v <= limite2) return Fascia::TroppoGrandi;
    return Fascia::TroppoPiccoli;
}

LarghezzeFasce Fasce(int32_t limite1, int32_t limite2, double larghezza) {
    LarghezzeFasce f;
    const double massimo = static_cast<double>(limite1) + limite2;
    if (massimo <= 0 || larghezza <= 0) return f;
    const double k = massimo / larghezza;   // units per twip
    f.troppoGrandi = limite2 / k;
    f.corretti = (static_cast<double>(limite1) - limite2) / k;
    // Taking the remainder makes the three widths fill the slider: limits 300 and 100 over 800
    // twips give 200, 400 and 200.
    f.troppoPiccoli = larghezza - f.troppoGrandi - f.corretti;
    return f;
}

QString TestoNumero(double v) {
    // Fifteen significant digits hide binary rounding noise, and 'g' drops trailing zeros.
    QString t = QString::number(v, 'g', 15);
    const QString separatore = ModMain::SeparatoreDecimale.isEmpty() ? QStringLiteral(".") : ModMain::SeparatoreDecimale;
    t.replace(QLatin1Char('.'), separatore);
    return t;
}

QString TestoTempo(int32_t us) { return TestoNumero(us / 1000.0) + QStringLiteral(" (ms)"); }

int32_t SecondiMancanti(double scadenza_usec, double adesso_usec) {
    // Negative once the deadline has passed.
    return Arrotonda((scadenza_usec - adesso_usec) / 1000000.0);
}

QString RigaCampione(double orologio_usec, int32_t campioni, int32_t campione, int32_t tBenzMin, int32_t tBenzMax,
                     int32_t tGasCil, int32_t giri, int32_t correzione) {
    // The clock goes from microseconds to milliseconds without the 32-bit clamp of this
    // namespace's Arrotonda.
    QString riga = QStringLiteral("#") + QString::number(ModGlobFunct::Arrotonda(orologio_usec / 1000.0));
    for (int32_t v : {campioni, campione, tBenzMin, tBenzMax, tGasCil, giri, correzione})
        riga += QStringLiteral("#") + QString::number(v);
    return riga;
}

}  // namespace taratura
