// What the live dashboard shows, worked out apart from the widgets: the proportional layouts of the
// general page and the status bar, the lambda cursors, the injection-time bars and their colours,
// the lamp and caption states, the status-bar contents and the changeover-switch LEDs with their blink.
#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace dashboard {

// ---------------------------------------------------------------- shared helpers

// The text shown for a value that does not apply or is not known.
inline const QString NonDisponibile = QStringLiteral("---");

// Element i of a block's values; empty when the block is too short to hold it.
std::optional<int32_t> Elemento(const std::vector<int32_t>& val, int i);


// Round to nearest with halves to even, held inside the 32-bit range.
int32_t Intero(double v);

// A control's place in its container, in twips, fractions kept.
struct Rett {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};

// Bits of the live block's state element and of the status block's options.
constexpr int32_t BitChiave = 0x01;
constexpr int32_t BitElettrovalvola = 0x02;
constexpr int32_t BitTempiNonDisponibili = 0x08;
constexpr int32_t BitAbilEmulazioneSonda = 0x10;
constexpr int32_t CarburanteGasInMarcia = 3;

// Elements read by the dashboard (block, element).
namespace el {
constexpr int TempoInjGas0 = 7;         // block 1, injector i at 7 - i
constexpr int TempoInjBenzina0 = 15;    // block 1, injector i at 15 - i
constexpr int TempoInjCorrezione0 = 31; // block 1
constexpr int Giri = 32;                // block 1
constexpr int PressioneGas = 33;        // filtered copy of block 1
constexpr int TensioneLambda1 = 35, TensioneLambda2 = 36;
constexpr int StatoEcu = 37;            // block 1
constexpr int TensioneLambdaOut1 = 38, TensioneLambdaOut2 = 39;
constexpr int TemperaturaRiduttore = 42, TemperaturaGas = 43;
constexpr int PressioneCollettore = 46;
constexpr int LedCommutatore = 47;
constexpr int CarburanteAttivo = 1;      // block 2
constexpr int OpzioniFunzionamento = 2;  // block 2
constexpr int NumCilindri = 1;           // block 3
constexpr int TempoInjMinimo = 36;       // block 3
constexpr int TipoSonda = 38;            // block 3
constexpr int ConfigSonda1 = 69, ConfigSonda2 = 70;  // block 11
}  // namespace el

// Everything the live displays read, taken from the tables in one go.
struct IngressiLive {
    bool InLinea = false;        // a unit is connected (ModMain::UnitaCollegata); the link lamp then follows
                                 // whether it answered the last exchange
    // The live values in the tables are current (ModMain::ValoriLiveAttuali): without a unit that answers,
    // the live displays show nothing but what the configuration says (which gauges and bars exist).
    bool Valori = false;
    int32_t RispostaStato = 0;   // status byte of the last link reply
    std::vector<int32_t> B1, B2, B3, B11, Filtrati;
    // The probe record of block 3's probe type: its index (-1 none) and its scale ends.
    int32_t IndiceSonda = 0;
    int32_t SondaMinimo = 0, SondaMassimo = 0;
};
// Reads the block table, the filtered live copy, the link status and the probe table.
IngressiLive LeggiIngressiLive();

// ---------------------------------------------------------------- lambda cursors

// Offset of a cursor along a scale of usable length `corsa` for `valore` between the two ends,
// rounded and held within 0..corsa; empty when the scale has no extent (minimum = maximum).
std::optional<int32_t> ScostamentoCursore(double corsa, int32_t valore, int32_t minimo, int32_t massimo);

// General page: the cursor's centre runs from one cursor width inside the scale's left end to one
// inside its right end. Returns the cursor's new left edge, or nothing (the cursor stays put).
std::optional<double> LeftCursoreGenerale(double leftScala, double larghezzaScala, double larghezzaCursore,
                                          int32_t valore, int32_t minimo, int32_t massimo);
// Status bar: the cursor's left edge runs from the scale's left end to its right end less its width.
std::optional<double> LeftCursoreBarra(double leftScala, double larghezzaScala, double larghezzaCursore,
                                       int32_t valore, int32_t minimo, int32_t massimo);

// ---------------------------------------------------------------- general page layout

// Designed sizes that the general page's layout reads from its controls, in twips.
struct MisureGenerale {
    double AltezzaDidascalia = 300;     // the seven cell captions and the switch caption
    double LatoIcona = 330;             // the 22 x 22 lamp icons
    double AltezzaDidascaliaIcona = 330;
    double AltezzaLabMs = 300;          // captions over the petrol and gas time cells
    double AltezzaCombo = 330;          // the injector list
    double LarghezzaCornice = 1320, AltezzaCornice = 1260;  // switch frame, fitted to the picture
    double TopBarra0 = 240, LeftBarra = 600;                 // first bar picture as designed
    double AltezzaNumIniettore = 300, LeftNumIniettore = 240, LarghezzaNumIniettore = 300;
    int BordoCellaLambda = 5;           // border width of the lambda cells, pixels
};

// The lambda gauge within a cell: the cell shrinks to its lower three quarters, the border strip and
// scale take the top quarter, the square cursor starts centred on the scale.
struct Indicatore {
    Rett Cella, Bordo, Scala, Cursore;
};
Indicatore PiazzaIndicatore(const Rett& cella, int bordoPixel);

// Cells of the status frame in their order of the table.
enum Cella { CellaRpm, CellaTemp1, CellaTemp2, CellaMap1, CellaMap2, CellaLambda1, CellaLambda2, NumCelle };

// Offsets of the seven LEDs from the switch picture's top-left corner (x, y), twips.
inline constexpr std::array<std::array<double, 2>, 7> OffsetLed{
    {{945, 960}, {750, 960}, {540, 960}, {345, 960}, {135, 960}, {945, 90}, {135, 90}}};
constexpr double LatoLed = 120;

struct LayoutGenerale {
    Rett Contorno, FrmVisual, FrmInjBar, FrmStatus;
    std::array<Rett, NumCelle> Celle, Didascalie, Valori;
    std::array<Indicatore, 2> Lambda;           // gauge 1 and 2 (their cells are also in Celle)
    Rett ShpLevelS, ImgLogoS, LabelDidaSwitch;
    std::array<Rett, 7> Led;
    Rett ImgCom, ImgKey, ImgEv1, ImgAlim, LblCom, LblKey, LblEv1, LblAlim;
    Rett BenShape, GasShape, LabBenMs, LabGasMs, BenLabel, GasLabel, CmbInjectors;
    std::array<Rett, 8> PctInjLoad, LblInjNum;
    int32_t X0 = 30, Y1 = 15, Y2 = 0, Y3 = 0;
};
// The whole proportional layout for a page of W x H twips; empty when the page is too small for
// every size to stay positive (the page then keeps its last layout).
std::optional<LayoutGenerale> CalcolaLayoutGenerale(double W, double H, const MisureGenerale& m);

// ---------------------------------------------------------------- injector list

// The items of the injector list for a cylinder count (at most eight; none for a missing count).
QStringList VociIniettori(std::optional<int32_t> numCilindri);
// The list index chosen again after a refill, from the remembered one (-1: none).
int IndiceDopoRiempimento(int ricordato, int numeroVoci);

// ---------------------------------------------------------------- injection-time bars

constexpr int32_t FondoScalaTempo_usec = 25000;
constexpr uint32_t ColoreBenzina = 255, ContornoBenzina = 128, ContornoGas = 32768, ColoreGas = 65280;

// Bar length in twips for a time over a picture `larghezza` twips wide (25000 us spans it).
int32_t LunghezzaBarra(double larghezza, int32_t tempo_usec);

struct GeometriaBarre {
    int32_t X0 = 30, Y1 = 15, Y2 = 0, Y3 = 0;
};
struct RettangoloBarra {
    int32_t X1, Y1, X2, Y2;
    bool Pieno;
    uint32_t Colore;
    bool operator==(const RettangoloBarra&) const = default;
};
// The six boxes that draw one cylinder's petrol and gas bars into a picture `larghezza` wide.
std::array<RettangoloBarra, 6> RettangoliBarra(const GeometriaBarre& g, int32_t larghezza, int32_t val,
                                               uint32_t clrFore, uint32_t clrBack, uint32_t clrBackB,
                                               int32_t valB, uint32_t clrForeB, uint32_t clrClear);

// Gas-time warning: red while running on gas with injector 0's petrol time plus its correction
// below the minimum injection time; black otherwise and whenever a value is missing.
uint32_t ColoreTempoGas(const IngressiLive& in);

struct VistaTempi {
    QString Benzina, Gas;   // the chosen injector's times (general page) or injector 0's (status bar)
    bool NonDisponibili = false;  // the unit reports the times as not available (text 90 shown)
    uint32_t ColoreGas = 0;
    int NumeroBarre = 0;          // bars shown, 0..8
    std::array<std::optional<int32_t>, 8> Benzine{}, Gasi{};  // times of the shown bars
};
// The time texts and bar inputs for injector `iniettore` (-1: none chosen).
VistaTempi CalcolaTempi(const IngressiLive& in, int iniettore, const QString& testoNonDisponibile);

// ---------------------------------------------------------------- unit-state display

enum class Lampada { Grigia, Ciano, Gialla, Rossa, Verde };
enum class Dicitura { Nessuna, ECUPlugON, ECUPlugOFF, EVGAsON, EVGAsOFF, KeyON, KeyOFF, Petrol, Gas };
enum class AzioneCursore { Lascia, Nascondi, Muovi };

struct VistaLambda {
    QString Testo = NonDisponibile;
    bool ScalaVisibile = false;
    AzioneCursore Cursore = AzioneCursore::Nascondi;
    int32_t Valore = 0;
    QString TestoUscita = NonDisponibile;   // status bar only: the emulated output
};

struct VistaStatoEcu {
    Lampada Com = Lampada::Grigia, Ev = Lampada::Grigia, Key = Lampada::Grigia, Alim = Lampada::Grigia;
    Dicitura LblCom = Dicitura::ECUPlugOFF, LblEv = Dicitura::Nessuna, LblKey = Dicitura::Nessuna,
             LblAlim = Dicitura::Nessuna;
    QString Rpm = NonDisponibile, Map1 = NonDisponibile, Map2 = NonDisponibile, Temp1 = NonDisponibile,
            Temp2 = NonDisponibile;
    bool GaugeVisibili = false;
    VistaLambda Lambda1, Lambda2;
};
VistaStatoEcu CalcolaStatoEcu(const IngressiLive& in);

// ---------------------------------------------------------------- status bar

enum BoxBarra { BoxRpm, BoxPre, BoxVac, BoxIpt, BoxIGa, BoxLam, BoxLam1, BoxTVa, BoxTGa, BoxLamOut, BoxLamOut1,
                NumBoxBarra };

struct LayoutBarra {
    Rett Cornice;
    std::array<Rett, NumBoxBarra> Box, Label;
    Rett Scala1, Cursore1, Scala2, Cursore2;
};
// Lays the scale over a text box, moving the box down under it; the cursor starts in the middle.
void PiazzaScalaBarra(Rett& box, Rett& scala, Rett& cursore);
LayoutBarra CalcolaLayoutBarra(double FW, double FH);

struct VistaBarra {
    QString Rpm = NonDisponibile, Pre = NonDisponibile, Vac = NonDisponibile, TVa = NonDisponibile,
            TGa = NonDisponibile;
    VistaTempi Tempi;
    bool EvidenziaIpt = false, EvidenziaIGa = false;
    bool GruppoLambda = false;   // false: the probe type is the first record, the lambda group is hidden
    VistaLambda Lambda1, Lambda2;
};
VistaBarra CalcolaBarra(const IngressiLive& in, const QString& testoNonDisponibile);

// ---------------------------------------------------------------- changeover-switch LEDs

enum class FinestraLed { Generale, Commutatore };

// Lit colour of each LED on each window.
uint32_t ColoreAcceso(int led, FinestraLed finestra);
// The seven LED colours for the switch value, the key state and the blink phase; every LED is black
// when the switch value is missing.
std::array<uint32_t, 7> ColoriLed(std::optional<int32_t> ledCommutatore, std::optional<int32_t> statoEcu,
                                  uint8_t fase, FinestraLed finestra);

// One window's blink state.
struct Lampeggio {
    uint8_t FaseLampeggio = 0;
    double PeriodoLampeggio_usec = 0;
    double ProssimoCambioFase_usec = 0;
    // Advances the phase by one step when the clock has passed the deadline; the next deadline is
    // counted from a fresh reading.
    void Avanza(const std::function<double()>& orologio);
};

}  // namespace dashboard
