// The dashboard's arithmetic and decisions, kept apart from the widgets so that they can be checked alone.
#include "pages/dashboard/DashboardLogic.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace dashboard {

// ---------------------------------------------------------------- shared helpers

std::optional<int32_t> Elemento(const std::vector<int32_t>& val, int i) {
    // An index outside the block, on either side, gives no value, so a block that is still empty
    // reads as missing data instead of running past its end.
    if (i < 0 || i >= static_cast<int>(val.size())) return std::nullopt;
    return val[static_cast<size_t>(i)];
}

int32_t Intero(double v) {
    // NaN has to go first: clamp would let it through, because every comparison with it is false,
    // and converting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    // The limits are applied before the conversion, since a double beyond the 32-bit range cannot
    // be cast; an infinite value ends at the nearer limit.
    const double lim = std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                  double(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(ModGlobFunct::Arrotonda(lim));
}

namespace {

// Missing data shows as NonDisponibile, which keeps it apart from a real zero.
QString Decimali(std::optional<int32_t> v) {
    return v ? ModGlobFunct::FormattaDecimali(*v, 2) : NonDisponibile;
}

QString Numero(std::optional<int32_t> v) { return v ? QString::number(*v) : NonDisponibile; }

// A missing word reads as a clear bit. A caller that must tell "off" from "unknown" tests the
// optional itself, as CalcolaStatoEcu does with the state word.
bool Bit(std::optional<int32_t> v, int32_t mask) { return v && (*v & mask) != 0; }

const std::vector<int32_t>& ValoriBlocco(int indice) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::vector<int32_t> vuoto;
    if (indice < 0 || indice >= static_cast<int>(ModBlck::Blocchi.size())) return vuoto;
    return ModBlck::Blocchi[static_cast<size_t>(indice)].Val;
}

}  // namespace

// Gathers the link's global state into one structure. The display calculations below read only
// that structure, so they give the same result for the same input.
IngressiLive LeggiIngressiLive() {
    IngressiLive in;
    in.InLinea = ModMain::UnitaCollegata(ModMain::StatoComunicazione);
    in.Valori = ModMain::ValoriLiveAttuali();
    in.RispostaStato = ModPipe::RispostaStato;
    in.B1 = ValoriBlocco(BloccoMisure);
    in.B2 = ValoriBlocco(BloccoStato);
    in.B3 = ValoriBlocco(BloccoConfigurazione);
    in.B11 = ValoriBlocco(BloccoEmulazioneLambda);
    in.Filtrati = ModBlck::Blocco1Filtrato.Val;

    // An unknown probe type counts as the first record: the gauges are then hidden.
    in.IndiceSonda = 0;
    if (auto tipo = Elemento(in.B3, el::TipoSonda)) {
        // Checked before the cast to 16 bits, which would otherwise turn a number out of range
        // into another type: 65537 would become 1. Such a type gets -1, not 0, so the gauges stay
        // visible but their cursors are not moved.
        if (*tipo >= std::numeric_limits<int16_t>::min() && *tipo <= std::numeric_limits<int16_t>::max())
            in.IndiceSonda = ModBlck::CercaSondaLambda(static_cast<int16_t>(*tipo));
        else
            in.IndiceSonda = -1;
    }
    // The probe's range is taken only from an existing record; with any other index SondaMinimo
    // and SondaMassimo keep their initial values.
    if (in.IndiceSonda >= 0 && in.IndiceSonda < static_cast<int32_t>(ModBlck::SondeLambda.size())) {
        const SondaLambda& s = ModBlck::SondeLambda[static_cast<size_t>(in.IndiceSonda)];
        in.SondaMinimo = s.Minimo;
        in.SondaMassimo = s.Massimo;
    }
    return in;
}

// ---------------------------------------------------------------- lambda cursors

std::optional<int32_t> ScostamentoCursore(double corsa, int32_t valore, int32_t minimo, int32_t massimo) {
    // Equal ends describe no scale and would divide by zero. Reversed ends do work, as both
    // differences change sign: with travel 1000, ends 900 and 100 and value 300, the offset is
    // 750.
    if (massimo == minimo) return std::nullopt;
    // Differences in double precision: no 32-bit overflow whatever the ends.
    const double x = corsa / (double(massimo) - double(minimo)) * (double(valore) - double(minimo));
    if (!std::isfinite(x)) return std::nullopt;
    int32_t pos = Intero(x);
    // A value outside the scale stops at its end. With travel 1000 and ends 100 and 900, value 300
    // gives 250, while value 1000 gives 1125 and is held at 1000.
    if (pos > corsa) pos = Intero(corsa);
    else if (pos < 0) pos = 0;
    return pos;
}

std::optional<double> LeftCursoreGenerale(double leftScala, double larghezzaScala, double larghezzaCursore,
                                          int32_t valore, int32_t minimo, int32_t massimo) {
    // The cursor's centre stays one cursor width away from both ends of the scale. On a scale 1000
    // wide with a cursor of 100 the travel is 800, and the left edge runs from 50 to 850.
    const double corsa = larghezzaScala - 2 * larghezzaCursore;
    const auto x = ScostamentoCursore(corsa, valore, minimo, massimo);
    if (!x) return std::nullopt;
    return leftScala + larghezzaCursore + *x - larghezzaCursore / 2;
}

std::optional<double> LeftCursoreBarra(double leftScala, double larghezzaScala, double larghezzaCursore,
                                       int32_t valore, int32_t minimo, int32_t massimo) {
    // Here the cursor's edges may touch the ends of the scale: with widths 1000 and 100 the left
    // edge runs from 0 to 900.
    const auto x = ScostamentoCursore(larghezzaScala - larghezzaCursore, valore, minimo, massimo);
    if (!x) return std::nullopt;
    return leftScala + *x;
}

// ---------------------------------------------------------------- general page layout

Indicatore PiazzaIndicatore(const Rett& cella, int bordoPixel) {
    Indicatore g;
    // The strip takes the top quarter and the cell keeps the rest. A cell 400 high at top 0
    // becomes a strip of 100 and a cell of 300 starting at 100; the caller must store that smaller
    // cell back.
    g.Bordo.Height = cella.Height / 4;
    g.Bordo.Top = cella.Top;
    g.Bordo.Left = cella.Left;
    g.Bordo.Width = cella.Width;
    g.Cella = cella;
    g.Cella.Height = cella.Height - g.Bordo.Height;
    g.Cella.Top = cella.Top + g.Bordo.Height;
    // The border width in pixels is taken as twips here, so the scale sits almost on the strip.
    const double b = bordoPixel;
    g.Scala.Top = g.Bordo.Top + b / 2;
    g.Scala.Left = g.Bordo.Left + b / 2;
    g.Scala.Width = g.Bordo.Width - b;
    g.Scala.Height = g.Bordo.Height - b;
    // The cursor is a square half as high as the scale, centred in it both ways until a value
    // moves it.
    g.Cursore.Height = g.Scala.Height / 2;
    g.Cursore.Width = g.Cursore.Height;
    g.Cursore.Top = g.Scala.Top + g.Scala.Height / 4;
    g.Cursore.Left = g.Scala.Left + g.Scala.Width / 2 - g.Cursore.Width / 2;
    return g;
}

namespace {

bool DimensioniPositive(const LayoutGenerale& l) {
    auto ok = [](const Rett& r) { return r.Width > 0 && r.Height > 0; };
    // LblCom stands for the four icon captions, which share one width and height. A single size of
    // zero or less, as in a very small window, rejects the whole layout.
    for (const Rett* r : {&l.FrmVisual, &l.FrmInjBar, &l.FrmStatus, &l.LblCom, &l.BenShape, &l.BenLabel,
                          &l.GasShape, &l.GasLabel, &l.CmbInjectors})
        if (!ok(*r)) return false;
    for (const Rett& r : l.Celle) if (!ok(r)) return false;
    for (const Rett& r : l.Didascalie) if (!ok(r)) return false;
    for (const Rett& r : l.Valori) if (!ok(r)) return false;
    for (const Indicatore& g : l.Lambda)
        if (!ok(g.Scala) || !ok(g.Cursore)) return false;
    for (const Rett& r : l.PctInjLoad) if (!ok(r)) return false;
    return l.Y3 > 0;
}

}  // namespace

std::optional<LayoutGenerale> CalcolaLayoutGenerale(double W, double H, const MisureGenerale& m) {
    LayoutGenerale l;
    l.Contorno = {0, -15, W, H};

    // Frames: indicators top left, bars bottom left, status on the right.
    l.FrmVisual = {120, 120, (W - 360) / 2, (H - 360) / 3};
    // The bars start where the indicator frame ends and finish level with the status frame. With W
    // 12360 and H 9360, the indicators span 120 to 3120, the bars 3120 to 9120, and the status
    // frame starts at left 6240.
    l.FrmInjBar = {120, l.FrmVisual.Height + 120, (W - 360) / 2, (H - 360) / 3 * 2};
    l.FrmStatus = {l.FrmInjBar.Width + l.FrmInjBar.Left + 120, 120, (W - 360) / 2, H - 360};
    const double VW = l.FrmVisual.Width, VH = l.FrmVisual.Height;
    const double SW = l.FrmStatus.Width, SH = l.FrmStatus.Height;

    // Cell grid: two columns, four rows; the left cell of the first row holds the switch.
    const double w = SW / 3, h = SH / 6;
    // The space the cells leave is shared by three gaps across and five down. A status frame of
    // 9000 by 9000 gives cells of 3000 by 1500, gaps of 1000 and 600, columns at 1000 and 5000,
    // and rows at 600, 2700, 4800 and 6900.
    const double gx = Intero((SW - 2 * w) / 3), gy = Intero((SH - 4 * h) / 5);
    const double colSinistra = gx, colDestra = w + 2 * gx;
    const double riga[4] = {gy, h + 2 * gy, 2 * h + 3 * gy, 3 * h + 4 * gy};
    auto cella = [&](double left, double top) { return Rett{left, top, w, h}; };
    l.Celle[CellaRpm] = cella(colDestra, riga[0]);
    l.Celle[CellaTemp1] = cella(colSinistra, riga[1]);
    l.Celle[CellaTemp2] = cella(colDestra, riga[1]);
    l.Celle[CellaMap1] = cella(colSinistra, riga[2]);
    l.Celle[CellaMap2] = cella(colDestra, riga[2]);
    l.Celle[CellaLambda1] = cella(colSinistra, riga[3]);
    l.Celle[CellaLambda2] = cella(colDestra, riga[3]);

    // Captions above their cells; the right column takes the top of its left twin.
    const double hd = m.AltezzaDidascalia;
    for (int c = 0; c < NumCelle; ++c) l.Didascalie[c].Height = hd;
    l.Didascalie[CellaRpm].Top = l.Celle[CellaRpm].Top - hd - gy / 6;
    // The lambda captions must take their tops here, before PiazzaIndicatore lowers the cells'
    // tops; taken later, they would land on the gauges.
    for (int c : {CellaTemp1, CellaMap1, CellaLambda1}) l.Didascalie[c].Top = l.Celle[c].Top - hd - gy / 6;
    l.Didascalie[CellaTemp2].Top = l.Didascalie[CellaTemp1].Top;
    l.Didascalie[CellaMap2].Top = l.Didascalie[CellaMap1].Top;
    l.Didascalie[CellaLambda2].Top = l.Didascalie[CellaLambda1].Top;

    // Lambda gauges take the top quarter of their cells.
    for (int k = 0; k < 2; ++k) {
        const int c = k == 0 ? CellaLambda1 : CellaLambda2;
        l.Lambda[k] = PiazzaIndicatore(l.Celle[c], m.BordoCellaLambda);
        l.Celle[c] = l.Lambda[k].Cella;
    }

    // Captions are 2m wider than their cells and centred over them.
    const double mm = Intero((SW - 2 * w) / 3 / 2 - 15);
    // The margin mm is half a column gap less 15, so neighbouring captions stay 30 apart: a gap of
    // 1000 gives 485 on each side.
    for (int c = 0; c < NumCelle; ++c) {
        l.Didascalie[c].Left = l.Celle[c].Left - mm;
        l.Didascalie[c].Width = l.Celle[c].Width + 2 * mm;
    }

    // Values centred in their cells (for the gauges, in the part below the scale).
    const double hv = h / 2;
    // The height hv comes from the full row height, so the shortened lambda cells get values as
    // tall as the others: with h 1500, 750 inside a cell of 1125.
    for (int c = 0; c < NumCelle; ++c) {
        const Rett& ce = l.Celle[c];
        l.Valori[c] = {ce.Left, ce.Top + ce.Height / 2 - hv / 2, ce.Width, hv};
    }

    // The changeover switch centred in the free cell, its LEDs at fixed offsets on the picture.
    const Rett& rpm = l.Celle[CellaRpm];
    const Rett& t1 = l.Celle[CellaTemp1];
    l.ShpLevelS.Width = m.LarghezzaCornice;
    l.ShpLevelS.Height = m.AltezzaCornice;
    // The free cell has no rectangle of its own: its row comes from the rpm cell and its column
    // from the first temperature cell.
    l.ShpLevelS.Top = rpm.Top + (rpm.Height - l.ShpLevelS.Height) / 2;
    l.ShpLevelS.Left = t1.Left + (t1.Width - l.ShpLevelS.Width) / 2;
    l.ImgLogoS = {l.ShpLevelS.Left + 60, l.ShpLevelS.Top + 60, m.LarghezzaCornice - 105, m.AltezzaCornice - 105};
    for (int i = 0; i < 7; ++i)
        l.Led[i] = {l.ImgLogoS.Left + OffsetLed[i][0], l.ImgLogoS.Top + OffsetLed[i][1], LatoLed, LatoLed};
    l.LabelDidaSwitch = {l.Didascalie[CellaTemp1].Left, l.Didascalie[CellaRpm].Top, l.Didascalie[CellaTemp1].Width,
                         hd};

    // Indicators: link and key on the left, valve and fuel on the right.
    const double icona = m.LatoIcona;
    const double J = VH - 2 * icona - VH / 4 - m.AltezzaLabMs;
    // A sixth of the height left after two icons, the time cells and their caption. One share goes
    // above the icons, two below them, and a third of one between caption and cell.
    const double g = Intero(double(Intero(J)) / 6);
    l.ImgCom = {120, 120 + g, icona, icona};
    l.ImgKey = {120, l.ImgCom.Top + icona, icona, icona};
    // SW serves as this frame's width because both frames are (W - 360) / 2 wide; if one width
    // changes, the right-hand icons need VW.
    l.ImgEv1 = {SW - icona - 120, l.ImgCom.Top, icona, icona};
    l.ImgAlim = {l.ImgEv1.Left, l.ImgKey.Top, icona, icona};
    // The 600 is five spaces of 120: the two outer margins, one between each icon and its caption,
    // and one between the two captions.
    const double wl = (VW - 2 * icona - 600) / 2;
    const double hl = m.AltezzaDidascaliaIcona;
    l.LblCom = {l.ImgCom.Left + icona + 120, l.ImgCom.Top, wl, hl};
    l.LblKey = {l.ImgKey.Left + icona + 120, l.ImgKey.Top, wl, hl};
    l.LblEv1 = {l.ImgEv1.Left - wl - 120, l.ImgEv1.Top, wl, hl};
    l.LblAlim = {l.ImgAlim.Left - wl - 120, l.ImgAlim.Top, wl, hl};

    // Petrol and gas time cells with their captions and values, the injector list between them.
    const double sottoKey = l.ImgKey.Top + icona + 2 * g;
    l.BenShape = {l.ImgKey.Left, sottoKey + m.AltezzaLabMs, VW / 3, VH / 4};
    l.GasShape = {0, sottoKey + m.AltezzaLabMs, VW / 3, VH / 4};
    // Works out to a right margin of 120, the mirror of the petrol cell's left margin.
    l.GasShape.Left = VW - 240 + l.ImgKey.Left - l.GasShape.Width;
    l.LabBenMs = {l.BenShape.Left, l.BenShape.Top - g / 3 - m.AltezzaLabMs, l.BenShape.Width, m.AltezzaLabMs};
    l.LabGasMs = {l.GasShape.Left, l.GasShape.Top - g / 3 - m.AltezzaLabMs, l.GasShape.Width, m.AltezzaLabMs};
    // Insets the value by 120 at the sides and 60 above and below; a cell too small for that gives
    // a size of zero or less, which DimensioniPositive rejects.
    auto valoreIn = [](const Rett& s) {
        const double hh = s.Height - 120;
        return Rett{s.Left + 120, s.Top + s.Height / 2 - hh / 2, s.Width - 240, hh};
    };
    l.BenLabel = valoreIn(l.BenShape);
    l.GasLabel = valoreIn(l.GasShape);
    // The two time cells leave VW / 3 - 240 between them, so a list of VW / 4 clears them once VW
    // reaches 2880.
    l.CmbInjectors.Width = VW / 4;
    l.CmbInjectors.Height = m.AltezzaCombo;
    l.CmbInjectors.Top = l.BenShape.Top + l.BenShape.Height / 2 - m.AltezzaCombo / 2;
    l.CmbInjectors.Left = VW / 2 - l.CmbInjectors.Width / 2;

    // Bar rows: eight equal rows under the first one's designed top.
    const double p = Intero((l.FrmInjBar.Height - m.TopBarra0 - 120) / 8);
    // Each bar is 90 shorter than the row pitch, which leaves the gap to the next. With a frame
    // height of 6000 and a first top of 360, the pitch is 690, the bars are 600 high and the last
    // ends at 5790.
    for (int i = 0; i < 8; ++i) {
        Rett& r = l.PctInjLoad[i];
        r.Left = m.LeftBarra;
        r.Width = l.FrmInjBar.Width - m.LeftBarra - 90;
        r.Height = p - 90;
        r.Top = m.TopBarra0 + p * i;
        l.LblInjNum[i] = {m.LeftNumIniettore, r.Top + r.Height / 2 - m.AltezzaNumIniettore / 2,
                          m.LarghezzaNumIniettore, m.AltezzaNumIniettore};
    }
    l.X0 = 30;
    l.Y1 = 15;
    // Y2 splits the box between the petrol and gas bars. A box 600 high gives Y3 510 and Y2 255,
    // and the lowest edge drawn by RettangoliBarra, Y3 + 60, still fits at 570.
    l.Y3 = Intero(l.PctInjLoad[0].Height - 90);
    l.Y2 = Intero(l.Y3 / 2.0);

    if (!DimensioniPositive(l)) return std::nullopt;
    return l;
}

// ---------------------------------------------------------------- injector list

QStringList VociIniettori(std::optional<int32_t> numCilindri) {
    QStringList voci;
    if (!numCilindri) return voci;
    // Held to the eight injectors that the bars and CalcolaTempi can handle. The labels count from
    // 1, so each is one above its list index.
    const int n = std::clamp<int32_t>(*numCilindri, 0, 8);
    for (int i = 1; i <= n; ++i) voci << QStringLiteral("INJ# %1").arg(i);
    return voci;
}

int IndiceDopoRiempimento(int ricordato, int numeroVoci) {
    // A remembered choice survives only while the list still holds it: index 4 with three entries
    // falls back to 0. An empty list gives -1, which CalcolaTempi treats as no injector.
    if (ricordato >= 0 && ricordato < numeroVoci) return ricordato;
    return numeroVoci > 0 ? 0 : -1;
}

// ---------------------------------------------------------------- injection-time bars

int32_t LunghezzaBarra(double larghezza, int32_t tempo_usec) {
    // The length is not held to the width: a time of half the full scale fills half the box, and
    // one above full scale gives a bar longer than the box.
    return Intero(larghezza / FondoScalaTempo_usec * tempo_usec);
}

std::array<RettangoloBarra, 6> RettangoliBarra(const GeometriaBarre& g, int32_t larghezza, int32_t val,
                                               uint32_t clrFore, uint32_t clrBack, uint32_t clrBackB,
                                               int32_t valB, uint32_t clrForeB, uint32_t clrClear) {
    // Corners are worked out in 64 bits and held in range, so no length can overflow a coordinate.
    auto c = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    const int64_t X0 = g.X0, Y1 = g.Y1, Y2 = g.Y2, Y3 = g.Y3, v = val, vb = valB, wb = larghezza;
    // Three rectangles for the upper bar, then three for the lower: the inner bar, its edge, and
    // the rest of the row in the clear colour, which covers what a longer earlier bar left. With
    // X0 30, val 1000 and width 3000, they run from 15 to 985, 0 to 1000 and 1015 to 3000.
    return {{
        {c(X0 - 15), c(Y1), c(v - 15), c(Y2 - 15), true, clrFore},
        {c(X0 - 30), c(Y1 - 15), c(v), c(Y2), false, clrBack},
        {c(v + 15), c(Y2), c(wb), c(Y1 - 15), true, clrClear},
        {c(X0 - 15), c(Y2 + 45), c(vb - 15), c(Y3 + 45), true, clrForeB},
        {c(X0 - 30), c(Y2 + 30), c(vb), c(Y3 + 60), false, clrBackB},
        {c(vb + 15), c(Y2 + 30), c(wb), c(Y3 + 60), true, clrClear},
    }};
}

uint32_t ColoreTempoGas(const IngressiLive& in) {
    if (!in.Valori) return 0;
    const auto carb = Elemento(in.B2, el::CarburanteAttivo);
    const auto benz = Elemento(in.B1, el::TempoInjBenzina0);
    const auto corr = Elemento(in.B1, el::TempoInjCorrezione0);
    const auto minimo = Elemento(in.B3, el::TempoInjMinimo);
    // The warning colour needs the unit running on gas and all three times; if anything is missing
    // the colour stays 0.
    if (!carb || *carb != CarburanteGasInMarcia || !benz || !corr || !minimo) return 0;
    // Added in 64 bits because two 32-bit times can overflow. Only a sum below the minimum counts:
    // 2500 with a correction of -300 gives 255 against a minimum of 2300, but 0 against 2200.
    return int64_t(*benz) + int64_t(*corr) < int64_t(*minimo) ? 255u : 0u;
}

VistaTempi CalcolaTempi(const IngressiLive& in, int iniettore, const QString& testoNonDisponibile) {
    VistaTempi t;
    t.NumeroBarre = std::clamp<int32_t>(Elemento(in.B3, el::NumCilindri).value_or(0), 0, 8);
    if (!in.Valori) {
        // Nothing without a unit that answers now: empty bars, no times.
        t.Benzina = t.Gas = NonDisponibile;
        // An explicit 0 draws an empty bar, whereas further down an element missing from the block
        // leaves its bar without a value.
        for (int i = 0; i < t.NumeroBarre; ++i) t.Benzine[i] = t.Gasi[i] = 0;
        return t;
    }
    // This bit replaces only the two texts; the colour and the bars are still worked out below.
    if (Bit(Elemento(in.B1, el::StatoEcu), BitTempiNonDisponibili)) {
        t.NonDisponibili = true;
        t.Benzina = t.Gas = testoNonDisponibile;
    } else if (iniettore >= 0 && iniettore < 8) {
        // Injectors are stored downwards from injector 0, so injector 3 is three elements before
        // it. The index is checked first because a wrong one would read another quantity.
        t.Benzina = Decimali(Elemento(in.B1, el::TempoInjBenzina0 - iniettore));
        t.Gas = Decimali(Elemento(in.B1, el::TempoInjGas0 - iniettore));
    } else {
        t.Benzina = t.Gas = NonDisponibile;
    }
    t.ColoreGas = ColoreTempoGas(in);
    for (int i = 0; i < t.NumeroBarre; ++i) {
        t.Benzine[i] = Elemento(in.B1, el::TempoInjBenzina0 - i);
        t.Gasi[i] = Elemento(in.B1, el::TempoInjGas0 - i);
    }
    return t;
}

// ---------------------------------------------------------------- unit-state display

namespace {

// One lambda probe as both displays show it; `scalaSenzaSonda` keeps the scale of an unconfigured probe.
VistaLambda CalcolaLambda(const IngressiLive& in, int elConfig, int elTensione, int elUscita, bool scalaSenzaSonda) {
    VistaLambda v;
    const auto config = Elemento(in.B11, elConfig);
    // A missing setting counts as no probe. The general page then still shows the scale, the
    // status bar hides it, and neither shows a voltage.
    if (!config || *config < 1) {
        v.ScalaVisibile = scalaSenzaSonda;
        v.Cursore = AzioneCursore::Nascondi;
        return v;
    }
    v.ScalaVisibile = true;
    if (!in.Valori) {
        v.Cursore = AzioneCursore::Nascondi;
        return v;
    }
    const auto tensione = Elemento(in.Filtrati, elTensione);
    v.Testo = Decimali(tensione);
    // Without a known probe record there is no range to place the cursor in, so it stays where it
    // is while the voltage is still written.
    if (in.IndiceSonda == -1) {
        v.Cursore = AzioneCursore::Lascia;
    } else if (tensione) {
        v.Cursore = AzioneCursore::Muovi;
        v.Valore = *tensione;
    } else {
        v.Cursore = AzioneCursore::Nascondi;
    }
    if (Bit(Elemento(in.B2, el::OpzioniFunzionamento), BitAbilEmulazioneSonda))
        v.TestoUscita = Decimali(Elemento(in.Filtrati, elUscita));
    return v;
}

}  // namespace

VistaStatoEcu CalcolaStatoEcu(const IngressiLive& in) {
    VistaStatoEcu v;
    // The link lamp needs both an open link and a good reply, and does not depend on live values,
    // so it can be lit while the other fields keep their initial state.
    const bool collegata = in.InLinea && in.RispostaStato == 1;
    v.Com = collegata ? Lampada::Ciano : Lampada::Grigia;
    v.LblCom = collegata ? Dicitura::ECUPlugON : Dicitura::ECUPlugOFF;

    if (in.Valori) {
        const auto stato = Elemento(in.B1, el::StatoEcu);
        const auto carb = Elemento(in.B2, el::CarburanteAttivo);
        if (stato) {
            const bool ev = (*stato & BitElettrovalvola) != 0, key = (*stato & BitChiave) != 0;
            v.Ev = ev ? Lampada::Gialla : Lampada::Grigia;
            v.LblEv = ev ? Dicitura::EVGAsON : Dicitura::EVGAsOFF;
            v.Key = key ? Lampada::Rossa : Lampada::Grigia;
            v.LblKey = key ? Dicitura::KeyON : Dicitura::KeyOFF;
        }
        // Must follow the block above, because on petrol it copies v.Key; without a state word
        // that is still the lamp's initial value.
        if (carb) {
            // On petrol the fuel lamp repeats the key lamp: red with the key on, grey with it off.
            v.Alim = *carb != 0 ? Lampada::Verde : v.Key;
            v.LblAlim = *carb != 0 ? Dicitura::Gas : Dicitura::Petrol;
        }
        v.Rpm = Numero(Elemento(in.B1, el::Giri));
        // Gas pressure appears only with the key on and a fuel value other than zero; otherwise
        // the field keeps its initial text.
        if (Bit(stato, BitChiave) && carb && *carb != 0) v.Map1 = Decimali(Elemento(in.Filtrati, el::PressioneGas));
        v.Map2 = Decimali(Elemento(in.Filtrati, el::PressioneCollettore));
        v.Temp1 = Numero(Elemento(in.B1, el::TemperaturaRiduttore));
        v.Temp2 = Numero(Elemento(in.B1, el::TemperaturaGas));
    }

    // The first probe record means "no probe": the gauges are hidden whole.
    v.GaugeVisibili = in.IndiceSonda != 0;
    // An index of -1 passes as well: an unrecognised probe still gets its gauges and voltages,
    // only without cursor movement.
    if (v.GaugeVisibili) {
        v.Lambda1 = CalcolaLambda(in, el::ConfigSonda1, el::TensioneLambda1, el::TensioneLambdaOut1, true);
        v.Lambda2 = CalcolaLambda(in, el::ConfigSonda2, el::TensioneLambda2, el::TensioneLambdaOut2, true);
    }
    return v;
}

// ---------------------------------------------------------------- status bar

void PiazzaScalaBarra(Rett& box, Rett& scala, Rett& cursore) {
    // Both are saved first because the box is rewritten below. Each call moves the box again, so
    // it must run once for each freshly placed box.
    const double H = box.Height, Y = box.Top;
    scala.Top = Y - H / 4;
    scala.Width = box.Width;
    scala.Height = H / 2;
    scala.Left = box.Left;
    // A box 400 high at top 600 gets a scale from 500 to 700 and itself becomes 700 to 1020, the
    // extra 120 making up part of the height lost to the scale.
    box.Height = H - scala.Height + 120;
    box.Top = scala.Top + scala.Height;
    cursore.Height = scala.Height;
    cursore.Width = scala.Height / 2;
    cursore.Top = scala.Top;
    cursore.Left = scala.Left + scala.Width / 2 - cursore.Width / 2;
}

LayoutBarra CalcolaLayoutBarra(double FW, double FH) {
    LayoutBarra l;
    l.Cornice = {0, 0, FW, FH};
    const double W = Intero(FW / 10);
    // Nine boxes of a tenth leave a tenth for ten gaps. With FW 12000 the boxes are 1200 wide and
    // 120 apart, and the last ends at 11880.
    const double G = Intero((FW - FW / 10 * 9) / 10);
    const double H = Intero(FH / 3);
    const double U = Intero((FH - 2 * (FH / 3)) / 3);
    const double top = H + 2 * U;

    double left = G;
    for (int b : {BoxRpm, BoxPre, BoxVac, BoxIpt, BoxIGa, BoxLam, BoxLam1, BoxTVa, BoxTGa}) {
        l.Box[b] = {left, top, W, H};
        left += W + G;
    }
    // The two output boxes lie exactly over the two temperature boxes, so only one of each pair
    // can be visible at a time.
    l.Box[BoxLamOut] = {l.Box[BoxTVa].Left, top, W, H};
    l.Box[BoxLamOut1] = {l.Box[BoxTGa].Left, top, W, H};
    // Done before PiazzaScalaBarra, which moves and resizes the lambda boxes; their labels would
    // otherwise lose height and no longer match the rest of the row.
    for (int b = 0; b < NumBoxBarra; ++b) l.Label[b] = {l.Box[b].Left, U + 75, l.Box[b].Width, l.Box[b].Height};

    PiazzaScalaBarra(l.Box[BoxLam], l.Scala1, l.Cursore1);
    PiazzaScalaBarra(l.Box[BoxLam1], l.Scala2, l.Cursore2);
    return l;
}

VistaBarra CalcolaBarra(const IngressiLive& in, const QString& testoNonDisponibile) {
    VistaBarra v;
    v.Tempi = CalcolaTempi(in, 0, testoNonDisponibile);
    if (in.Valori) {
        const auto stato = Elemento(in.B1, el::StatoEcu);
        const auto carb = Elemento(in.B2, el::CarburanteAttivo);
        const bool key = Bit(stato, BitChiave);
        v.Rpm = Numero(Elemento(in.B1, el::Giri));
        if (key && carb && *carb != 0) v.Pre = Decimali(Elemento(in.Filtrati, el::PressioneGas));
        v.Vac = Decimali(Elemento(in.Filtrati, el::PressioneCollettore));
        v.TVa = Numero(Elemento(in.B1, el::TemperaturaRiduttore));
        v.TGa = Numero(Elemento(in.B1, el::TemperaturaGas));
        // When the unit flags its times as unavailable, the text set by CalcolaTempi must stay.
        if (!v.Tempi.NonDisponibili) {
            // The status bar shows injector 0's times in milliseconds whatever the general page's choice.
            v.Tempi.Benzina = Decimali(Elemento(in.B1, el::TempoInjBenzina0));
            v.Tempi.Gas = Decimali(Elemento(in.B1, el::TempoInjGas0));
        }
        // At most one highlight is on; with the key off or the fuel unknown, both are off.
        v.EvidenziaIGa = key && carb && *carb != 0;
        v.EvidenziaIpt = key && carb && *carb == 0;
    }
    v.GruppoLambda = in.IndiceSonda != 0;
    if (v.GruppoLambda) {
        v.Lambda1 = CalcolaLambda(in, el::ConfigSonda1, el::TensioneLambda1, el::TensioneLambdaOut1, false);
        v.Lambda2 = CalcolaLambda(in, el::ConfigSonda2, el::TensioneLambda2, el::TensioneLambdaOut2, false);
    }
    return v;
}

// ---------------------------------------------------------------- changeover-switch LEDs

namespace {

struct CoppiaLed {
    // Together the two bits give four states: off, fast blink, slow blink and steady.
    int32_t Basso, Alto;
    bool SoloConChiave;
};
// The row number is the LED number, also used for its colour and its place on the picture, so rows
// cannot be reordered on their own.
constexpr std::array<CoppiaLed, 7> CoppieLed{{{0x0100, 0x0200, false},
                                              {0x0040, 0x0080, false},
                                              {0x0010, 0x0020, false},
                                              {0x0004, 0x0008, false},
                                              {0x0001, 0x0002, false},
                                              {0x1000, 0x2000, true},
                                              {0x0400, 0x0800, true}}};

}  // namespace

uint32_t ColoreAcceso(int led, FinestraLed finestra) {
    if (led <= 3) return 65280;
    if (led == 6 && finestra == FinestraLed::Generale) return 43775;
    return 255;
}

std::array<uint32_t, 7> ColoriLed(std::optional<int32_t> ledCommutatore, std::optional<int32_t> statoEcu,
                                  uint8_t fase, FinestraLed finestra) {
    std::array<uint32_t, 7> colori{};
    for (int i = 0; i < 7; ++i) {
        const CoppiaLed& c = CoppieLed[static_cast<size_t>(i)];
        // Without a switch word every LED stays at 0. A missing state word counts as key off and
        // darkens the LEDs that need the key.
        if (!ledCommutatore || (c.SoloConChiave && !Bit(statoEcu, BitChiave))) continue;  // black
        // For LED 1, 0x0040 lights it in phases 1 and 3, 0x0080 in phases 2 and 3, and 0x00C0 in
        // all four.
        const bool basso = (*ledCommutatore & c.Basso) != 0, alto = (*ledCommutatore & c.Alto) != 0;
        bool acceso = false;
        if (basso && alto) acceso = true;              // steady
        else if (alto) acceso = (fase & 2) != 0;       // slow blink
        else if (basso) acceso = (fase & 1) != 0;      // fast blink
        colori[static_cast<size_t>(i)] = acceso ? ColoreAcceso(i, finestra) : 0;
    }
    return colori;
}

void Lampeggio::Avanza(const std::function<double()>& orologio) {
    if (orologio() > ProssimoCambioFase_usec) {
        // The next change is timed from now, not from the missed deadline, so a late call advances
        // one phase instead of rushing to catch up.
        ProssimoCambioFase_usec = orologio() + PeriodoLampeggio_usec;
        // Phases run from 0 to 3, so a fast blink repeats every two periods and a slow one every
        // four.
        if (++FaseLampeggio > 3) FaseLampeggio = 0;
    }
}

}  // namespace dashboard
