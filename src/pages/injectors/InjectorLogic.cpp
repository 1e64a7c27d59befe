// Widget-free rules of the injector page and the petrol-contribution page.
#include "pages/injectors/InjectorLogic.h"
#include "pages/ListLogic.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <QLocale>
#include <cmath>
#include <functional>

namespace injectors {

// Converts between list items, bar positions and the numbers stored for them, and decides which
// injector command or window edit a choice leads to. Text is read through NumeroVoce, and the
// value conversions build on it. Finding the item for a stored value runs the same conversion that
// writes an item, so what is shown and what would be written agree. Unusable input comes back as
// an empty optional, an index of -1 or a refusal, which callers must check before they write.
std::optional<int32_t> ValoreBlocco(int blocco, int elemento) {
    const auto& tabella = ModBlck::Blocchi;
    if (blocco < 0 || blocco >= static_cast<int>(tabella.size())) return std::nullopt;
    const auto& val = tabella[blocco].Val;
    if (elemento < 0 || elemento >= static_cast<int>(val.size())) return std::nullopt;
    return val[elemento];
}

// With a comma as separator, "2,5" reads as 2.5 and "2.5" is rejected. An empty separator setting
// counts as a point.
std::optional<double> NumeroVoce(const QString& testo) {
    QString t = testo.trimmed();
    const QString sep = ModMain::SeparatoreDecimale.isEmpty() ? QStringLiteral(".") : ModMain::SeparatoreDecimale;
    if (sep != QStringLiteral(".")) {
        // This test must precede the replacement, after which a point typed in the text could not
        // be told from a converted separator.
        if (t.contains(QLatin1Char('.'))) return std::nullopt;
        t.replace(sep, QStringLiteral("."));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A piece of 2508 stores 2500.
std::optional<int32_t> MinimoDellaVoce(const QString& pezzo) {
    const auto n = NumeroVoce(pezzo);
    if (!n) return std::nullopt;
    return static_cast<int32_t>(ModGlobFunct::Arrotonda(*n - PiedistalloMinimo_us));
}

QStringList VociMinimo(const QStringList& pezzi) {
    QStringList voci;
    for (const QString& pezzo : pezzi) {
        // An unreadable piece still yields an item, so item positions keep matching the positions
        // of the pieces.
        const auto tempo = MinimoDellaVoce(pezzo);
        voci << (tempo ? QString::number(*tempo) : pezzo);
    }
    return voci;
}

std::optional<int32_t> InteroDellaVoce(const QString& testo) {
    const auto n = NumeroVoce(testo);
    if (!n) return std::nullopt;
    return static_cast<int32_t>(ModGlobFunct::Arrotonda(*n));
}

int VoceTenuta(const QStringList& voci, int elemento, int32_t tenuto,
               const std::function<std::optional<int32_t>(const QString&)>& scrive) {
    return lists::ItemHeld(voci.size(), tenuto, [&](int k) { return scrive(voci[k]); },
                           {BloccoConfigurazione, elemento});
}

QStringList VociDaRiga(const QString& riga) {
    // Splitting an empty string would give one empty piece, and so one blank item in a list.
    if (riga.isEmpty()) return {};
    return riga.split(QLatin1Char('|'));
}

QString TestoNumero(double v) {
    // QString::number writes a point whatever the locale, so the separator is exchanged
    // afterwards; NumeroVoce can then read the text back.
    QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    const QString sep = ModMain::SeparatoreDecimale.isEmpty() ? QStringLiteral(".") : ModMain::SeparatoreDecimale;
    t.replace(QLatin1Char('.'), sep);
    return t;
}

int VoceDelModo(int32_t modo) {
    if (modo == 4) return 1;
    if (modo == 0) return 2;
    return 0;
}

// An index outside the list, such as -1 for no selection, gives mode 3.
int32_t ModoDellaVoce(int voce) {
    static constexpr int32_t modi[3] = {3, 4, 0};
    return voce >= 0 && voce < 3 ? modi[voce] : 3;
}

int64_t PosizioneBarra(int32_t offset_us) {
    // An offset of 100 gives 100 / 64 = 1.56, so position 2. The result is not limited to the
    // bar's range here.
    return ModGlobFunct::Arrotonda(static_cast<double>(offset_us) / PassoOffset_us);
}

QString TestoOffset(int32_t offset_us) {
    // Rounds in hundredths of a millisecond before dividing: 1234 us becomes 123, shown as 1.23.
    const double centesimi = static_cast<double>(ModGlobFunct::Arrotonda(offset_us / 10.0));
    return TestoNumero(centesimi / 100.0);
}

int32_t OffsetDaBarra(int posizione) {
    // Positions -50 to 50 give -3200 to 3200, well within 16 bits.
    return static_cast<int16_t>(posizione * PassoOffset_us);
}

ListaModifiche UnaModifica(int32_t valore, int32_t indice, int32_t maschera) {
    return ListaModifiche{Modifica{valore, indice, maschera}};
}

EsitoComandoIniettore DecidiComando(int iniettore, int voce, int32_t stato, int32_t carburante, bool chiave) {
    using E = EsitoComandoIniettore;
    // The branches of the unit's injector sequence: on gas; changing over with the key on (nothing is
    // done); on petrol or with the key off.
    const bool gas = carburante == CarburanteGas;
    // A fuel value that is neither petrol nor gas counts as changing over only with the key on;
    // with the key off it is treated like petrol.
    const bool inCommutazione = !gas && carburante != CarburanteBenzina && chiave;
    switch (voce) {
    case 0:
        if (inCommutazione) return {E::RifiutoInCommutazione, 0};
        if (!gas && stato == 4) return {E::RifiutoBenzinaSoloSuGas, 0};
        return {E::Comando, 3};
    case 1:
        // The state is tested before the fuel, so choosing gas for an injector already in state 4
        // is no refusal, even off gas.
        if (stato == 4) return {};
        if (gas) return {E::Comando, 4};
        return {E::RifiutoNonGas, 0};
    case 2:
        // Comes before the other tests, so the first injector gets this reason whatever its state
        // or the fuel.
        if (iniettore == 0) return {E::RifiutoSpegniPrimo, 0};
        if (stato == 0) return {};
        if (inCommutazione) return {E::RifiutoInCommutazione, 0};
        if (gas && stato != 3 && stato != 4) return {E::RifiutoSpegniInServizio, 0};
        return {E::Comando, 0};
    default:
        return {};
    }
}

namespace {

// The item's value in the byte's units before truncation.
std::optional<double> ValoreScalato(const QString& testo, ScalaParametro scala) {
    const auto n = NumeroVoce(testo);
    if (!n) return std::nullopt;
    switch (scala) {
    case ScalaParametro::Giri50: return *n / 50.0;
    case ScalaParametro::Giri100: return *n / 100.0;
    case ScalaParametro::Millisecondi256: return *n * 1000.0 / 256.0;
    }
    return std::nullopt;
}

}  // namespace

int VoceDelByte(const QStringList& voci, uint8_t byte, ScalaParametro scala) {
    // Truncation lets several items share a byte: at 100 rpm a step, 2500 and 2550 both give 25,
    // and the earlier one is shown.
    return lists::ItemHeld(voci.size(), byte, [&](int k) -> std::optional<int32_t> {
        if (const auto b = ByteDellaVoce(voci[k], scala)) return *b;
        return std::nullopt;
    });
}

std::optional<uint8_t> ByteDellaVoce(const QString& testo, ScalaParametro scala) {
    const auto v = ValoreScalato(testo, scala);
    if (!v) return std::nullopt;
    // The range is checked before the cast, because converting a double outside 0..255 to uint8_t
    // is undefined. At 100 rpm a step, 25500 is the last full step that fits; 25600 gives 256 and
    // is rejected.
    const double t = std::trunc(*v);
    if (t < 0 || t > 255) return std::nullopt;
    return static_cast<uint8_t>(t);
}

std::optional<QString> VoceMillisecondi(const QString& microsecondi) {
    const auto n = NumeroVoce(microsecondi);
    if (!n) return std::nullopt;
    return TestoNumero(*n / 1000.0);
}

namespace {

// The item chosen when its byte keeps the window's order (`tiene`), else of the items whose byte keeps it
// the one nearest the other end (`piuVicino(a, b)`: byte a nearer than byte b).
template <typename Tiene, typename PiuVicino>
SceltaFinestra RegolaFinestra(const QStringList& voci, int scelta, Tiene tiene, PiuVicino piuVicino) {
    // QStringList::value returns an empty string for an index outside the list, so a choice of -1
    // has no byte and the search below takes over.
    auto byteDi = [&](int k) { return ByteDellaVoce(voci.value(k), ScalaParametro::Giri100); };
    if (const auto b = byteDi(scelta); b && tiene(*b)) return {scelta, true};
    SceltaFinestra s;
    // The test of s.scrivi must come before byteDi(s.indice) is dereferenced, since the index is
    // -1 until a first match. The comparison is strict, so of items with equal bytes the first is
    // kept.
    for (int k = 0; k < voci.size(); ++k)
        if (const auto b = byteDi(k); b && tiene(*b) && (!s.scrivi || piuVicino(*b, *byteDi(s.indice)))) s = {k, true};
    return s;
}

}  // namespace

// With items 2000, 2500, 3000 and 3500 and an end byte of 30, choosing 3500 gives item 1. With an
// end byte of 0 no start fits, and scrivi stays false.
SceltaFinestra RegolaInizio(const QStringList& voci, int scelta, uint8_t fineTenuta) {
    return RegolaFinestra(voci, scelta, [&](uint8_t b) { return b < fineTenuta; }, std::greater<uint8_t>());
}

// Mirror case: with the same items and a start byte of 25, choosing 2000 gives item 2, and a start
// byte of 255 leaves no possible end.
SceltaFinestra RegolaFine(const QStringList& voci, int scelta, uint8_t inizioTenuto) {
    return RegolaFinestra(voci, scelta, [&](uint8_t b) { return b > inizioTenuto; }, std::less<uint8_t>());
}

}  // namespace injectors
