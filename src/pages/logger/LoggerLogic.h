// The logger page's decisions, apart from the window: the traces' defaults and controls, the live
// sweep's geometry, the page of samples with its time grid, paging, time scale, cursor read-outs and
// the texts the page shows. Positions are in twips of the plot (origin top left, y downwards).
#pragma once
#include "pages/logger/ModOscillo.h"
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace logger {

constexpr int NumTracce = 8;
constexpr int32_t MargineSinistro = 150;   // the data start right of the baseline arrows
constexpr int32_t LarghezzaBanda = 225;    // the sweep clears one band this wide ahead of itself
constexpr int32_t PassoGriglia = 1000;     // one time-grid line every 1000 twips
constexpr int32_t MezzaFreccia = 135;      // a baseline is this far below its arrow's top
// Quantity 45 always reads with this factor (a single-precision value), whatever its list says.
constexpr float FattoreGrandezza45 = 0.0328125f;

using Tracce = std::array<TracciaOscillo, NumTracce>;

// ---- Traces

// The span of a trace's zoom that the zoom buttons work in.
constexpr int32_t ZoomMinimo = 10;
constexpr int32_t ZoomMassimo = 20000;

// Quantities 15, 7, 33, 46, 35, 42, 43, 32, visible, zoom 100, each with its own colour and its
// baseline at 11, 22, ..., 88 % of the plot.
Tracce TracceIniziali();
// A trace set-up as read from the file, made into eight traces: records beyond the eighth are
// dropped, the missing ones (no file, a short file, a record the file cuts off) keep their
// defaults, and so does every value outside its span (an element outside the live block's
// `numElementi`, a colour beyond 24 bits, a baseline outside 0..98 %, a zoom outside the buttons'
// span). The result's second member tells whether the file gave all eight traces whole.
std::pair<Tracce, bool> TracceDaSetUp(const ModOscillo::SetUpLetto& letto, int32_t numElementi);
// The quantity's factor, unit and name; the last list entry with the trace's element wins, and a
// trace with none keeps factor 0 and empty texts.
void LegaGrandezza(TracciaOscillo& t, const std::vector<GrandezzaOscillo>& lista);
// The traces (0 to 7, from the top of the page) whose quantity the list has no entry for: they show no name.
std::vector<int> TracceSenzaNome(const Tracce& tracce, const std::vector<GrandezzaOscillo>& lista);
// Numbers as a sentence lists them: "3", "3 and 4", "3, 4 and 5"; `ultimi` joins the last two ("%1 and %2").
QString ElencoNumeri(const std::vector<int>& numeri, const QString& ultimi);

// Vertical zoom of one trace, by its quantity: temperatures (42, 43, 44) in steps of 2000 between
// 2000 and 20000, lambda voltages (35, 36, 38, 39, 45) in steps of 100 up to 1000 with "below 50
// becomes 100" on the way down, every other quantity in steps of 10 between 10 and 400.
int32_t ZoomPiu(int32_t grandezza, int32_t zoom);
int32_t ZoomMeno(int32_t grandezza, int32_t zoom);
// Baseline one percent up (not above the top) or down (not below 98 %).
int32_t BaseSu(int32_t offset);
int32_t BaseGiu(int32_t offset);
// Spreads the visible traces' baselines evenly over the plot; hidden ones keep theirs.
void DistribuisciBasi(Tracce& tracce);

// ---- Geometry shared by the sweep and the page

// Top of trace k's arrow: plot height / 100 x offset, less half the arrow.
double TopFreccia(double altezzaPlot, int32_t offsetPercento);
// Level of value v of a trace whose arrow's top is `top`.
double LivelloValore(double top, int32_t zoom, int32_t v);
// A sample's x on a page: scale / 100 x (time - page start) + margin, rounded (halves to even).
int32_t XCampione(int32_t tempo, int32_t tempoInizio, int32_t scala);
// The tops of the trace labels in the column beside the plot, each `altezza` high: every label ends at its
// trace's baseline (`basi`, y in the column), so that it stands beside its trace, drawn above that line.
// Labels whose places would overlap move apart as little as they can (least squares), keeping the
// baselines' order, and stay between `alto` and `basso` as far as all of them fit there.
std::array<double, NumTracce> TopEtichette(const std::array<double, NumTracce>& basi, double altezza, double alto,
                                           double basso);

// ---- Live sweep

struct StatoSweep {
    int32_t XRunMode = MargineSinistro;
    int32_t XPulitoRunMode = MargineSinistro;
    // Where each frame since the sweep last started at the margin was drawn, and which frame it
    // was; entries past NumPosizioniX still describe the previous sweep, whose drawing stays to
    // the right of the new one until it is cleared.
    std::vector<int32_t> PosizioniX{0};
    std::vector<int32_t> TramePosizioniX{0};
    int32_t NumPosizioniX = 0;
};

// Run: the sweep starts again at the margin with empty position tables.
void AzzeraSweep(StatoSweep& s);

struct PassoSweep {
    int32_t xPrecedente = 0;   // where the previous frame was drawn (the riser)
    int32_t xNuovo = 0;        // where this frame is drawn
    std::optional<int32_t> banda;   // left edge of the band cleared ahead, when one is
};

// One new frame (its time and the previous frame's, index f in the recording): wraps to the
// margin once the sweep has passed the plot's width, moves 1 twip per ms, clears at most one
// band per frame, records the position.
PassoSweep AvanzaSweep(StatoSweep& s, int32_t larghezzaPlot, int32_t tempoNuovo, int32_t tempoPrecedente, int32_t f);

// ---- The page of samples

// Whatever the page drawing puts on the plot.
class Disegno {
public:
    virtual ~Disegno() = default;
    virtual void Punto(double x, double y, uint32_t colore) = 0;
    virtual void Linea(double x1, double y1, double x2, double y2, uint32_t colore) = 0;
    // Lets the message loop run (once at the first sample, then every 10 samples).
    virtual void Eventi() {}
};

struct EtichettaTempo {
    int32_t x = 0;
    QString testo;
};

struct Griglia {
    std::vector<EtichettaTempo> etichette;   // label 0 at the margin, then one per grid line
    std::optional<int32_t> limite;           // x of the last grid line, when one fits
};
// The time grid of a page: lines every 1000 twips from the margin while they fit the plot; label 0
// gives the page start in whole seconds from the first sample, the others "+" seconds from it.
Griglia GrigliaTempi(int32_t tempoInizio, int32_t tempoPrimoCampione, int32_t scala, int32_t larghezzaPlot,
                     const QString& separatore);

struct PaginaDaDisegnare {
    const CampioniLogger* campioni = nullptr;
    int32_t indiceInizio = 0;      // slot of the first sample drawn (a multiple of 9)
    int32_t tempoInizio = 0;       // log time at the margin
    int32_t scala = 100;
    const Tracce* tracce = nullptr;
    std::array<double, NumTracce> topFrecce{};
    double larghezzaPlot = 0, altezzaPlot = 0;
    bool registrazione = false;    // StatoLogger is not 0: no grid, no paging
    int32_t limitePrecedente = 0;  // LimiteDestroPagina as the last drawing left it
    QString separatore = QStringLiteral(".");   // the decimal separator of the grid labels
};

struct PaginaDisegnata {
    int32_t limite = 0;                      // the new LimiteDestroPagina
    std::vector<int32_t> posizioni;          // PosizioniX: the margin, then the x of each sample but the last
    std::vector<EtichettaTempo> etichette;   // shown only outside a recording
    std::optional<bool> successivaAbilitata; // CmdNext, outside a recording
};

// Draws a page: dotted baselines every 225 twips, the time grid and axis (outside a recording),
// and each visible trace as a staircase (each value held from the previous sample's x to its own).
PaginaDisegnata DisegnaPagina(const PaginaDaDisegnare& p, Disegno& d);

// ---- Paging, time scale, scroll bar

// The slot of the first sample whose time is greater than (or, `ancheUguale`, equal to) `tempo`;
// the first slot past the samples when there is none.
int32_t IndiceDopo(const CampioniLogger& c, int32_t tempo, bool ancheUguale);
// New page starts, whole seconds: forwards by half a page from the right bound, backwards by as
// much but not before the first sample.
int32_t InizioPaginaSuccessiva(int32_t limite, int32_t scala, int32_t tempoInizio);
int32_t InizioPaginaPrecedente(int32_t limite, int32_t scala, int32_t tempoInizio, int32_t tempoPrimoCampione);

struct CambioScala {
    int32_t scala = 100;
    std::optional<bool> zin, zout;   // the buttons' new state, when they change
};
CambioScala ScalaPiu(int32_t scala);
CambioScala ScalaMeno(int32_t scala);

// The scroll bar: one step is 10 samples (90 slots); its last step starts at a sample of the log.
int32_t MassimoScroll(const CampioniLogger& c);
// "h'mm" of the sample at `slot` (nothing when there is none).
std::optional<QString> TestoTempoScroll(const CampioniLogger& c, int32_t slot);

// ---- Cursor

// On a page: the slot of the sample the cursor at x reads, or nothing.
std::optional<int32_t> CampioneCursore(const std::vector<int32_t>& posizioni, double x, int32_t indiceInizio,
                                       const CampioniLogger& c);
// The log time (ms from the first sample) at x on a page.
int32_t TempoCursorePagina(double x, int32_t scala, int32_t tempoInizio, int32_t tempoPrimoCampione);
// During a recording: the recorded frame the cursor at x reads, from the sweep's tables.
std::optional<int32_t> TramaCursore(const StatoSweep& s, double x);

// "Name [x100]" CR LF "12.34 unit", the value times the trace's factor rounded to two decimals.
QString TestoEtichetta(const TracciaOscillo& t, int32_t valore, const QString& separatore);
// "Name [x100]", the caption of a visible trace.
QString TestoNomeZoom(const TracciaOscillo& t);
// "Time: 1'23"456", after the caption in the page's language.
QString TestoTempo(int32_t ms, const QString& didascalia = QStringLiteral("Time:"));
// The time a log's samples span, in seconds with one decimal: "4.9"; "0" without samples.
QString SecondiRegistrati(const CampioniLogger& c, const QString& separatore);

}  // namespace logger
