// The unit-information report's and the production-data panel's decisions, apart from the window.
#include "pages/diagnostics/AboutLogic.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <cmath>
#include <limits>

namespace diagnostics {

QString BitConfigurazione(int32_t valore) {
    if (valore < 0 || valore > 255) return QString::number(valore);
    QString out;
    for (int bit = 7; bit >= 0; --bit) out += (valore & (1 << bit)) ? QStringLiteral("1 ") : QStringLiteral("0 ");
    return out;
}

std::array<std::optional<QString>, 11> ValoriSegnaposto(const std::vector<int32_t>& produzione,
                                                        const ByteString& firmware,
                                                        const ByteString& firmwareFile) {
    std::array<std::optional<QString>, 11> out;
    for (int i = 0; i < 7; ++i)
        if (i < static_cast<int>(produzione.size())) out[i] = QString::number(produzione[i]);
    if (produzione.size() > 7) out[7] = BitConfigurazione(produzione[7]);
    out[8] = NumeroVersioneProgramma;
    out[9] = ModMain::FormattaVersioneFw(firmware);
    out[10] = ModMain::FormattaVersioneFw(firmwareFile);
    return out;
}

void CompilaReport(const DocumentoReport& doc, const std::array<std::optional<QString>, 11>& valori,
                   const QStringList& voci, int indiceAbout) {
    auto segnaposto = [](QChar lettera, int n) {
        return QString(lettera) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    // Each search starts where the previous placeholder stood; a placeholder not found leaves the
    // position where it was, so one missing placeholder does not hide the ones after it.
    int p = 0;
    for (int n = 1; n <= 11; ++n) {
        const int trovato = doc.Trova(segnaposto(u'X', n), p);
        if (trovato < 0) continue;
        p = trovato;
        if (valori[n - 1]) doc.Sostituisci(p, 3, *valori[n - 1]);
    }

    const int ultima = static_cast<int>(voci.size()) - 1;
    const int k = indiceAbout >= 0 ? indiceAbout + 1 : ultima + 1;
    if (k >= ultima) return;
    p = 0;
    for (int n = 1; n <= 14; ++n) {
        const int trovato = doc.Trova(segnaposto(u'l', n), p);
        if (trovato < 0) continue;
        p = trovato;
        doc.Sostituisci(p, 3, voci.value(k + n - 1));
    }
}

namespace {
bool LeggiNumero(const QString& testo, double& valore) {
    QString t = testo.trimmed();
    if (t.isEmpty()) return false;
    t.replace(ModMain::SeparatoreDecimale, QStringLiteral("."));
    bool ok = false;
    valore = t.toDouble(&ok);
    return ok && std::isfinite(valore);
}
}  // namespace

bool TestoNumerico(const QString& testo) {
    double v = 0;
    return LeggiNumero(testo, v);
}

std::optional<int32_t> TestoInIntero(const QString& testo) {
    double v = 0;
    if (!LeggiNumero(testo, v)) return std::nullopt;
    const int64_t r = ModGlobFunct::Arrotonda(v);
    if (std::fabs(v) > 4e9 || r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(r);
}

ByteString TramaScritturaBlocco5(const Blocco& blocco5, int indice, int32_t valore) {
    Blocco copia = blocco5;
    if (indice >= 0 && indice < static_cast<int>(copia.Val.size())) copia.Val[indice] = valore;
    ByteString dati;
    ModBlck::CodificaMessaggio(dati, copia);
    return ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco5, dati);
}

}  // namespace diagnostics
