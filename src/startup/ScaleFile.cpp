// Start-up's reading of the scale file: its lines (plain or coded) and the display filter constants.
#include "link/ModBlck.h"
#include "startup/ModMain.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ModMain {

int32_t K_Lambda = 10, K_Pressure = 10, K_Barre = 10;

namespace {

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
    const Key keys[] = {{"[K_Lambda]", K_Lambda}, {"[K_Pressure]", K_Pressure}, {"[K_Barre]", K_Barre}};
    for (const Key& k : keys) k.value = 10;
    // The last occurrence counts; a key without a readable number after it is passed over.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        for (const Key& k : keys)
            if (lines[i] == QLatin1String(k.name))
                if (auto v = readConstant(lines[i + 1])) k.value = *v;
    for (const Key& k : keys) k.value = std::clamp(k.value, 1, 10);

    if (ModBlck::Blocchi.size() > BloccoMisure) ModBlck::Blocco1Filtrato = ModBlck::Blocchi[BloccoMisure];
}

}  // namespace ModMain
