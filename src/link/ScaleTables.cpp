// The scale file's catalogues: injector types, gas-level sensors, lambda probes and the petrol-time
// offset, with the two lookups by the code the unit stores.
#include "link/ModBlck.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ModBlck {

std::vector<TipoIniettore> TipiIniettore(1);
std::vector<SensoreLivello> SensoriLivello(1);
std::vector<SondaLambda> SondeLambda(1);
float SommaTempoInj_usec = 0.0f;

namespace {

// A number written with the locale's decimal separator or with ".".
std::optional<double> readDecimal(QString text) {
    text = text.trimmed();
    const QString separator = ModMain::SeparatoreDecimale;
    if (!separator.isEmpty() && separator != QLatin1String(".")) text.replace(separator, QStringLiteral("."));
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Reads the scale file's sections. Every statement that cannot be carried out (a missing line, a
// value that is not a number) is reported in its own box, and reading goes on with the next one.
class SectionReader {
public:
    explicit SectionReader(const QStringList& lines) : lines_(lines) {}

    int32_t faults = 0;   // boxes shown so far

    void name(qsizetype i, QString& target) {
        if (auto l = line(i)) target = l->trimmed();
    }
    void number(qsizetype i, int32_t& target) {
        if (auto l = line(i))
            if (auto v = integer(*l)) target = *v;
    }
    void decimal(qsizetype i, float& target) {
        if (auto l = line(i)) {
            if (auto v = readDecimal(*l)) target = static_cast<float>(*v);
            else fault(QStringLiteral("Type mismatch"));
        }
    }
    // The code of a section header: the two characters before its closing character.
    int32_t headerCode(const QString& header) {
        return integer(header.mid(header.size() - 3, 2)).value_or(-1);
    }

private:
    std::optional<QString> line(qsizetype i) {
        if (i >= 0 && i < lines_.size()) return lines_[i];
        fault(QStringLiteral("Subscript out of range"));
        return std::nullopt;
    }
    std::optional<int32_t> integer(const QString& text) {
        const std::optional<double> v = readDecimal(text);
        if (!v) {
            fault(QStringLiteral("Type mismatch"));
            return std::nullopt;
        }
        const double r = static_cast<double>(ModGlobFunct::Arrotonda(std::clamp(*v, -1e12, 1e12)));
        if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) {
            fault(QStringLiteral("Overflow"));
            return std::nullopt;
        }
        return static_cast<int32_t>(r);
    }
    void fault(const QString& description) {
        ++faults;
        prompt::show(QStringLiteral("LeggiTipo_Inj_SensLevel_Lambda: ") + description, prompt::Buttons::Ok,
                     prompt::Icon::Critical, QStringLiteral("Config sensor error"));
    }

    const QStringList& lines_;
};

// Tables are built with one spare row at their end: a new section fills the row before it.
template <typename Row>
Row& appendRow(std::vector<Row>& table) {
    table.emplace_back();
    return table[table.size() - 2];
}

template <typename Row>
void dropSpareRow(std::vector<Row>& table) {
    if (table.size() >= 2) table.pop_back();
}

template <typename Row, typename CodeOf>
int32_t findByCode(const std::vector<Row>& table, int16_t code, CodeOf codeOf) {
    for (size_t i = 0; i < table.size(); ++i)
        if (codeOf(table[i]) == code) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

int32_t LeggiTipo_Inj_SensLevel_Lambda(const QStringList& lines) {
    TipiIniettore.assign(1, TipoIniettore());
    SensoriLivello.assign(1, SensoreLivello());
    SondeLambda.assign(1, SondaLambda());
    SectionReader in(lines);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString l = lines[i];
        if (l.startsWith(QLatin1String("[InjType_"))) {
            const int32_t code = in.headerCode(l);
            TipoIniettore& t = appendRow(TipiIniettore);
            t.Codice = code;
            in.name(i + 1, t.Nome);
            in.number(i + 2, t.ValEl6);
            in.number(i + 3, t.ValEl8);   // line +3 feeds element 8, line +4 element 7
            in.number(i + 4, t.ValEl7);
            in.number(i + 5, t.Riserva);
            in.number(i + 6, t.ValEl36);
            in.number(i + 7, t.LimiteTaratura1);
            in.number(i + 8, t.LimiteTaratura2);
            i += 7;
        }
        if (l.startsWith(QLatin1String("[GasLevel_"))) {
            in.headerCode(l);   // checked like the others, but the code comes from line +2
            SensoreLivello& s = appendRow(SensoriLivello);
            in.name(i + 1, s.Nome);
            in.number(i + 2, s.Codice);
            for (int k = 0; k < 6; ++k) in.number(i + 3 + k, s.Soglie[static_cast<size_t>(k)]);
            in.number(i + 9, s.Direzione);
            in.number(i + 10, s.Carburante);
            i += 9;
        }
        if (l.startsWith(QLatin1String("[Lambda_"))) {
            const int32_t code = in.headerCode(l);
            SondaLambda& s = appendRow(SondeLambda);
            s.Codice = code;
            in.name(i + 1, s.Nome);
            in.number(i + 2, s.Minimo);
            in.number(i + 3, s.Massimo);
            in.number(i + 4, s.AltoAnte);
            in.number(i + 5, s.BassoAnte);
            in.number(i + 6, s.AltoPost);
            in.number(i + 7, s.BassoPost);
            i += 3;
        }
        if (l == QLatin1String("[SommaTempoInj_usec]")) in.decimal(i + 1, SommaTempoInj_usec);
    }
    dropSpareRow(TipiIniettore);
    dropSpareRow(SensoriLivello);
    dropSpareRow(SondeLambda);
    return in.faults;
}

int32_t CercaSensoreLivello(int16_t code) {
    return findByCode(SensoriLivello, code, [](const SensoreLivello& s) { return s.Codice; });
}

int32_t CercaSondaLambda(int16_t code) {
    return findByCode(SondeLambda, code, [](const SondaLambda& s) { return s.Codice; });
}

}  // namespace ModBlck
