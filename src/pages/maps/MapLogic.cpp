// The correction-map editor's rules, apart from the widgets.
#include "pages/maps/MapLogic.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <algorithm>
#include <QLocale>
#include <cmath>
#include <utility>

// Starts as cancelled, so reading it before a choice has been stored changes no cell: OperaCella
// then hands the text back as it was.
int32_t OperazioneScelta = OpAnnullata;
int32_t ValoreScelto = 0;

namespace mappe {

uint8_t FlagUndoMappa = 0;
uint8_t FlagUndoObd = 0;

namespace {

// Row 0 and column 0 hold the axes, so data cells run from 1 to these limits and map byte [r][c]
// sits in grid cell [r + 1][c + 1].
constexpr int UltimaRigaDati = 23;
constexpr int UltimaColonnaDati = 24;

QString Separatore() { return ModMain::SeparatoreDecimale.isEmpty() ? QStringLiteral(".") : ModMain::SeparatoreDecimale; }

// A whole number as the cells hold them: the text rounded to the nearest, halves to even; 0 when unreadable.
int Intero(const QString& testo) {
    const auto v = Numero(testo);
    return v ? static_cast<int>(ModGlobFunct::Arrotonda(*v)) : 0;
}

// The colours double as keys: SelezioneDaClick finds the band from a cell's back colour, so no
// colour may appear in two bands or match the grey of a boundary.
struct ColoriFascia {
    int32_t codice;
    uint32_t vivo, chiaro1, chiaro2;
};
constexpr std::array<ColoriFascia, 4> Fasce{{
    {SelFascia1, 0xFFFF00, 0xFFFFC0, 0xFFC0C0},
    {SelFascia2, 0x00FF00, 0xC0FFC0, 0xFF8080},
    {SelFascia3, 0x00FFFF, 0xC0FFFF, 0xFFC0FF},
    {SelFascia4, 0x0080FF, 0xC0E0FF, 0xFF80FF},
}};

}  // namespace

std::optional<double> Numero(const QString& testo) {
    QString t = testo.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QString sep = Separatore();
    if (sep != QLatin1String(".")) {
        // With a comma as separator, "1,5" reads as 1.5 while "1.500" is refused rather than taken
        // for 1.5.
        if (t.contains(QLatin1Char('.')) && sep == QLatin1String(",")) return std::nullopt;  // "." would be a group mark
        t.replace(sep, QStringLiteral("."));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString TestoNumero(double v) {
    if (v == 0) v = 0;   // no "-0"
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // The shortest form may carry an exponent; it is then written out as plain digits without
    // decimals, so no "e" reaches a cell.
    if (s.contains(QLatin1Char('e'))) s = QString::number(v, 'f', 0);
    s.replace(QLatin1Char('.'), Separatore());
    return s;
}

// For example 127 stays 127, 128 becomes -128 and 200 becomes -56.
int ConSegno(uint8_t b) { return b > 127 ? b - 256 : b; }

std::optional<uint8_t> ByteDaTesto(const QString& testo) {
    const auto v = Numero(testo);
    if (!v) return std::nullopt;
    // The clamp comes before the conversion to int, because converting a double too large for an
    // int is undefined. "-1.5" floors to -2 and is stored as 254; "300" is held at 127.
    const double f = std::clamp(std::floor(*v), -128.0, 127.0);
    const int n = static_cast<int>(f);
    return static_cast<uint8_t>(n < 0 ? n + 256 : n);
}

void MappaInTesti(Testi& t, const Mappa& m) {
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 24; ++c) t[r + 1][c + 1] = QString::number(ConSegno(m[r][c]));
}

// The sum is not held to a byte: 100 and 100 show as 200, which ByteDaTesto would store as 127.
// The texts are for viewing, not for writing back into either map.
void MappaSommaInTesti(Testi& t, const Mappa& m, const Mappa& obd) {
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 24; ++c) t[r + 1][c + 1] = QString::number(ConSegno(m[r][c]) + ConSegno(obd[r][c]));
}

void TestiInMappa(const Testi& t, Mappa& m) {
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 24; ++c)
            if (const auto b = ByteDaTesto(t[r + 1][c + 1])) m[r][c] = *b;
}

QString OperaCella(const QString& testo, int32_t op, int32_t valore) {
    // An empty or unreadable cell counts as 0, so adding 5 to it gives "5".
    const double x = Numero(testo).value_or(0.0);
    switch (op) {
        case OpLineare: return TestoNumero(x + valore);
        case OpAssoluta: return QString::number(valore);
        case OpPercentuale: {
            const int64_t o = ModGlobFunct::Arrotonda(x);
            // 10 raised by 50 percent gives 15. 3 raised by 10 percent gives 3.3, which rounds
            // back to 3, so the step below makes it 4. A cell at 0 can move only through that
            // step.
            int64_t n = ModGlobFunct::Arrotonda(x * (static_cast<double>(valore) / 100.0 + 1.0));
            // A percentage too small to move the cell still moves it by one.
            if (n == o) n = valore < 0 ? o - 1 : o + 1;
            return QString::number(n);
        }
        default: return testo;
    }
}

// Each boundary is the last row of its band, so the four bands cover the data rows without gap or
// overlap. Boundaries 5, 11 and 17 give rows 1-5, 6-11, 12-17 and 18-23. Painting and editing both
// use these ranges, so an edit reaches the rows shown in the band's colour.
std::optional<std::pair<int, int>> RigheFascia(int32_t sel, const ParametriMappaT& p) {
    switch (sel) {
        case SelFascia1: return std::make_pair(1, static_cast<int>(p[ParY1]));
        case SelFascia2: return std::make_pair(p[ParY1] + 1, static_cast<int>(p[ParY2]));
        case SelFascia3: return std::make_pair(p[ParY2] + 1, static_cast<int>(p[ParY3]));
        case SelFascia4: return std::make_pair(p[ParY3] + 1, UltimaRigaDati);
        default: return std::nullopt;
    }
}

void RaccordaConfini(Testi& t, const ParametriMappaT& p) {
    for (int j = 1; j <= UltimaColonnaDati; ++j) {
        for (int y : {static_cast<int>(p[ParY1]), static_cast<int>(p[ParY2]), static_cast<int>(p[ParY3])}) {
            // Boundaries are kept within 2..21, so rows y-1 .. y+2 are data rows; guard all the same.
            if (y - 1 < 1 || y + 2 > UltimaRigaDati) continue;
            // The two outer rows are read and only the two between them are written. With 10 above
            // and 40 below, the step is 10 and the rows become 20 and 30. Boundaries at least 3
            // rows apart never read a row that another blend writes, so repeating the blend
            // changes nothing.
            const int a = Intero(t[y + 2][j]);
            const int b = Intero(t[y - 1][j]);
            const int d = static_cast<int>(ModGlobFunct::Arrotonda((a - b) / 3.0));
            t[y][j] = QString::number(b + d);
            t[y + 1][j] = QString::number(b + 2 * d);
        }
    }
}

void OperaFascia(Testi& t, int32_t sel, int32_t op, int32_t valore, const ParametriMappaT& p) {
    if (op != OpAnnullata) {
        if (const auto righe = RigheFascia(sel, p)) {
            for (int j = 1; j <= UltimaColonnaDati; ++j)
                for (int r = std::max(1, righe->first); r <= std::min(UltimaRigaDati, righe->second); ++r)
                    t[r][j] = OperaCella(t[r][j], op, valore);
        }
        // The clamp runs before the blend, so the ramps start from values in range and stay
        // between them. It covers the whole grid, so a -128 loaded from the map turns into -127
        // even outside the chosen band.
        for (int r = 1; r <= UltimaRigaDati; ++r)
            for (int j = 1; j <= UltimaColonnaDati; ++j) {
                const double x = Numero(t[r][j]).value_or(0.0);
                if (x > 127) t[r][j] = QStringLiteral("127");
                else if (x < -127) t[r][j] = QStringLiteral("-127");
            }
    }
    RaccordaConfini(t, p);
}

void OperaRettangolo(Testi& t, int riga, int col, int rigaSel, int colSel, int32_t op, int32_t valore) {
    if (op == OpAnnullata) return;
    // The corners may come in either order. The limits also keep the axis row and column out of
    // the operation when a corner lies on them.
    const int r1 = std::max(1, std::min(riga, rigaSel)), r2 = std::min(UltimaRigaDati, std::max(riga, rigaSel));
    const int c1 = std::max(1, std::min(col, colSel)), c2 = std::min(UltimaColonnaDati, std::max(col, colSel));
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) t[r][c] = OperaCella(t[r][c], op, valore);
}

bool SpostaConfine(Testi& t, ParametriMappaT& p, int32_t sel, bool su) {
    int indice = 0;
    switch (sel) {
        case SelY1: indice = ParY1; break;
        case SelY2: indice = ParY2; break;
        case SelY3: indice = ParY3; break;
        default: return false;
    }
    const int y1 = p[ParY1], y2 = p[ParY2], y3 = p[ParY3];
    const int y = p[indice];
    bool permesso = false;
    if (!su) {
        // A move needs a gap of 4 because it leaves 3, the least at which neighbouring blends stay
        // independent. The outer limits keep Y1 at 2 or more and Y3 at 21 or less, so the blend
        // still finds a data row on either side.
        permesso = (sel == SelY1 && y1 >= 3) || (sel == SelY2 && y2 - y1 >= 4) || (sel == SelY3 && y3 - y2 >= 4);
    } else {
        permesso = (sel == SelY1 && y2 - y1 >= 4) || (sel == SelY2 && y3 - y2 >= 4) || (sel == SelY3 && y3 <= 20);
    }
    if (!permesso) return false;
    // The old ramp row that joins a band takes the value of that band's nearest row, before the
    // boundary changes. Moving from 8 to 9 copies row 7 into row 8; the blend then rebuilds rows 9
    // and 10 from rows 8 and 11.
    for (int i = 1; i <= UltimaColonnaDati; ++i) {
        if (su) t[y][i] = t[y - 1][i];
        else t[y + 1][i] = t[y + 2][i];
    }
    p[indice] = static_cast<uint8_t>(su ? y + 1 : y - 1);
    // With OpAnnullata only the blend runs; the band code passed here has no effect.
    OperaFascia(t, SelFascia1, OpAnnullata, 0, p);
    return true;
}

bool SpostaColonnaX2(Testi& t, ParametriMappaT& p) {
    const int x2 = p[ParX2];
    if (x2 > 21 || x2 < 2) return false;
    // Only the rows of the first two bands take over the column to the left. The blend afterwards
    // rebuilds the ramps in the changed column. A refused move leaves both texts and parameters
    // untouched.
    for (int i = 1; i <= std::min<int>(p[ParY2], UltimaRigaDati); ++i) t[i][x2] = t[i][x2 - 1];
    p[ParX2] = static_cast<uint8_t>(x2 + 1);
    OperaFascia(t, SelFascia1, OpAnnullata, 0, p);
    return true;
}

Colori ColoriFasce(const ParametriMappaT& p, int32_t sel, bool vistaSomma) {
    Colori k;
    for (int c = 0; c < ColonneGriglia; ++c) k.sfondo[0][c] = ColoreSistemaPulsante;
    for (int r = 0; r < RigheGriglia; ++r) {
        const bool confine = r == p[ParY1] || r == p[ParY2] || r == p[ParY3];
        // Row 0 is left out so that a boundary byte of 0 does not turn the corner cell grey.
        k.sfondo[r][0] = (r != 0 && confine) ? Grigio : ColoreSistemaPulsante;
    }
    for (const auto& f : Fasce) {
        const auto righe = RigheFascia(f.codice, p);
        // The boundaries are raw bytes and can exceed the grid; without these limits a value such
        // as 255 would index past the colour arrays.
        for (int r = std::max(1, righe->first); r <= std::min(UltimaRigaDati, righe->second); ++r)
            for (int c = 1; c <= UltimaColonnaDati; ++c) {
                const bool scelta = sel == f.codice;
                k.sfondo[r][c] = scelta ? f.vivo : (vistaSomma ? f.chiaro2 : f.chiaro1);
                k.testo[r][c] = scelta ? Nero : Grigio;
            }
    }
    // Painted after the bands, so the grey of a selected boundary replaces the band colour across
    // its row.
    int confine = -1;
    if (sel == SelY1) confine = p[ParY1];
    else if (sel == SelY2) confine = p[ParY2];
    else if (sel == SelY3) confine = p[ParY3];
    if (confine >= 1 && confine <= UltimaRigaDati)
        for (int c = 1; c <= UltimaColonnaDati; ++c) {
            k.sfondo[confine][c] = Grigio;
            k.testo[confine][c] = Nero;
        }
    return k;
}

Colori ColoriVuota(uint32_t testo, uint32_t sfondo) {
    Colori k;
    for (int r = 0; r < RigheGriglia; ++r)
        for (int c = 0; c < ColonneGriglia; ++c) {
            const bool asse = r == 0 || c == 0;
            k.sfondo[r][c] = asse ? ColoreSistemaPulsante : sfondo;
            k.testo[r][c] = asse ? Nero : testo;
        }
    return k;
}

// The marks are tested first, by position; the band then comes from the painted colour, not from
// the row. The caller must therefore pass the colour last painted on that cell.
int32_t SelezioneDaClick(int riga, int col, const ParametriMappaT& p, uint32_t sfondoCella) {
    if (riga == 0 && col == p[ParX1]) return SelX1;
    if (riga == 0 && col == p[ParX2]) return SelX2;
    if (col == 0 && riga == p[ParY1]) return SelY1;
    if (col == 0 && riga == p[ParY2]) return SelY2;
    if (col == 0 && riga == p[ParY3]) return SelY3;
    for (const auto& f : Fasce)
        if (sfondoCella == f.vivo || sfondoCella == f.chiaro1 || sfondoCella == f.chiaro2) return f.codice;
    // Reached by colours outside the palettes, such as an axis cell that carries no mark or the
    // grey data cells of a selected boundary row.
    return SelFascia1;
}

void ScaleGriglia(Testi& t, const QStringList& righe) {
    for (int i = 0; i < righe.size(); ++i) {
        const QString& riga = righe[i];
        const bool tempi = riga == QLatin1String("[Scala Tinj map us]");
        const bool giri = riga == QLatin1String("[Scala Rpm map]");
        if (!tempi && !giri) continue;
        if (i + 1 >= righe.size()) return;
        QStringList voci = righe[i + 1].trimmed().split(QLatin1Char('|'));
        const int quante = tempi ? 23 : 24;
        while (voci.size() < quante) voci.append(QString());
        for (int j = 0; j < quante; ++j) {
            if (giri) {
                t[0][j + 1] = voci[j];
                continue;
            }
            const auto us = Numero(voci[j]);
            if (!us) return;   // a missing or unreadable value ends the fill; what was written stays
            // The file gives microseconds and the axis shows milliseconds: 2500 becomes 2.5. The
            // rpm captions are copied as text.
            t[j + 1][0] = TestoNumero(*us / 1000.0);
        }
    }
}

// Must run before the edit touches the map, or the copy would hold the new state. There is one
// level: each call overwrites the previous copy.
void AggiornaUndo() {
    FlagUndoMappa = 1;
    ModBlck::MappaCorrezioneUndo = ModBlck::MappaCorrezione;
    std::copy_n(ModBlck::ParametriMappa.begin(), 5, ModBlck::ParametriMappaUndo.begin());
}

void AggiornaUndoObd() {
    FlagUndoObd = 1;
    ModBlck::MappaObdUndo = ModBlck::MappaObd;
}

void ScambiaUndo() {
    // The flag stays set because after the swap the copy holds the state just left, which the next
    // swap brings back.
    FlagUndoMappa = 1;
    std::swap(ModBlck::MappaCorrezione, ModBlck::MappaCorrezioneUndo);
    for (int i = 0; i < 5; ++i) std::swap(ModBlck::ParametriMappa[i], ModBlck::ParametriMappaUndo[i]);
}

void RipristinaUndoObd() {
    // Unlike the swap above, this copies one way: the edited map is lost, so the flag is cleared
    // and there is no redo.
    FlagUndoObd = 0;
    ModBlck::MappaObd = ModBlck::MappaObdUndo;
}

std::function<void()> UndoDimenticato;

void DimenticaUndo() {
    FlagUndoMappa = 0;
    FlagUndoObd = 0;
    ModBlck::MappaCorrezioneUndo = ModBlck::MappaCorrezione;
    ModBlck::MappaObdUndo = ModBlck::MappaObd;
    ModBlck::ParametriMappaUndo = ModBlck::ParametriMappa;
    // Called last, so the listener sees the flags already cleared. The test is needed because
    // calling an empty std::function throws.
    if (UndoDimenticato) UndoDimenticato();
}

void ParametriScritti() {
    std::copy(ModBlck::ParametriMappa.begin() + 5, ModBlck::ParametriMappa.end(), ModBlck::ParametriMappaUndo.begin() + 5);
}

PuntoLavoro PuntoMatrice(int32_t rw, int32_t cl, bool chiave, int32_t carburanteAttivo) {
    PuntoLavoro p;
    // Positions outside the map are held at its edge, then shifted by one past the axes: row 0
    // gives grid row 1, and 30 gives 23.
    p.riga = std::clamp(rw, 0, 22) + 1;
    p.colonna = std::clamp(cl, 0, 23) + 1;
    // Without the key the cursor is grey whatever the fuel.
    p.colore = !chiave ? Grigio : (carburanteAttivo != 0 ? 0x00FF00u : 0x0000FFu);
    return p;
}

EsitoVerifica VerificaValore(const QString& testo, int opzione) {
    // Indexed by dialog option: add, percentage, set. The limits themselves are accepted: as a
    // percentage, 50 passes, while 60 is refused with message 11 and the suffix " 50", and -60
    // with message 10 and " -50".
    static constexpr int Limiti[3] = {100, 50, 127};
    EsitoVerifica e;
    if (testo.isEmpty()) {
        e.voce = 12;
        return e;
    }
    const auto v = Numero(testo);
    if (!v) {
        e.svuota = true;
        e.voce = 12;
        return e;
    }
    const int limite = Limiti[std::clamp(opzione, 0, 2)];
    if (*v > limite) {
        e.svuota = true;
        e.voce = 11;
        e.suffisso = QStringLiteral(" %1").arg(limite);
    } else if (*v < -limite) {
        e.svuota = true;
        e.voce = 10;
        e.suffisso = QStringLiteral(" -%1").arg(limite);
    } else {
        e.accettato = true;
    }
    return e;
}

int32_t OperazioneDaOpzione(int opzione) {
    switch (opzione) {
        case 0: return OpLineare;
        case 1: return OpPercentuale;
        // Every option other than 0 and 1 counts as set.
        default: return OpAssoluta;
    }
}

}  // namespace mappe
