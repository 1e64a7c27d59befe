// Start-up's reading of the scale file: its lines (plain or coded), the display filter constants, and
// what makes the file unusable.
#include "link/ModBlck.h"
#include "startup/ModMain.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ModMain {

int32_t K_Lambda = 10, K_Pressure = 10, K_Barre = 10;

namespace {

const char* const ChiaviFiltro[] = {"[K_Lambda]", "[K_Pressure]", "[K_Barre]"};
// The catalogues every installation carries: without them the pages' lists stay empty.
const char* const SezioniNecessarie[] = {"[InjType_", "[GasLevel_", "[Lambda_"};

// A whole number; nothing when the text is not one (the constant then keeps its value).
std::optional<int32_t> readConstant(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return static_cast<int32_t>(ModGlobFunct::Arrotonda(std::clamp(v, -1e9, 1e9)));
}

}  // namespace

void CaricaFileRighe(const QString& path, QStringList& lines) {
    if (!ModGlobFunct::FileEsiste(path)) return;
    lines = ModBlck::FileCodificato(path) ? ModBlck::LeggiFileCodificato(path) : ModBlck::LeggiFileRighe(path);
}

void LeggiCostantiFiltro(const QStringList& lines) {
    struct Key {
        const char* name;
        int32_t& value;
    };
    const Key keys[] = {{ChiaviFiltro[0], K_Lambda}, {ChiaviFiltro[1], K_Pressure}, {ChiaviFiltro[2], K_Barre}};
    for (const Key& k : keys) k.value = 10;
    // The last occurrence counts; a key without a readable number after it is passed over.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        for (const Key& k : keys)
            if (lines[i] == QLatin1String(k.name))
                if (auto v = readConstant(lines[i + 1])) k.value = *v;
    for (const Key& k : keys) k.value = std::clamp(k.value, 1, 10);

    if (ModBlck::Blocchi.size() > BloccoMisure) ModBlck::Blocco1Filtrato = ModBlck::Blocchi[BloccoMisure];
}

ProblemaFile ControllaFileScala(const QString& path, const QStringList& lines, int32_t valoriIlleggibili) {
    if (!ModGlobFunct::FileEsiste(path)) return {path, Difetto::Manca, {}};
    if (std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); }))
        return {path, Difetto::Vuoto, {}};
    for (const char* sezione : SezioniNecessarie)
        if (std::none_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(QLatin1String(sezione)); }))
            return {path, Difetto::SezioneMancante, {QString::fromLatin1(sezione)}};
    if (valoriIlleggibili > 0) return {path, Difetto::ValoriIlleggibili, {QString::number(valoriIlleggibili)}};
    for (qsizetype i = 0; i < lines.size(); ++i)
        for (const char* chiave : ChiaviFiltro)
            if (lines[i] == QLatin1String(chiave)) {
                const QString valore = i + 1 < lines.size() ? lines[i + 1] : QString();
                if (!readConstant(valore)) return {path, Difetto::ValoreNonNumero, {QString::fromLatin1(chiave), valore.trimmed()}};
            }
    return {};
}

}  // namespace ModMain
