// The error page's and the freeze frame's decisions, apart from the windows.
#include "pages/diagnostics/ErrorLogic.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <QLocale>
#include <cmath>
#include <limits>

namespace diagnostics {

// Turns error values and freeze-frame elements into the texts to be shown. DividiVoceErrore splits
// a dictionary entry into a description and three state texts, the kind of set TestoStato chooses
// from, while ErroriPresenti scans block 4 through ValoreErrore. For a freeze frame,
// ConvertiFreeze rescales the raw elements in place and TestiFreeze then formats them, so the
// conversion has to come first and run only once on the same vector. Missing elements are
// tolerated: they count as 0 in block 4 and leave a freeze-frame row without text.
VoceErroreEcu DividiVoceErrore(const QString& voce) {
    VoceErroreEcu out;
    const QStringList parti = voce.split(u'?');
    out.Descrizione = parti.value(0);
    const QStringList stati = parti.value(1).split(u'|');
    // "A?x|y" gives the states x, y and an empty text; an entry without "?" has a description
    // only.
    for (int i = 0; i < 3; ++i) out.Stati[i] = parti.size() > 1 ? stati.value(i) : QString();
    return out;
}

QString EtichettaErrore(int64_t numero) {
    // Only the last two digits survive: 7 gives "Err 07", and 123 gives "Err 23".
    return QStringLiteral("Err ") + (QStringLiteral("00") + QString::number(numero)).right(2);
}

QString TestoStato(int riga, int32_t valore, const std::array<QString, 3>& stati) {
    if (riga == RigaIniettore) {
        // On this row the value is itself the injector number, so 3 gives " Inj 3" followed by
        // stati[1]. Anything outside 1 to 8 falls back to stati[0].
        if (valore >= 1 && valore <= 8) return QStringLiteral(" Inj ") + QString::number(valore) + stati[1];
        return stati[0];
    }
    if (valore == 1) return stati[1];
    if (valore == 2) return stati[2];
    return stati[0];
}

int32_t ValoreErrore(const std::vector<int32_t>& blocco4, int e) {
    // A missing element reads as 0, which ErroriPresenti does not count and TestoStato shows as
    // stati[0].
    return e >= 0 && e < static_cast<int>(blocco4.size()) ? blocco4[e] : 0;
}

bool ErroriPresenti(const std::vector<int32_t>& blocco4, int numeroErrori, bool contaPresenti) {
    for (int k = 0; k < numeroErrori; ++k) {
        if (k == ElementoSenzaFreeze) continue;
        const int32_t p = contaPresenti ? ValoreErrore(blocco4, k) : 0;
        // Each error has a second value InizioMemorizzati elements further on. It is examined even
        // when contaPresenti is false.
        const int32_t s = ValoreErrore(blocco4, k + InizioMemorizzati);
        // The injector element counts with any positive value; the others count only with 1 or 2,
        // the values TestoStato gives a text of their own.
        const bool segnalato = k == ElementoIniettore ? (p > 0 || s > 0)
                                                      : (p == 1 || p == 2 || s == 1 || s == 2);
        if (segnalato) return true;
    }
    return false;
}

namespace {

bool Presente(const std::vector<int32_t>& v, int e) { return e >= 0 && e < static_cast<int>(v.size()); }

// Stores a rounded real result only when it fits the element's 32 bits.
void Assegna(std::vector<int32_t>& v, int e, double risultato) {
    // NaN and infinity have no integer to round to. Here, as when the range test below fails, the
    // element keeps its previous value. Callers must already have checked that e exists.
    if (!std::isfinite(risultato)) return;
    const int64_t r = ModGlobFunct::Arrotonda(risultato);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return;
    v[e] = static_cast<int32_t>(r);
}

}  // namespace

// Each element is overwritten with its converted value, so a second call would scale it again. The
// test for element 15 also guarantees that v[0] can be read.
void ConvertiFreeze(std::vector<int32_t>& v, const ParametriConversione& p) {
    // 1. The current-like quantity carries the same offset as the live petrol times.
    if (Presente(v, 15) && v[0] >= 1) Assegna(v, 15, static_cast<double>(v[15]) + p.SommaTempoInj_usec);
    // 2. 10-bit counts of a 5 V range to millivolts.
    for (int e : {7, 8})
        if (Presente(v, e)) Assegna(v, e, v[e] * 5000.0 / 1024.0);
    // 3. The engine-speed period to rpm, as the live engine speed is computed.
    if (Presente(v, 4) && v[4] >= 1) {
        const int64_t c = ModGlobFunct::Arrotonda(p.CostanteGiri);
        // The period is widened before the multiplication so that the product is formed in 64
        // bits. A zero factor gives a zero divisor, which the next test rejects.
        const int64_t divisore = p.NoFiloRpm ? static_cast<int64_t>(v[4]) * p.FattoreGiri : v[4];
        if (divisore != 0 && c >= std::numeric_limits<int32_t>::min() && c <= std::numeric_limits<int32_t>::max()) {
            // Integer division drops the fraction: a constant of 20000000 and a period of 6000
            // give 3333, or 1666 with a factor of 2. A result beyond 32 bits leaves the raw period
            // in place.
            const int64_t giri = c / divisore;
            if (giri >= std::numeric_limits<int32_t>::min() && giri <= std::numeric_limits<int32_t>::max())
                v[4] = static_cast<int32_t>(giri);
        }
    }
    // 4. The same scale for the other two voltages.
    for (int e : {9, 10})
        if (Presente(v, e)) Assegna(v, e, 5.0 / 1024.0 * v[e] * 1000.0);
}

std::array<std::optional<QString>, RigheFreeze> TestiFreeze(const std::vector<int32_t>& v,
                                                            const std::array<QString, 4>& testiStato,
                                                            const GrigliaMappa& mappa) {
    // Row numbers start at 1 and are stored at index row - 1. An entry that is never assigned
    // stays empty.
    std::array<std::optional<QString>, RigheFreeze> out;
    auto millesimi = [&](int riga, int e, const char* unita) {
        if (Presente(v, e)) out[riga - 1] = ModGlobFunct::FormattaDecimali(v[e], 2) + QLatin1String(unita);
    };
    auto intero = [&](int riga, int e, const QString& unita) {
        if (Presente(v, e)) out[riga - 1] = QString::number(v[e]) + unita;
    };
    // A two-bit field: both bits, high only, low only, neither.
    auto campo = [&](int riga, int32_t basso, int32_t alto) {
        if (!Presente(v, 16)) return;
        const bool b = (v[16] & basso) != 0, a = (v[16] & alto) != 0;
        out[riga - 1] = a && b ? testiStato[3] : a ? testiStato[0] : b ? testiStato[1] : testiStato[2];
    };

    for (int r = 1; r <= 4; ++r) millesimi(r, r - 1, " (ms)");
    intero(5, 4, QStringLiteral(" (rpm)"));
    millesimi(6, 5, " (bar)");
    millesimi(7, 6, " (bar)");
    for (int r = 8; r <= 11; ++r) millesimi(r, r - 1, " (V)");
    for (int r = 12; r <= 14; ++r) intero(r, r - 1, QStringLiteral(" (°C)"));
    millesimi(15, 14, " (V)");
    millesimi(16, 15, " (A)");
    // These three rows share element 16. With 0x8400, row 17 has only its high bit and takes
    // testiStato[0], row 18 has only its low bit and takes testiStato[1], and row 19 has neither
    // and takes testiStato[2].
    campo(17, 0x4000, 0x8000);
    campo(18, 0x400, 0x800);
    campo(19, 0x1000, 0x2000);
    if (Presente(v, 17)) out[19] = EtichettaErrore(v[17]);

    // The working point's captions come from the correction-map grid of the map page.
    if (Presente(v, 18) && v[18] >= 0 && v[18] < mappa.Cols - 1 && mappa.Testo) {
        // Grid row 0 and column 0 hold the captions, so the index is shifted by one; the test
        // against Cols - 1 keeps the shifted column inside the grid.
        QString didascalia = mappa.Testo(0, v[18] + 1).trimmed();
        didascalia.replace(ModMain::SeparatoreDecimale, QStringLiteral("."));
        bool ok = false;
        const double giri = didascalia.toDouble(&ok);
        if (ok) {
            QString testo = QString::number(giri * 10.0, 'g', QLocale::FloatingPointShortest);
            testo.replace(u'.', ModMain::SeparatoreDecimale);
            out[20] = testo + QStringLiteral(" (rpm)");
        }
    }
    // This caption is used as it stands, with no conversion to a number.
    if (Presente(v, 19) && v[19] >= 0 && v[19] < mappa.Rows - 1 && mappa.Testo)
        out[21] = mappa.Testo(v[19] + 1, 0) + QStringLiteral(" (ms)");

    millesimi(23, 20, " (V)");
    millesimi(24, 21, " (V)");
    // The four lowest bits of element 22 fill rows 25 to 28, lowest first: 5 gives "1", "0", "1",
    // "0".
    for (int b = 0; b < 4; ++b)
        if (Presente(v, 22)) out[24 + b] = (v[22] & (1 << b)) ? QStringLiteral("1") : QStringLiteral("0");
    return out;
}

}  // namespace diagnostics
