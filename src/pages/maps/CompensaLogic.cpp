// The compensation tables' rules, apart from the widgets.
#include "pages/maps/CompensaLogic.h"
#include "pages/maps/MapLogic.h"
#include "startup/ModGlobFunct.h"
#include <algorithm>
#include <cmath>

namespace compensa {

namespace {
// An index past the end of a short block reads as 0, so callers need no size check of their own.
int32_t Elemento(const Blocco& b, size_t i) { return i < b.Val.size() ? b.Val[i] : 0; }
int32_t Arrotonda(double v) {
    // The clamp works on the 64-bit result before it is narrowed, so an oversized typed number
    // stops at the int32 limit instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(ModGlobFunct::Arrotonda(v), INT32_MIN, INT32_MAX));
}
}  // namespace

QString TestoPressione(double mbar) {
    // Two decimals, halves to even, on the bar value.
    const double centesimi = static_cast<double>(ModGlobFunct::Arrotonda(mbar / 10.0));
    return mappe::TestoNumero(centesimi / 100.0);
}

int32_t ValoreCella(const QString& testo, Asse asse, bool rigaAsse) {
    // Text that is not a number counts as 0.
    const double v = mappe::Numero(testo).value_or(0.0);
    // Only the axis row of the pressure table is in bar; its correction row holds percentages and
    // is rounded as it stands.
    if (asse == Asse::Pressione && rigaAsse) return Arrotonda(v * 1000.0);
    return Arrotonda(v);
}

Tabella DaBlocco(const Blocco& b, Asse asse) {
    Tabella t;
    for (int c = 1; c <= Punti; ++c) {
        // Axis value and correction alternate in the block: point 1 is elements 0 and 1, point 15
        // is elements 28 and 29.
        const int32_t a = Elemento(b, 2 * (c - 1));
        t.asse[c] = asse == Asse::Pressione ? TestoPressione(a) : QString::number(a);
        t.correzione[c] = QString::number(Elemento(b, 2 * (c - 1) + 1));
    }
    t.abilitata = b.Val.size() >= 2 && b.Val[b.Val.size() - 2] != 0;
    return t;
}

Blocco InBlocco(Blocco copia, const Tabella& t, Asse asse) {
    auto& v = copia.Val;
    for (int c = 1; c <= Punti; ++c) {
        const size_t i = 2 * (c - 1);
        // Stops at the first point whose pair does not fit whole; the block never grows.
        if (i + 1 >= v.size()) break;
        v[i] = ValoreCella(t.asse[c], asse, true);
        v[i + 1] = ValoreCella(t.correzione[c], asse, false);
    }
    if (v.size() >= 2) {
        v[v.size() - 2] = t.abilitata ? 1 : 0;
        v[v.size() - 1] = v[v.size() - 2];
    }
    return copia;
}

ByteString Trama(const Blocco& copia, uint8_t comando) {
    ByteString dati;
    ModBlck::CodificaMessaggio(dati, copia);
    return ModBlck::CreaTrama(0x41, 0x02, comando, dati);
}

std::optional<bool> TastoPasso(int keyCode) {
    switch (keyCode) {
        case 187:
        case 107: return true;
        case 189:
        case 109: return false;
        default: return std::nullopt;
    }
}

Passo PassoDi(Stepper s) {
    switch (s) {
        case Stepper::Percentuale: return {1, 10, -100, 100};
        case Stepper::Temperatura: return {1, 10, -127, 127};
        case Stepper::Pressione: return {10, 100, 0, 4000};
    }
    return {1, 10, -100, 100};
}

int32_t UnPasso(Stepper s, int32_t v, bool su, int shift, bool vicini, int k,
                const std::array<int32_t, ColonneGriglia>& asse) {
    const Passo p = PassoDi(s);
    const int32_t passo = shift == 1 ? p.grande : p.piccolo;
    v = std::clamp(su ? v + passo : v - passo, p.minimo, p.massimo);
    if (s == Stepper::Percentuale || !vicini) return v;
    // Keeps the axis strictly increasing: with 500 mbar in the next column, a step from 490 to 500
    // is put back to 490.
    if (k >= 1 && k <= Punti - 1 && asse[k + 1] <= v) v = asse[k + 1] - p.piccolo;
    // Tested last, so the left neighbour wins where the two rules conflict.
    if (k >= 2 && k <= Punti && asse[k - 1] >= v) v = asse[k - 1] + p.piccolo;
    // On an axis that is not increasing the rules could leave the range; keep it inside.
    return std::clamp(v, p.minimo, p.massimo);
}

QString TestoPasso(Stepper s, int32_t v) {
    return s == Stepper::Pressione ? TestoPressione(v) : QString::number(v);
}

std::array<int32_t, ColonneGriglia> ZeroSet(const std::array<int32_t, ColonneGriglia>& mbar, int colonnaRiferimento) {
    std::array<int32_t, ColonneGriglia> r{};
    // The tiny addend keeps the division defined when the reference pressure is 0, and is too
    // small to move a rounded percentage otherwise.
    const double pRef = mbar[std::clamp(colonnaRiferimento, 1, Punti)] / 1000.0 + 1e-9;
    for (int c = 1; c <= Punti; ++c) {
        const double p = std::max(0, mbar[c]) / 1000.0;
        // With the reference at 1000 mbar, 250 mbar gives 50, 2000 mbar gives -41, and anything
        // from 4000 mbar up is held at -100.
        r[c] = std::clamp(Arrotonda(100.0 - 100.0 * std::sqrt(p / pRef)), -100, 100);
    }
    return r;
}

int ColonnaMarker(const std::array<int32_t, ColonneGriglia>& asse, int32_t valore) {
    for (int c = 1; c <= Punti; ++c)
        if (asse[c] >= valore) return c;
    return Punti;
}

int32_t SelettoreDi(int tavole) {
    // A set with no bit at all also falls through to CompTutte.
    for (int32_t s : {CompTempGas, CompTempRiduttore, CompPressione})
        if (tavole == BitTavola(s)) return s;
    return CompTutte;
}

}  // namespace compensa
