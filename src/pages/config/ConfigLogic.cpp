// What the configuration page does, worked out apart from the widgets.
#include "pages/config/ConfigLogic.h"
#include "pages/ListLogic.h"
#include "startup/ModMain.h"
#include <QLocale>
#include <cmath>
#include <limits>

namespace config {

namespace {

// Converts between what the control unit's blocks hold and what the configuration page shows, in
// both directions and without touching a widget. CalcolaSelezioni reads blocks 3, 5 and 6 and
// finds the list item for a stored value by asking what each item would write, so it depends on
// the same arithmetic as the Edit functions. Those turn a choice into a list of element changes,
// and give nothing when the text is not a usable number. Blocks come in as const references and
// changed ones go out as copies, so the caller's data stays as it was until it takes the result.
// RiempiListe supplies the item texts the other functions parse, and CalcolaLayout works out the
// control rectangles on its own.
QString Separatore() { return ModMain::SeparatoreDecimale.isEmpty() ? QStringLiteral(".") : ModMain::SeparatoreDecimale; }

// Edits of the option word pass the mask of the bit they concern; edits that give an element its
// whole value leave the mask at 0.
Modifica M(int32_t valore, int indice, int32_t maschera = 0) { return Modifica{valore, indice, maschera}; }

// el. n of block 3, 0 when the block lacks it.
int32_t Val(const std::vector<int32_t>& b, int i) { return Elemento(b, i).value_or(0); }

// Rounds down, so -0.5 gives -1, and saturates at the int32 limits because casting a double
// outside them is undefined.
int32_t Pavimento(double v) {
    // Only NaN fails both comparisons, so this is the NaN test; it must come before the cast.
    if (!(v >= 0) && !(v < 0)) return 0;
    const double f = std::floor(v);
    if (f > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (f < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

}  // namespace

// ---------------------------------------------------------------- numbers and texts

int32_t Intero(double v) {
    // NaN would pass both limit checks below and reach the cast, so it is answered first.
    if (std::isnan(v)) return 0;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// Reads a number written with the program's decimal separator. Empty text, trailing letters and
// non-finite values all give nothing, which callers treat as "change nothing".
std::optional<double> Numero(const QString& text) {
    QString t = text.trimmed();
    const QString sep = Separatore();
    if (sep != QStringLiteral(".")) {
        // With a comma as separator "1,5" is read as 1.5, but "1.5" is refused: once the comma is
        // replaced the two could no longer be told apart.
        if (t.contains(QLatin1Char('.'))) return std::nullopt;
        t.replace(sep, QStringLiteral("."));
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int32_t> NumeroIntero(const QString& text) { return NumeroPer(text, 1.0); }

// Scales before rounding, so "1.5" with factor 1000 gives 1500 and not 2000.
std::optional<int32_t> NumeroPer(const QString& text, double factor) {
    const auto v = Numero(text);
    if (!v) return std::nullopt;
    const double x = *v * factor;
    // Intero would saturate silently; a value that does not fit is refused here instead, so an
    // oversized entry never turns into the largest integer. An infinite product is caught as well.
    if (x > 2147483647.5 || x < -2147483648.5) return std::nullopt;
    return Intero(x);
}

// The inverse of Numero: the fewest digits that read back as the same double, with the program's
// separator.
QString TestoNumero(double v) {
    if (v == 0) v = 0;   // no "-0"
    QString t = QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest);
    // The 'g' format switches to an exponent for very large or very small values, such as 1e+06;
    // those are written again in plain digits.
    if (t.contains(QLatin1Char('e'))) t = QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
    return t.replace(QLatin1Char('.'), Separatore());
}

// 1024 counts stand for 5 V. With two decimals, 100 counts are 0.48828 V and become 0.49; trailing
// zeros are not kept, so 512 counts read 2.5.
QString TestoVolt(int32_t count, int decimals) {
    const double scala = std::pow(10.0, decimals);
    const double v = static_cast<double>(count) * 5.0 / 1024.0;
    return TestoNumero(std::nearbyint(v * scala) / scala);
}

QString TestoFiltro(int32_t filtro) {
    const double us = static_cast<double>(filtro) * 96.0;
    return TestoNumero(std::nearbyint(us / 100.0) / 10.0) + QStringLiteral(" (ms)");
}

// Keeps "the block lacks this element" apart from "the element is 0"; CalcolaSelezioni relies on
// that to leave a selection unset.
std::optional<int32_t> Elemento(const std::vector<int32_t>& val, int i) {
    if (i < 0 || i >= static_cast<int>(val.size())) return std::nullopt;
    return val[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------- refresh

int32_t StimaGiri(const std::vector<int32_t>& b3) {
    // The stored threshold is a period, so rpm is the constant divided by it. Zero, negative
    // values and 65535 or more stand for no usable period and give 0, which also keeps the
    // division below from a zero divisor.
    const auto soglia = Elemento(b3, el::SogliaGiriCommutazione);
    if (!soglia || *soglia >= 65535 || *soglia < 1) return 0;
    const float k = ModBlck::CalcolaCostanteGiri(Val(b3, el::NumCilindri), Val(b3, el::NumBobine));
    int32_t stima = Pavimento(static_cast<double>(k) / *soglia);
    // Takes off the same 2 that DivisoreGiri takes from a chosen item, so both sources yield the
    // same kind of divisor. With a constant of 60000 and a threshold of 40 the quotient is 1500
    // and the result 1498. The test keeps small values from reaching zero or below.
    if (stima > 2) stima -= 2;
    return stima;
}

namespace {

// The divisor of a changeover threshold: the chosen rpm item less 2 (as the rpm handler takes it), or,
// with no item chosen, the rpm the stored threshold stands for. Empty when the item is not a number.
std::optional<int32_t> DivisoreGiri(const std::optional<QString>& giri, const std::vector<int32_t>& b3) {
    if (!giri) return StimaGiri(b3);
    const auto r = NumeroIntero(*giri);
    if (!r) return std::nullopt;
    // 1500 gives 1498, while 2 and less pass unchanged; a 0 that gets through is answered by
    // Soglia with -1 instead of a division.
    return *r > 2 ? *r - 2 : *r;
}

}  // namespace

int VoceGiri(const QStringList& voci, const std::vector<int32_t>& b3) {
    // The threshold is a period count worked out from the rpm, the coils and the cylinders.
    return lists::ItemHeld(voci.size(), Val(b3, el::SogliaGiriCommutazione), [&](int k) -> std::optional<int32_t> {
        // Takes the first change of the list, so EditGiri must keep the changeover threshold in
        // front of the injector one.
        if (const auto l = EditGiri(voci[k], b3)) return l->front().Valore;
        return std::nullopt;
    }, {BloccoConfigurazione, el::SogliaGiriCommutazione});
}

// Each selection is worked out on raw block values, not on displayed text. An element the block
// lacks leaves its selection unset, whereas -1 says that the value is there but no item stands for
// it.
Selezioni CalcolaSelezioni(const ListeConfig& liste, int tipiSensore, const std::vector<int32_t>& b3,
                           const std::vector<int32_t>& b5, const std::vector<int32_t>& b6,
                           const QString& primoRitardo) {
    Selezioni s;
    const auto e = [&](int i) { return Elemento(b3, i); };
    // The item of `voci` whose choice writes what element i of block 3 holds: `scrive` is what the
    // list's handler writes there for an item. Nothing when the block lacks the element.
    const auto tenuta = [&](const QStringList& voci, int i, const std::function<std::optional<int32_t>(int)>& scrive,
                            int primo = 0) -> std::optional<int> {
        const auto v = e(i);
        if (!v) return std::nullopt;
        return lists::ItemHeld(voci.size(), *v, scrive, {BloccoConfigurazione, i}, primo);
    };
    // These helpers return lambdas that hold the list by reference, so the list must outlive the
    // search it is passed to.
    const auto intero = [](const QStringList& voci) { return [&voci](int k) { return NumeroIntero(voci[k]); }; };
    const auto milli = [](const QStringList& voci) { return [&voci](int k) { return NumeroPer(voci[k], 1000.0); }; };
    // The value an edit list gives element i, when it gives one.
    const auto voceDi = [](const std::optional<ListaModifiche>& l, int i) -> std::optional<int32_t> {
        if (l)
            for (const Modifica& m : *l)
                if (m.Indice == i) return m.Valore;
        return std::nullopt;
    };
    // The item numbers must mirror EditDissuasore, EditFineGas and EditAccDec: a set
    // emergency-start bit is item 0, a set end-of-gas bit is item 1. The temperature search starts
    // at item 1 because item 0 is the off text, not a number.
    if (auto o = e(el::OpzioniConfigurazione)) {
        s.Dissuasore = (*o & BitPartenzaEmergenza) ? 0 : 1;
        s.FineGas = (*o & BitAbilFineGas) ? 1 : 0;
        s.SwtchAccDec = (*o & BitAccDec) ? 1 : 0;
        s.TipoAlim = (*o & BitTipoCarburante) ? 1 : 0;
        if (!(*o & BitAbilTemperatura)) s.SwtchTemp = 0;   // the off item, whatever el. 2 holds
        else s.SwtchTemp = tenuta(liste.SwtchTemp, el::TemperaturaCommutazione, intero(liste.SwtchTemp), 1);
    }
    s.SwtchBar = tenuta(liste.SwtchBar, el::PressioneFineGas, milli(liste.SwtchBar));
    s.SwtchDelayPress = tenuta(liste.SwtchDelayPress, el::TempoFineGas, milli(liste.SwtchDelayPress));
    s.NumBobine = tenuta(liste.NumBobine, el::NumBobine, intero(liste.NumBobine));
    if (e(el::SogliaGiriCommutazione)) s.SwtchRpm = VoceGiri(liste.SwtchRpm, b3);
    s.SwtchForce = tenuta(liste.SwtchForce, el::TempoForzaCommutazione, milli(liste.SwtchForce));
    s.SwitchSovrap = tenuta(liste.SwitchSovrap, el::TempoSovrapposizione, intero(liste.SwitchSovrap));
    s.TempoSeqInj = tenuta(liste.TempoSeqInj, el::RitardoCommutazioneIniettori, intero(liste.TempoSeqInj));

    // Block 6 alternates temperature and delay: row 3 is elements 4 and 5. Delays are stored in
    // milliseconds and shown in whole seconds, so 2400 is shown as 2.
    for (int k = 1; k <= 8; ++k) {
        if (auto t = Elemento(b6, 2 * (k - 1))) s.Temperature[k - 1] = QString::number(*t);
        if (auto d = Elemento(b6, 2 * (k - 1) + 1)) s.Ritardi[k - 1] = QString::number(Intero(*d / 1000.0));
    }
    // The one delay for every temperature follows the grid's first delay: the item that writes it, as
    // block 6 holds it (the grid shows it in whole seconds); without block 6, as the grid shows it.
    {
        // Comparing with the block avoids the grid's rounding: a stored 2400 matches an item
        // "2.4", while the grid's "2" would be looked up as 2000.
        const auto primo = Elemento(b6, 1);
        const auto tenuto = primo ? primo : NumeroPer(primoRitardo, 1000.0);
        s.SwtchRitardo = tenuto ? lists::ItemHeld(liste.SwtchRitardo.size(), *tenuto, milli(liste.SwtchRitardo),
                                                  {primo ? BloccoRitardoCommutazione : -1, 1})
                                : -1;
    }

    // Block 5 limits the cylinder list, 8 when it lacks the element. The cap of 64 keeps an absurd
    // value from building an enormous list; zero or less leaves it empty. The list must be filled
    // before the search below, which reads its items.
    const int32_t maxCil = Elemento(b5, el::NumMaxCilindri).value_or(8);
    for (int i = 1; i <= maxCil && i <= 64; ++i) s.Cilindri << QString::number(i);
    const auto cil = e(el::NumCilindri);
    s.NumCilindri = tenuta(s.Cilindri, el::NumCilindri, intero(s.Cilindri));
    // One, three, five and seven cylinders cannot be split into two equal halves, so the second
    // bank is disabled for them.
    if (cil) s.BancataAbilitata = !(*cil == 1 || *cil == 3 || *cil == 5 || *cil == 7);
    // Only 0 and 1 are known states of the enable element; with another value nothing is selected,
    // whatever rpm is stored beside it.
    if (auto abil = e(el::AbilSogliaMaxPotenza)) {
        if (*abil == 0) s.SogliaMaxPw = liste.SogliaMaxPw.isEmpty() ? -1 : 0;   // the off item, whatever el. 44 holds
        else if (*abil == 1) s.SogliaMaxPw = tenuta(liste.SogliaMaxPw, el::GiriMaxPotenza, intero(liste.SogliaMaxPw), 1);
        else s.SogliaMaxPw = -1;
    }
    if (auto f = e(el::FiltroSensori)) {
        s.Filtro = *f;
        s.TestoFiltro = TestoFiltro(*f);
    }
    // The stored code is itself the list index, so it is checked against the number of sensor
    // types before being used as one.
    if (auto t = e(el::TipoSensorePressione)) s.TipoSensMap = (*t >= 0 && *t < tipiSensore) ? *t : -1;
    {
        // The enrichment is shown by the first injector of the upper half, which the handler gives the
        // item's steps of 128 us; for other counts the handler writes zeros, and the stored value is taken
        // as zero.
        const int32_t c = cil.value_or(0);
        // These elements must stay in step with the first injector EditBancata fills: as that goes
        // up 2, 3, 4 for four, six and eight cylinders, the element goes down 22, 21, 20.
        const int primo = c == 4 ? 22 : c == 6 ? 21 : c == 8 ? 20 : -1;
        const int32_t tenuto = primo >= 0 ? Val(b3, primo) : 0;
        const int dove = primo >= 0 ? primo : el::OffsetIniettore0;
        s.Bancata = lists::ItemHeld(liste.Bancata.size(), tenuto,
                                    [&](int k) { return voceDi(EditBancata(k, liste.Bancata[k], b3), dove); },
                                    {BloccoConfigurazione, dove});
    }
    return s;
}

// ---------------------------------------------------------------- edits of block 3

ListaModifiche EditDissuasore(int index) { return {M(index == 0 ? 1 : 0, el::OpzioniConfigurazione, BitPartenzaEmergenza)}; }
ListaModifiche EditFineGas(int index) { return {M(index == 0 ? 0 : 1, el::OpzioniConfigurazione, BitAbilFineGas)}; }
ListaModifiche EditAccDec(int index) { return {M(index, el::OpzioniConfigurazione, BitAccDec)}; }
ListaModifiche EditTipoSensMap(int index) { return {M(index, el::TipoSensorePressione)}; }

std::optional<ListaModifiche> EditIntero(const QString& item, int element) {
    const auto v = NumeroIntero(item);
    if (!v) return std::nullopt;
    return ListaModifiche{M(*v, element)};
}

// Undoes the division by 1000 that RiempiListe applies to some lists: a file value of 1500 is
// listed as 1.5 and written as 1500 again.
std::optional<ListaModifiche> EditMilli(const QString& item, int element) {
    const auto v = NumeroPer(item, 1000.0);
    if (!v) return std::nullopt;
    return ListaModifiche{M(*v, element)};
}

// Always changes the enable bit and the temperature together. The off item is handled before
// parsing because its text is no number; it clears the bit and gives the stored temperature back
// unchanged.
std::optional<ListaModifiche> EditTemperatura(int index, const QString& item, const std::vector<int32_t>& b3) {
    if (index == 0)
        return ListaModifiche{M(0, el::OpzioniConfigurazione, BitAbilTemperatura),
                              M(Val(b3, el::TemperaturaCommutazione), el::TemperaturaCommutazione)};
    const auto v = NumeroIntero(item);
    if (!v) return std::nullopt;
    return ListaModifiche{M(4, el::OpzioniConfigurazione, BitAbilTemperatura), M(*v, el::TemperaturaCommutazione)};
}

// Switching off still writes an rpm, that of the last item, with the enable element at 0. When the
// list holds nothing but the off text, that text fails to parse and no change is made.
std::optional<ListaModifiche> EditSogliaMaxPw(int index, const QStringList& items) {
    if (index < 0 || index >= items.size()) return std::nullopt;
    const auto v = NumeroIntero(index == 0 ? items.last() : items[index]);
    if (!v) return std::nullopt;
    return ListaModifiche{M(*v, el::GiriMaxPotenza), M(index == 0 ? 0 : 1, el::AbilSogliaMaxPotenza)};
}

// Turns an rpm divisor into a period count, rounded down: 60000 / 1498 gives 40. A zero divisor or
// a count above 65535 gives -1, which StimaGiri reads back as no threshold.
int32_t Soglia(double k, int32_t d) {
    if (d == 0) return -1;
    const int32_t t = Pavimento(k / d);
    return t > 65535 ? -1 : t;
}

// One rpm item sets two thresholds with different constants: the changeover one depends on
// cylinders and coils and uses the rpm less 2, the injector one depends on the rpm factor and uses
// the full rpm.
std::optional<ListaModifiche> EditGiri(const QString& item, const std::vector<int32_t>& b3) {
    const auto r = NumeroIntero(item);
    const auto d = DivisoreGiri(item, b3);
    if (!r || !d) return std::nullopt;
    const float k = ModBlck::CalcolaCostanteGiri(Val(b3, el::NumCilindri), Val(b3, el::NumBobine));
    const auto c = static_cast<float>(ModBlck::CostantePeriodoGiri(Val(b3, el::FattoreGiri)));
    return ListaModifiche{M(Soglia(k, *d), el::SogliaGiriCommutazione),
                          M(Soglia(c, *r), el::SogliaGiriCommutazioneInj)};
}

// The coil count enters the constant, so the threshold must be rewritten with it; left alone, the
// same period would stand for another rpm.
std::optional<ListaModifiche> EditBobine(const QString& item, const std::optional<QString>& giri,
                                         const std::vector<int32_t>& b3) {
    const auto bobine = NumeroIntero(item);
    // With no rpm chosen, the estimate uses the coil count still in the block, the one the stored
    // threshold belongs to; only the constant below takes the new count.
    const auto d = DivisoreGiri(giri, b3);
    if (!bobine || !d) return std::nullopt;
    const float k = ModBlck::CalcolaCostanteGiri(Val(b3, el::NumCilindri), *bobine);
    return ListaModifiche{M(*bobine, el::NumBobine), M(Soglia(k, *d), el::SogliaGiriCommutazione)};
}

// Starts from zeros for all eight injectors, so offsets left from an earlier choice are
// overwritten too. Item 20 is that all-zero list and returns before its text is parsed.
std::optional<ListaModifiche> EditBancata(int index, const QString& item, const std::vector<int32_t>& b3) {
    ListaModifiche l;
    for (int i = 0; i <= 7; ++i) l.push_back(M(0, el::OffsetIniettore0 - i));
    if (index == 20) return l;
    const auto v = NumeroPer(item, 128.0);
    if (!v) return std::nullopt;
    const int32_t c = Val(b3, el::NumCilindri);
    // The upper half starts at half the cylinder count: with six cylinders, entries 3 to 5 get the
    // value, so item "3" writes 384 there. For other counts the start is 8, the loop does not run
    // and all entries stay zero.
    const int da = c == 4 ? 2 : c == 6 ? 3 : c == 8 ? 4 : 8;
    for (int i = da; i < 8 && i < da + c / 2; ++i) l[static_cast<size_t>(i)].Valore = *v;
    return l;
}

ListaModifiche EditFiltro(int position) { return {M(position, el::FiltroSensori)}; }

// Builds the whole block for a new cylinder count on a copy. Elements the block lacks are skipped,
// so its length does not change.
Blocco PreparaCilindri(const Blocco& b3, int32_t n, const std::optional<QString>& giri) {
    Blocco copia = b3;
    auto set = [&](int i, int32_t v) {
        if (i >= 0 && i < static_cast<int>(copia.Val.size())) copia.Val[static_cast<size_t>(i)] = v;
    };
    set(el::NumCilindri, n);
    // With n = 6, injectors 6 and 7 get state 0. The offsets are cleared for all eight, because
    // which injectors form the upper half depends on the count.
    for (int i = 0; i <= 7; ++i) {
        if (i >= n) set(el::StatoIniettore0 - i, 0);
        set(el::OffsetIniettore0 - i, 0);
    }
    // The new constant takes n, but coils and the rpm estimate come from the untouched block: the
    // stored threshold only makes sense with the old cylinder count. A chosen rpm that is no
    // number falls back to that estimate.
    const float k2 = ModBlck::CalcolaCostanteGiri(n, Val(b3.Val, el::NumBobine));
    set(el::SogliaGiriCommutazione, Soglia(k2, DivisoreGiri(giri, b3.Val).value_or(StimaGiri(b3.Val))));
    return copia;
}

// ---------------------------------------------------------------- level-sensor panel

ListaModifiche EditSensore(const SensoreLivello& s) {
    // Choosing a sensor replaces its code, its direction and all six thresholds at once, so
    // thresholds of the previous sensor do not remain.
    ListaModifiche l{M(s.Codice, el::CodiceSensoreLivello), M(s.Direzione, el::DirezioneSensoreLivello)};
    for (int k = 0; k < 6; ++k) l.push_back(M(s.Soglie[static_cast<size_t>(k)], el::SoglieLivello0 + k));
    return l;
}

// Restores the thresholds alone; the sensor code and direction are left as they are.
ListaModifiche EditSoglieDefault(const SensoreLivello& s) {
    ListaModifiche l;
    for (int k = 0; k < 6; ++k) l.push_back(M(s.Soglie[static_cast<size_t>(k)], el::SoglieLivello0 + k));
    return l;
}

// For direction 0 the order is mirrored, threshold 0 going to bar 3. The mapping is its own
// inverse, so it also turns a bar into its threshold.
int BarraSoglia(int i, int32_t direzione) { return direzione != 0 ? i : 3 - i; }

// Keeps the four bars in order, rising for a non-zero direction and falling for 0, by stopping the
// moved bar at its neighbours; equal positions are allowed. It returns the position with the block
// 3 element it belongs to.
Barra ClampBarra(const std::array<int32_t, 4>& pos, int index, int32_t direzione) {
    int32_t p = pos[static_cast<size_t>(index)];
    // With bars at 10, 35, 30, 40 and index 1 moved, 35 is cut to 30 and goes to element 29.
    if (direzione != 0) {
        if (index > 0 && p < pos[static_cast<size_t>(index - 1)]) p = pos[static_cast<size_t>(index - 1)];
        if (index < 3 && pos[static_cast<size_t>(index + 1)] < p) p = pos[static_cast<size_t>(index + 1)];
        return {p, 28 + index};
    }
    // The falling case mirrors both the comparisons and the element: bar 0 writes element 31 and
    // bar 3 writes 28, matching BarraSoglia.
    if (index > 0 && pos[static_cast<size_t>(index - 1)] < p) p = pos[static_cast<size_t>(index - 1)];
    if (index < 3 && p < pos[static_cast<size_t>(index + 1)]) p = pos[static_cast<size_t>(index + 1)];
    return {p, 31 - index};
}

// Only the name "Reserve" is replaced by the caller's text; other names are shown as they are.
// Fuel code 0 takes the first fuel text, any other code the second.
QString VoceSensore(const SensoreLivello& s, const QString& riserva, const QString& gpl, const QString& metano) {
    const QString nome = s.Nome == QStringLiteral("Reserve") ? riserva : s.Nome;
    return nome + QStringLiteral(" (") + (s.Carburante == 0 ? gpl : metano) + QStringLiteral(")");
}

// ---------------------------------------------------------------- delay grid

int DirezioneTasto(int keyCode) {
    switch (keyCode) {
    case 107: case 187: case 120: return 1;
    case 109: case 189: case 119: return -1;
    // For a key that is neither up nor down the step is zero, so Passo then only brings the value
    // within its limits.
    default: return 0;
    }
}

int32_t Passo(int32_t v, int keyCode, int shift, int32_t lo, int32_t hi) {
    const int32_t passo = shift == 1 ? 10 : 1;
    // Added in 64 bits so that a value near the int32 limits cannot overflow before it is clamped.
    // With 95, a shifted step up and a limit of 100, the sum 105 becomes 100.
    int64_t n = static_cast<int64_t>(v) + static_cast<int64_t>(DirezioneTasto(keyCode)) * passo;
    if (n > hi) n = hi;
    if (n < lo) n = lo;
    return static_cast<int32_t>(n);
}

// All or nothing: the rows go into a copy, and one unreadable cell discards it, so a
// half-converted grid is never returned.
std::optional<Blocco> Blocco6DaGriglia(const Blocco& b6, const std::array<QString, 8>& temperature,
                                       const std::array<QString, 8>& ritardi) {
    Blocco r = b6;
    for (int k = 1; k <= 8; ++k) {
        const auto t = NumeroIntero(temperature[static_cast<size_t>(k - 1)]);
        const auto d = NumeroPer(ritardi[static_cast<size_t>(k - 1)], 1000.0);
        if (!t || !d) return std::nullopt;   // a cell that is not a number would write garbage
        const size_t it = static_cast<size_t>(2 * k - 2), id = static_cast<size_t>(2 * k - 1);
        // A block too short for this row is extended with zeros; elements beyond the eight rows
        // keep their values.
        if (id >= r.Val.size()) r.Val.resize(id + 1, 0);
        r.Val[it] = *t;
        r.Val[id] = *d;
    }
    return r;
}

// Only builds the frame; sending it is left to the caller.
ByteString TramaScriviBlocco6(const Blocco& b6) {
    ByteString payload;
    ModBlck::CodificaMessaggio(payload, b6);
    return ModBlck::CreaTrama(0x41, 2, EcuScriviBlocco6, payload);
}

// ---------------------------------------------------------------- scale-file lists

void RiempiListe(const QStringList& righe, ListeConfig& liste, const QString& voceOff,
                 const std::function<void()>& errore) {
    struct Sezione {
        const char* nome;
        QStringList ListeConfig::*lista;
        bool milli;
        bool off;
    };
    // Each entry ties a heading to the list it fills. `milli` marks values the file gives in
    // thousandths of the unit listed, `off` marks lists whose item 0 must be the off text, as the
    // edits and selections above assume.
    static const Sezione sezioni[] = {
        {"[Num Bobine]", &ListeConfig::NumBobine, false, false},
        {"[Pressione di fine gas mbar]", &ListeConfig::SwtchBar, true, false},
        {"[Tempo di fine gas ms]", &ListeConfig::SwtchDelayPress, true, false},
        {"[Max power rpm]", &ListeConfig::SogliaMaxPw, false, true},
        {"[Tipo sensore pressione]", &ListeConfig::TipoSensMap, false, false},
        {"[Rpm di commutazione]", &ListeConfig::SwtchRpm, false, false},
        {"[Ritardo commutazione s]", &ListeConfig::SwtchRitardo, false, false},
        {"[Temperatura di commutazione]", &ListeConfig::SwtchTemp, false, true},
        {"[Forza commutazione s]", &ListeConfig::SwtchForce, false, false},
        {"[Tempo di sovrapposizione ms]", &ListeConfig::SwitchSovrap, false, false},
        {"[Ritardo commutazione singoli inj ms]", &ListeConfig::TempoSeqInj, false, false},
        {"[Seconda Bancata]", &ListeConfig::Bancata, false, false},
    };
    for (int f = 0; f < righe.size(); ++f) {
        for (const Sezione& s : sezioni) {
            if (righe[f] != QLatin1String(s.nome)) continue;
            // A heading on the last line has no values after it: the error is reported and the
            // list keeps what it held.
            if (f + 1 >= righe.size()) {
                errore();
                continue;
            }
            QStringList& lista = liste.*(s.lista);
            // Cleared before filling, so a heading that appears twice leaves only its last values,
            // and an empty value line leaves a list without an off item empty.
            lista.clear();
            const QString riga = s.off ? voceOff + QStringLiteral("|") + righe[f + 1] : righe[f + 1];
            if (riga.isEmpty()) continue;
            for (const QString& pezzo : riga.split(QLatin1Char('|'))) {
                if (!s.milli) {
                    lista << pezzo;
                    continue;
                }
                // "1000|1500" becomes the items "1" and "1.5", written with the program's
                // separator so that EditMilli can read them back.
                const auto v = Numero(pezzo);
                if (!v) {
                    errore();
                    break;   // the list stays as far as it got
                }
                lista << TestoNumero(*v / 1000.0);
            }
        }
    }
}

// ---------------------------------------------------------------- layout

std::map<QString, Rett> CalcolaLayout(const MisureLayout& m) {
    // Each rectangle is left, top, width, height. Everything follows from the window size and a
    // few measured control sizes, with 150 as the usual gap.
    std::map<QString, Rett> r;
    const auto cint = [](double v) { return static_cast<double>(Intero(v)); };
    const double W = m.W, H = m.H;
    r["Contorno"] = {0, -15, W, H};
    // Two equal columns with three gaps of 150: a width of 10000 gives 4775 each. The casts to
    // float round these sizes to single precision before they are used further.
    const double Wc = static_cast<float>((W - 450) / 2), Hc = H - 300;
    r["FrmCommutazione"] = {150, 150, Wc, Hc};
    const double Hs = static_cast<float>((Hc - 150) / 9 * 5);
    r["FrmSensoristica"] = {150 + Wc + 150, 150, Wc, Hs};
    // The height left after one gap is shared 5 to 4. The lower panel starts 120 higher and is 120
    // taller, so its bottom still lines up with that of the changeover frame.
    const double Hp = static_cast<float>((Hc - 150) / 9 * 4 + 120);
    const Rett pannello{150 + Wc + 150, 150 + Hs + 150 - 120, Wc, Hp};
    r["FrmFineGas"] = pannello;
    r["FrmLivello"] = pannello;
    r["FrmHiddenConfig"] = pannello;

    // Changeover frame: row 0 four columns, rows 1-8 a label and a list.
    const double hc = m.AltezzaListaComm;
    // Nine rows and ten equal gaps, after 195 above and 120 below. With a frame of 6000 and rows
    // of 315, the gap is 285 and row 1 starts at 1080.
    const double d = cint((Hc - 9 * hc - 315) / 10);
    const auto rigaC = [&](int riga) { return 195 + riga * hc + (riga + 1) * d; };
    const double q = (Wc - 750) / 4;
    const char* riga0[] = {"LblNumCil", "CmbNumCilindri", "LblNumBobine", "CmbNumBobine"};
    for (int i = 0; i < 4; ++i) r[riga0[i]] = {150 + i * (q + 150), rigaC(0), q, hc};
    const double p = (Wc - 450) / 2;
    const std::pair<const char*, const char*> righe[] = {
        {"LblSwtchRpm", "CmbSwtchRpm"},         {"LblDirSwtich", "CmbSwtchAccDec"},
        {"LblSwtchTemp", "CmbSwtchTemp"},       {"LblRitardoCommutazione", "CmbSwtchRitardo"},
        {"LblSwtchForce", "CmbSwtchForce"},     {"LblTempoSeqInj", "CmbTempoSeqInj"},
        {"LblSwitchSovra", "CmbSwitchSovrap"},  {"LblSogliaMaxPower", "CmbSogliaMaxPw"}};
    for (int i = 0; i < 8; ++i) {
        r[righe[i].first] = {150, rigaC(i + 1), p, hc};
        r[righe[i].second] = {150 + p + 150, rigaC(i + 1), p, hc};
    }
    // Shares the last row's cells with the maximum-power pair, so the two pairs lie exactly on top
    // of each other.
    r["LblDissuasore"] = r["LblSogliaMaxPower"];
    r["CmbDissuasore"] = r["CmbSogliaMaxPw"];

    // Sensor frame.
    const double hs = m.AltezzaListaSens;
    // Five rows and six gaps below a top margin of 120; the end-of-gas panel reuses these row
    // positions.
    const double e = cint((Hs - 120 - 5 * hs) / 6);
    const auto rigaS = [&](int riga) { return 120 + riga * hs + (riga + 1) * e; };
    const double meta = (Wc - 450) / 2;
    r["LblTipoCarburante"] = {150, rigaS(0), meta, hs};
    r["CmbTipoAlim"] = {150 + meta + 150, rigaS(0), meta, hs};
    const double ls = m.LarghezzaLblSens;
    const double wb = (Wc - 600 - ls) / 2;
    r["LblBadBit"] = {150, rigaS(1), wb, hs};
    r["LblSens"] = {150 + wb + 150, rigaS(1), ls, hs};
    r["SldSens"] = {150 + wb + 150 + ls + 150, rigaS(1), wb, hs};
    const double wl = Wc - 450 - ls;
    r["LblBancata"] = {150, rigaS(2), wl, hs};
    r["CmbBancata"] = {150 + wl + 150, rigaS(2), ls, hs};
    const double bw = m.LarghezzaPulsante;
    // The button keeps its measured width, and label and list share what remains after four gaps.
    const double w3 = (Wc - 600 - bw) / 2;
    for (int riga : {3, 4}) {
        const bool mappa = riga == 3;
        r[mappa ? "LblTipoSensMap" : "LblTipoLev"] = {150, rigaS(riga), w3, hs};
        r[mappa ? "CmbTipoSensMap" : "CmbTipoLev"] = {150 + w3 + 150, rigaS(riga), w3, hs};
        r[mappa ? "CmdSensPressPannello" : "CmdLivelloPannello"] = {150 + 2 * (w3 + 150), rigaS(riga), bw, hs};
    }

    // Level panel.
    const double hp = Hp;
    const double hl = hp / 7;
    const double g = cint((hp - 5 * hl - 195) / 6);
    const auto rigaL = [&](int riga) { return 195 + riga * hl + (riga + 1) * g; };
    const double w = Wc / 6;
    // A quarter of a sixth: the widths w, 3w and w plus four such margins add up to exactly the
    // panel width.
    const double mm = cint(w / 4);
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k);
        r["LblLevel" + n] = {mm, rigaL(k), w, hl};
        r["HScrLevel" + n] = {w + 2 * mm, rigaL(k), 3 * w, hl};
        r["LblLevelVal" + n] = {4 * w + 3 * mm, rigaL(k), w, hl};
    }
    const double b = (Wc - 4 * mm) / 3;
    r["CmdLevDef"] = {mm, rigaL(4), b, hl};
    r["LblSensValFiltrato"] = {2 * mm + b, rigaL(4), b, hl};
    r["LblSensValNoFiltrato"] = {3 * mm + 2 * b, rigaL(4), b, hl};

    // End-of-gas panel repeats the sensor frame's first three rows.
    const auto& lab = r["LblTipoCarburante"];
    const auto& cmb = r["CmbTipoAlim"];
    const double righeFg[] = {rigaS(0), rigaS(1), rigaS(2)};
    const std::pair<const char*, const char*> fg[] = {
        {"LblFineGas", "CmbFineGas"}, {"LblSwtchBar", "CmbSwtchBar"}, {"LblSwtchDelayPress", "CmbSwtchDelayPress"}};
    for (int i = 0; i < 3; ++i) {
        r[fg[i].first] = {lab[0], righeFg[i], lab[2], lab[3]};
        r[fg[i].second] = {cmb[0], righeFg[i], lab[2], hs};
    }
    r["GrdTemp"] = {120, 240, 5400, 645};
    return r;
}

}  // namespace config
