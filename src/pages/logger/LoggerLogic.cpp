// The logger page's decisions (see LoggerLogic.h).
#include "pages/logger/LoggerLogic.h"
#include "startup/ModGlobFunct.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace logger {

namespace {

using ModGlobFunct::Arrotonda;

constexpr uint32_t Bianco = 0xFFFFFF;

// A number rounded to `decimali` places (halves to even) in its shortest form: "12.34", "5", "2.5".
QString Decimale(double v, int decimali, const QString& separatore) {
    const double scala = std::pow(10.0, decimali);
    // From 2^53 on a double holds whole numbers only, so there is nothing to round, and rounding
    // through a 64-bit integer would overflow into a wrong number.
    const double arrotondato = std::fabs(v * scala) < 9007199254740992.0 ? static_cast<double>(Arrotonda(v * scala)) / scala : v;
    // The fixed-point text always carries `decimali` digits, and the zeros come off afterwards.
    // With 2 places, 12.5 becomes 1250, then "12.50", then "12.5". The check for a point protects
    // whole numbers printed without decimals, whose final zeros count.
    QString testo = QString::number(arrotondato, 'f', decimali);
    if (testo.contains(QLatin1Char('.'))) {
        while (testo.endsWith(QLatin1Char('0'))) testo.chop(1);
        if (testo.endsWith(QLatin1Char('.'))) testo.chop(1);
    }
    if (testo == QLatin1String("-0")) testo = QStringLiteral("0");
    // The separator goes in last because the trimming above looks for ".".
    return testo.replace(QLatin1Char('.'), separatore);
}

// `slot` must be the first slot of a sample, where its time stands; the eight trace values follow
// it. There is no bounds check here, so callers test the slot first.
int32_t Tempo(const CampioniLogger& c, int32_t slot) { return c[static_cast<size_t>(slot)]; }

}  // namespace

// ---- Traces

Tracce TracceIniziali() {
    constexpr int32_t grandezze[NumTracce] = {15, 7, 33, 46, 35, 42, 43, 32};
    // The installed set-up's colours and baselines: black would vanish on the black plot, and eight
    // baselines at the top would lie on one another.
    constexpr int32_t colori[NumTracce] = {65535, 65280, 16776960, 16711935, 33023, 5263615, 16752760, 15132390};
    Tracce t{};
    for (int k = 0; k < NumTracce; ++k) {
        t[k].Id = k;
        t[k].IdGrandezza = grandezze[k];
        t[k].Visibile = true;
        t[k].Colore = colori[k];
        t[k].OffsetPercento = 11 * (k + 1);
        t[k].ZoomPercento = 100;
    }
    return t;
}

std::pair<Tracce, bool> TracceDaSetUp(const ModOscillo::SetUpLetto& letto, int32_t numElementi) {
    Tracce t = TracceIniziali();
    if (!letto.esiste) return {t, false};
    // The set-up loader sets `ultimoTroncato` only after storing a record, so the list then holds
    // at least one and the subtraction cannot wrap below zero.
    const size_t complete = letto.tracce.size() - (letto.ultimoTroncato ? 1 : 0);
    bool valide = true;
    for (size_t k = 0; k < std::min<size_t>(complete, NumTracce); ++k) {
        const TracciaOscillo& letta = letto.tracce[k];
        TracciaOscillo& traccia = t[k];
        // A value outside what the page can draw keeps the default.
        auto prendi = [&](int32_t TracciaOscillo::*campo, int32_t minimo, int32_t massimo) {
            // Each field is judged by itself: a bad colour keeps the default colour, while the
            // same record's good baseline and zoom are still taken.
            const int32_t v = letta.*campo;
            if (v >= minimo && v <= massimo) traccia.*campo = v;
            else valide = false;
        };
        // The file's Id is checked but not copied. Trace k keeps Id k, so a record's place in the
        // file decides which trace it sets.
        if (letta.Id < 0 || letta.Id >= NumTracce) valide = false;
        prendi(&TracciaOscillo::IdGrandezza, 0, numElementi - 1);
        traccia.Visibile = letta.Visibile;
        prendi(&TracciaOscillo::Colore, 0, 0xFFFFFF);
        prendi(&TracciaOscillo::OffsetPercento, 0, 98);
        prendi(&TracciaOscillo::ZoomPercento, ZoomMinimo, ZoomMassimo);
    }
    return {t, valide && complete == NumTracce && !letto.ultimoTroncato};
}

void LegaGrandezza(TracciaOscillo& t, const std::vector<GrandezzaOscillo>& lista) {
    // The loop goes on after a match, which is what lets a later entry with the same Id overwrite
    // an earlier one.
    for (const GrandezzaOscillo& g : lista) {
        if (g.Id != t.IdGrandezza) continue;
        t.Fattore = g.Fattore;
        t.Unita = g.Unita;
        t.Nome = g.Nome;
    }
}

std::vector<int> TracceSenzaNome(const Tracce& tracce, const std::vector<GrandezzaOscillo>& lista) {
    std::vector<int> senzaNome;
    for (int k = 0; k < NumTracce; ++k) {
        const auto voce = [&](const GrandezzaOscillo& g) { return g.Id == tracce[k].IdGrandezza; };
        if (std::none_of(lista.begin(), lista.end(), voce)) senzaNome.push_back(k);
    }
    return senzaNome;
}

QString ElencoNumeri(const std::vector<int>& numeri, const QString& ultimi) {
    QStringList testi;
    for (int n : numeri) testi << QString::number(n);
    // An empty list gives an empty text and a single number stands alone; `ultimi` needs two
    // values to fill its places.
    if (testi.size() < 2) return testi.join(QString());
    const QString ultimo = testi.takeLast();
    return ultimi.arg(testi.join(QStringLiteral(", ")), ultimo);
}

namespace {

// The zoom buttons' rule for one group of quantities. `sotto` and `diventa` are separate because
// the value that triggers the lower stop need not be the value it stops at.
struct RegolaZoom {
    int32_t passo, massimo, sotto, diventa;   // zoom out: below `sotto` becomes `diventa`
};

RegolaZoom Regola(int32_t grandezza) {
    switch (grandezza) {
        case 42:
        case 43:
        case 44: return {2000, ZoomMassimo, 2000, 2000};
        case 35:
        case 36:
        case 38:
        case 39:
        case 45: return {100, 1000, 50, 100};
        default: return {10, 400, ZoomMinimo, ZoomMinimo};
    }
}

}  // namespace

// The sum is made in 64 bits and then capped. A set-up file may hold a zoom up to ZoomMassimo for
// any quantity, so a value above its group's maximum drops to that maximum: 5000 on a default
// quantity becomes 400.
int32_t ZoomPiu(int32_t grandezza, int32_t zoom) {
    const RegolaZoom r = Regola(grandezza);
    return static_cast<int32_t>(std::min<int64_t>(int64_t(zoom) + r.passo, r.massimo));
}

// The lower stop applies after the step. For quantity 35, 160 goes to 60, which is not below 50
// and stays; the next step gives -40, which becomes 100. There is no upper cap on the way down.
int32_t ZoomMeno(int32_t grandezza, int32_t zoom) {
    const RegolaZoom r = Regola(grandezza);
    const int64_t z = int64_t(zoom) - r.passo;
    return z < r.sotto ? r.diventa : static_cast<int32_t>(z);
}

int32_t BaseSu(int32_t offset) { return std::max(0, offset - 1); }
int32_t BaseGiu(int32_t offset) { return std::min(98, offset + 1); }

void DistribuisciBasi(Tracce& tracce) {
    const int32_t visibili = static_cast<int32_t>(std::count_if(tracce.begin(), tracce.end(), [](const TracciaOscillo& t) { return t.Visibile; }));
    if (visibili == 0) return;
    // Whole-number division, with one part more than there are traces so that none lies on the
    // plot's edge: three visible traces get 25, 50 and 75, and eight get 11 to 88, as in the
    // defaults.
    const int32_t passo = 100 / (visibili + 1);
    int32_t n = 0;
    for (TracciaOscillo& t : tracce)
        if (t.Visibile) t.OffsetPercento = passo * ++n;
}

// ---- Geometry

double TopFreccia(double altezzaPlot, int32_t offsetPercento) { return altezzaPlot / 100.0 * offsetPercento - MezzaFreccia; }

// Adding MezzaFreccia undoes its subtraction in TopFreccia, so value 0 lies on the baseline.
// Positive values go up because y grows downwards: at zoom 100 a value of 500 stands 50 twips
// above it.
double LivelloValore(double top, int32_t zoom, int32_t v) { return top - zoom / 1000.0 * v + MezzaFreccia; }

int32_t XCampione(int32_t tempo, int32_t tempoInizio, int32_t scala) {
    // The times are subtracted as doubles, so two distant 32-bit times cannot overflow. A sample
    // 1000 ms after the page start falls at 1150 with scale 100 and at 650 with scale 50.
    return static_cast<int32_t>(Arrotonda(scala / 100.0 * (double(tempo) - tempoInizio) + MargineSinistro));
}

std::array<double, NumTracce> TopEtichette(const std::array<double, NumTracce>& basi, double altezza, double alto,
                                           double basso) {
    std::array<int, NumTracce> ordine{};
    for (int k = 0; k < NumTracce; ++k) ordine[size_t(k)] = k;
    // A stable sort keeps traces with equal baselines in trace order, so their labels do not swap
    // places between calls.
    std::stable_sort(ordine.begin(), ordine.end(), [&](int a, int b) { return basi[size_t(a)] < basi[size_t(b)]; });
    // Label i (in that order) standing i labels below a common start s_i never covers the one before it
    // while the starts do not decrease. The starts nearest to the wanted ones (least squares) are their
    // running means over the stretches where the wanted ones would decrease; then all are kept inside the
    // column, from its top where they cannot all fit.
    struct Tratto {
        // A run of labels that touch one another and share one start, the mean of the starts they
        // wanted.
        double somma;
        int quante;
        double media() const { return somma / quante; }
    };
    std::vector<Tratto> tratti;
    for (int i = 0; i < NumTracce; ++i) {
        // With labels 100 high and the first two baselines at 500 and 540, the wanted tops are 400
        // and 440 and the starts 400 and 340. They decrease, so both take the mean 370, and the
        // tops become 370 and 470: each label has moved by 30.
        tratti.push_back({basi[size_t(ordine[size_t(i)])] - altezza - i * altezza, 1});
        // This repeats because a merged mean can fall below the stretch before it, which must then
        // be merged too.
        while (tratti.size() > 1 && tratti[tratti.size() - 2].media() > tratti.back().media()) {
            tratti[tratti.size() - 2].somma += tratti.back().somma;
            tratti[tratti.size() - 2].quante += tratti.back().quante;
            tratti.pop_back();
        }
    }
    // The lowest start from which all eight labels still end at `basso`. Taking at least `alto`
    // also keeps the bounds passed to std::clamp in order, which it requires.
    const double ultimo = std::max(alto, basso - NumTracce * altezza);
    std::array<double, NumTracce> top{};
    int i = 0;
    for (const Tratto& t : tratti)
        for (int n = 0; n < t.quante; ++n, ++i)
            top[size_t(ordine[size_t(i)])] = std::clamp(t.media(), alto, ultimo) + i * altezza;
    return top;
}

// ---- Live sweep

void AzzeraSweep(StatoSweep& s) {
    // One entry remains although the count is 0. The next frame overwrites it, and the two tables
    // keep equal lengths, which TramaCursore requires.
    s.PosizioniX.assign(1, 0);
    s.TramePosizioniX.assign(1, 0);
    s.NumPosizioniX = 0;
    s.XRunMode = MargineSinistro;
    s.XPulitoRunMode = MargineSinistro;
}

PassoSweep AvanzaSweep(StatoSweep& s, int32_t larghezzaPlot, int32_t tempoNuovo, int32_t tempoPrecedente, int32_t f) {
    // The test looks at where the previous frame was drawn, before this one moves. A frame may
    // therefore land past the plot's width, and the one after it wraps.
    if (larghezzaPlot < s.XRunMode) {
        s.XRunMode = MargineSinistro;
        s.XPulitoRunMode = MargineSinistro;
        // Cutting the tables to the finished sweep's count drops what was left of the sweep before
        // it. The count then restarts at 0, so new frames overwrite from the front and the
        // finished sweep's entries stay behind them.
        const size_t tenuti = static_cast<size_t>(std::max(1, s.NumPosizioniX));
        s.PosizioniX.resize(tenuti);
        s.TramePosizioniX.resize(tenuti);
        s.NumPosizioniX = 0;
    }
    PassoSweep passo;
    passo.xPrecedente = s.XRunMode;
    // The sum is made in 64 bits and held to half the 32-bit range, leaving room for later sums on
    // these positions.
    passo.xNuovo = static_cast<int32_t>(std::clamp<int64_t>(int64_t(s.XRunMode) + tempoNuovo - tempoPrecedente, INT32_MIN / 2, INT32_MAX / 2));
    // From the margin at 150, a frame 50 ms later goes to 200 and clears the band at 150, moving
    // the cleared edge to 375. After a jump of 300 ms the frame is at 450, still with one band
    // cleared; later frames catch up a band at a time.
    if (passo.xNuovo > s.XPulitoRunMode) {
        passo.banda = s.XPulitoRunMode;
        s.XPulitoRunMode += LarghezzaBanda;
    }
    const size_t n = static_cast<size_t>(s.NumPosizioniX);
    if (s.PosizioniX.size() <= n) {
        s.PosizioniX.resize(n + 1);
        s.TramePosizioniX.resize(n + 1);
    }
    s.PosizioniX[n] = passo.xNuovo;
    s.TramePosizioniX[n] = f;
    ++s.NumPosizioniX;
    s.XRunMode = passo.xNuovo;
    return passo;
}

// ---- The page

Griglia GrigliaTempi(int32_t tempoInizio, int32_t tempoPrimoCampione, int32_t scala, int32_t larghezzaPlot,
                     const QString& separatore) {
    Griglia g;
    g.etichette.push_back(
        {MargineSinistro, QString::number(Arrotonda((double(tempoInizio) - tempoPrimoCampione) / 1000.0)) + QLatin1Char('s')});
    // A 64-bit x cannot overflow on the step that ends the loop, even for a huge width.
    for (int64_t x = int64_t(MargineSinistro) + PassoGriglia; x <= larghezzaPlot; x += PassoGriglia) {
        // The inverse of XCampione: a second takes scale x 10 twips, so the first line reads "+1s"
        // at scale 100 and "+5s" at scale 20.
        const double secondi = double(x - MargineSinistro) / (scala * 10.0);
        g.etichette.push_back({static_cast<int32_t>(x), QLatin1Char('+') + Decimale(secondi, 3, separatore) + QLatin1Char('s')});
        g.limite = static_cast<int32_t>(x);
    }
    return g;
}

// Draws from back to front: baselines, grid, then traces up to the right bound. The samples and
// traces are used through the caller's pointers, which must not be null and must stay valid until
// it returns.
PaginaDisegnata DisegnaPagina(const PaginaDaDisegnare& p, Disegno& d) {
    PaginaDisegnata out;
    const CampioniLogger& c = *p.campioni;
    const Tracce& tracce = *p.tracce;
    const double h = p.altezzaPlot;
    if (!p.registrazione) out.successivaAbilitata = true;

    // Dotted baselines, one dot every band's width up to the bound of the last drawing.
    int64_t x = MargineSinistro;
    // The body runs before the test, so every visible trace gets its dot at the margin even when
    // the previous bound is 0.
    do {
        for (int k = 0; k < NumTracce; ++k)
            if (tracce[k].Visibile) d.Punto(double(x), p.topFrecce[k] + MezzaFreccia, static_cast<uint32_t>(tracce[k].Colore));
        x += LarghezzaBanda;
    } while (x < p.limitePrecedente);

    // Time grid; its lines, labels and axis only outside a recording.
    const int32_t t0 = NumCampioni(c) > 0 ? c[0] : 0;
    // The grid is worked out during a recording too, because its last line sets the right bound
    // where the traces stop.
    const Griglia g = GrigliaTempi(p.tempoInizio, t0, p.scala, static_cast<int32_t>(p.larghezzaPlot), p.separatore);
    // A plot too narrow for the first grid line, at 1150, keeps the previous bound.
    out.limite = g.limite.value_or(p.limitePrecedente);
    if (!p.registrazione) {
        out.etichette = g.etichette;
        for (const EtichettaTempo& e : g.etichette) d.Linea(e.x, h - 450, e.x, h - 330, Bianco);
        d.Linea(MargineSinistro, h - 330, out.limite, h - 330, Bianco);
    }

    out.posizioni.push_back(MargineSinistro);
    const int32_t ultimoSlot = NumCampioni(c) * SlotPerCampione - 1;
    int32_t i = p.indiceInizio;
    // The first sample must lie whole within the log: with three samples the last slot is 26 and
    // the start may be at most 18. With an empty log the last slot is -1, so any start returns
    // here.
    if (i < 0 || i > ultimoSlot - (SlotPerCampione - 1)) {
        if (!p.registrazione) out.successivaAbilitata = false;
        return out;
    }
    auto xDi = [&](int32_t slot) { return XCampione(Tempo(c, slot), p.tempoInizio, p.scala); };
    // Value k stands at slot + 1 + k, after the time. The level is rounded here once for all
    // callers, so a step's horizontal and vertical lines meet exactly.
    auto yDi = [&](int k, int32_t slot) {
        return double(Arrotonda(LivelloValore(p.topFrecce[k], tracce[k].ZoomPercento, c[static_cast<size_t>(slot + 1 + k)])));
    };
    // The first sample has no earlier one on the page, so its value is held from the margin to its
    // own x.
    for (int k = 0; k < NumTracce; ++k)
        if (tracce[k].Visibile)
            d.Linea(MargineSinistro, yDi(k, i), xDi(i), yDi(k, i), static_cast<uint32_t>(tracce[k].Colore));

    for (int conto = 0;; ++conto) {
        // Eventi may run other handlers while the samples, the traces and `ultimoSlot` are in use,
        // so nothing reached from it may shorten or replace them.
        if (conto % 10 == 0) d.Eventi();
        // Going on needs one more whole sample after i, 9 slots ahead and 9 long. With three
        // samples, i = 9 still advances to 18, and 18 ends the log and turns the next-page button
        // off.
        if (i > ultimoSlot - 17) {
            if (!p.registrazione) out.successivaAbilitata = false;
            break;
        }
        const int32_t xPrima = xDi(i);
        // The x is stored before advancing, which makes entry m + 1 the right end of the stretch
        // where the page's sample m is shown. CampioneCursore counts on this.
        out.posizioni.push_back(xPrima);
        i += SlotPerCampione;
        const int32_t xOra = xDi(i);
        d.Linea(xOra, h - 50, xOra, h - 75, Bianco);
        for (int k = 0; k < NumTracce; ++k) {
            if (!tracce[k].Visibile) continue;
            const uint32_t colore = static_cast<uint32_t>(tracce[k].Colore);
            const double y = yDi(k, i), yPrima = yDi(k, i - SlotPerCampione);
            d.Linea(xPrima, y, xOra, y, colore);
            d.Linea(xPrima, yPrima, xPrima, y, colore);
        }
        // Tested after drawing, so the trace reaches the bound or crosses it instead of stopping a
        // sample short.
        if (xOra >= out.limite) break;
    }
    return out;
}

// ---- Paging, time scale, scroll bar

int32_t IndiceDopo(const CampioniLogger& c, int32_t tempo, bool ancheUguale) {
    const int32_t n = NumCampioni(c);
    for (int32_t s = 0; s < n; ++s) {
        const int32_t t = Tempo(c, s * SlotPerCampione);
        if (t > tempo || (ancheUguale && t == tempo)) return s * SlotPerCampione;
    }
    // Given this slot as its start, DisegnaPagina finds no whole sample and draws no trace.
    return n * SlotPerCampione;
}

namespace {
// Rounds to whole milliseconds first, then cuts to the second towards zero: 5999.6 gives 6000,
// 5999.2 gives 5000.
int32_t SecondiInteri(double ms) { return static_cast<int32_t>((Arrotonda(ms) / 1000) * 1000); }
}  // namespace

int32_t InizioPaginaSuccessiva(int32_t limite, int32_t scala, int32_t tempoInizio) {
    // The bound over the scale, times 100, is the page's length in ms, so 50 gives half of it.
    // With bound 10150, scale 100 and start 3000 the sum is 8075, and the new page starts at 8000.
    return SecondiInteri(double(limite) / scala * 50 + tempoInizio);
}

int32_t InizioPaginaPrecedente(int32_t limite, int32_t scala, int32_t tempoInizio, int32_t tempoPrimoCampione) {
    const int32_t inizio = SecondiInteri(tempoInizio - double(limite) / scala * 50);
    // The first sample's time is returned uncut, so the earliest page may start off a whole
    // second: 1200 rather than 1000.
    return tempoPrimoCampione >= inizio ? tempoPrimoCampione : inizio;
}

// A smaller scale puts more time on the page: the steps 100, 50, 20, 10 make a grid division worth
// 1, 2, 5 and 10 seconds. Reaching 10 turns `zin` off.
CambioScala ScalaPiu(int32_t scala) {
    CambioScala c;
    switch (scala) {
        case 100: c.scala = 50; break;
        case 50: c.scala = 20; break;
        case 20:
            c.scala = 10;
            c.zin = false;
            break;
        default: c.scala = 100; break;
    }
    c.zout = true;
    return c;
}

CambioScala ScalaMeno(int32_t scala) {
    CambioScala c;
    switch (scala) {
        case 10: c.scala = 20; break;
        case 20: c.scala = 50; break;
        default:
            c.scala = 100;
            // Coming from 50, this step reaches the end of the range, so `zout` goes off; from
            // other values handled here it stays unset and the button is left as it is.
            if (scala == 50) c.zout = false;
            break;
    }
    c.zin = true;
    return c;
}

int32_t MassimoScroll(const CampioniLogger& c) {
    // Rounding the last slot / 90 to the nearest step could give a step past the last sample, where
    // the page would not move at all; the last step is the one that still starts at a sample.
    const int32_t n = NumCampioni(c);
    // With 21 samples the last step is 2, which starts at sample 20, the last one; with 20 samples
    // it is 1.
    return n > 0 ? (n - 1) / 10 : 0;
}

std::optional<QString> TestoTempoScroll(const CampioniLogger& c, int32_t slot) {
    if (slot < 0 || slot >= NumCampioni(c) * SlotPerCampione) return std::nullopt;
    const int32_t sec = Tempo(c, slot) / 1000;
    return QString::number(sec / 3600) + QLatin1Char('\'') + QStringLiteral("%1").arg((sec % 3600) / 60, 2, 10, QLatin1Char('0')).right(2);
}

// ---- Cursor

std::optional<int32_t> CampioneCursore(const std::vector<int32_t>& posizioni, double x, int32_t indiceInizio,
                                       const CampioniLogger& c) {
    // The first position past the cursor is the right end of the stretch it stands in. With
    // positions 150, 400, 650 and x = 500 that is entry 2, so the sample read is one after the
    // page's first. Left of the margin, or past the last position, there is none.
    const auto it = std::find_if(posizioni.begin(), posizioni.end(), [x](int32_t p) { return p > x; });
    if (it == posizioni.end() || it == posizioni.begin()) return std::nullopt;
    const int32_t s = static_cast<int32_t>(it - posizioni.begin() - 1) * SlotPerCampione + indiceInizio;
    if (s < 0 || s >= NumCampioni(c) * SlotPerCampione) return std::nullopt;
    return s;
}

int32_t TempoCursorePagina(double x, int32_t scala, int32_t tempoInizio, int32_t tempoPrimoCampione) {
    // The inverse of XCampione, moved so that 0 is the first sample: at scale 100, x = 1150 is
    // 1000 ms after the page start.
    return static_cast<int32_t>(Arrotonda((x - MargineSinistro) * 100.0 / scala + (double(tempoInizio) - tempoPrimoCampione)));
}

std::optional<int32_t> TramaCursore(const StatoSweep& s, double x) {
    if (s.PosizioniX.empty() || s.TramePosizioniX.size() != s.PosizioniX.size()) return std::nullopt;
    size_t j = s.PosizioniX.size() - 1;
    // The current sweep's entries come first, then the previous one's, so left of the sweep's
    // front the new frames answer and right of it the old drawing does. With positions 200, 260
    // now and 330, 390 before, x = 300 reads the frame at 330. The last entry answers when no
    // earlier one lies past x.
    for (size_t k = 0; k + 1 < s.PosizioniX.size(); ++k)
        if (s.PosizioniX[k] > x) {
            j = k;
            break;
        }
    return s.TramePosizioniX[j];
}

QString TestoNomeZoom(const TracciaOscillo& t) { return t.Nome + QStringLiteral(" [x") + QString::number(t.ZoomPercento) + QLatin1Char(']'); }

QString TestoEtichetta(const TracciaOscillo& t, int32_t valore, const QString& separatore) {
    const double fattore = t.IdGrandezza == 45 ? double(FattoreGrandezza45) : double(t.Fattore);
    return TestoNomeZoom(t) + QStringLiteral("\r\n") + Decimale(valore * fattore, 2, separatore) + QLatin1Char(' ') + t.Unita;
}

QString SecondiRegistrati(const CampioniLogger& c, const QString& separatore) {
    const int32_t n = NumCampioni(c);
    // Without samples the last sample's slot would be -9, so that case is answered first.
    return n == 0 ? QStringLiteral("0") : Decimale(Tempo(c, (n - 1) * SlotPerCampione) / 1000.0, 1, separatore);
}

QString TestoTempo(int32_t ms, const QString& didascalia) {
    const int32_t m = (ms / 1000) / 60;
    const int32_t s = ms / 1000 - 60 * m;
    return didascalia + QLatin1Char(' ') + QString::number(m) + QLatin1Char('\'') + QString::number(s) + QLatin1Char('"') +
           QString::number(ms % 1000);
}

}  // namespace logger
