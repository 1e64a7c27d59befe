// The block table: reading and checking the message definitions and link settings, reading one
// block, edit lists.
#include "link/LinkSteps.h"
#include "link/ModBlck.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace ModBlck {

namespace {

using ModMain::Difetto;
using ModMain::ProblemaFile;

constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// Blocks the program addresses by index, and the elements it reads or writes in each.
constexpr std::array<int, 12> ElementiNecessari = {0, 50, 7, 48, 64, 8, 16, 32, 32, 32, 23, 71};
// The blocks whose number the decoder relies on: the live block and the production data.
constexpr int BloccoConNumero[] = {BloccoMisure, BloccoProduzione};
// A reply frame is at most 257 bytes (its length byte counts 255 after itself), the checksum last.
constexpr int32_t UltimaPosizione = 256;

// The link timings: lowest and highest values that make sense. The normal wait goes to the
// communication process in whole milliseconds, 16 bits, and so does the long wait around the store
// command (normal x multiplier); the time-out of one exchange must outlast the long wait.
constexpr int64_t AttesaGlobaleMinima = 1000, AttesaGlobaleMassima = 65535 * 1000;
constexpr int64_t AttesaLungaMassimaMs = 65535;
constexpr int64_t AttesaPipeMassima = 60 * 1000 * 1000;

// A number as the settings files write it (blanks around it allowed, a fraction rounded); nothing
// when the text is not a number. Values far outside any range come back as a bound past it.
std::optional<int64_t> readWhole(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return ModGlobFunct::Arrotonda(std::clamp(v, -1e15, 1e15));
}

// As above, and nothing when the number does not fit 32 bits.
std::optional<int32_t> readInteger(const QString& text) {
    const std::optional<int64_t> r = readWhole(text);
    if (!r || *r < Int32Min || *r > Int32Max) return std::nullopt;
    return static_cast<int32_t>(*r);
}

// One record with one-element arrays: what the table holds before (or without) the definitions.
Blocco emptyRecord() {
    Blocco b;
    b.Tipi = {QString()};
    b.Posizioni = {0};
    b.Fattori = {0};
    b.Val = {0};
    return b;
}

QString lineAt(const QStringList& lines, qsizetype k) { return k >= 0 && k < lines.size() ? lines[k] : QString(); }

// A "[MSG]" record whose key is at line i. Items that cannot be read keep their previous value.
void readRecord(const QStringList& lines, qsizetype i, Blocco& b) {
    auto line = [&](qsizetype k) -> std::optional<QString> {
        if (k < lines.size()) return lines[k];
        return std::nullopt;
    };
    if (auto l = line(i + 1))
        if (auto id = readInteger(*l)) b.Id = *id;
    if (auto l = line(i + 2)) b.Nome = *l;
    if (auto l = line(i + 3)) b.Richiesta = l->toStdString();
    const std::optional<QString> list = line(i + 7);
    if (!list) return;

    const QStringList entries = list->split(u';');
    const size_t n = static_cast<size_t>(entries.size());
    b.Tipi.assign(n, QString());
    b.Posizioni.assign(n, 0);
    b.Fattori.assign(n, 0);
    b.Val.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const QStringList items = entries[static_cast<qsizetype>(k)].split(u',');
        b.Tipi[k] = items[0].trimmed();
        if (items.size() > 1)
            if (auto p = readInteger(items[1])) b.Posizioni[k] = *p;
        if (items.size() > 2)
            if (auto f = readInteger(items[2])) b.Fattori[k] = *f;
    }
}

// One of the link timings: its key, where its value went and the line of its last occurrence.
struct Timing {
    const char* key;
    int32_t& value;
    qsizetype line = -1;
};

bool isFrame(const ByteString& f) {
    return f.size() >= 5 && static_cast<uint8_t>(f[0]) == 0x41 && static_cast<uint8_t>(f[1]) == 0x02 &&
           static_cast<size_t>(static_cast<uint8_t>(f[2])) == f.size() - 2 &&
           CalcolaChecksum(f.substr(0, f.size() - 1)) == static_cast<uint8_t>(f.back());
}

bool knownType(const QString& t) {
    return t == QLatin1String("UB") || t == QLatin1String("SB") || t == QLatin1String("UW") || t == QLatin1String("SW") ||
           t == QLatin1String("SL");
}

// The last byte position a variable of this type may start at.
int32_t lastStart(const QString& type) {
    Blocco probe;
    probe.Tipi = {type};
    probe.Posizioni = {1};
    probe.Val = {0};
    return UltimaPosizione - LunghezzaRisposta(probe) + 1;
}

// Checks what makes a file's definitions unusable. The reader itself skips what it cannot read, as
// it always has; here the file is refused when what is left cannot serve the program.
class SetComCheck {
public:
    SetComCheck(const QString& path, const QStringList& lines) : path_(path), lines_(lines) {}

    ProblemaFile records(const std::vector<qsizetype>& keys, const std::vector<Blocco>& blocks) {
        if (keys.empty()) return fault(Difetto::NessunBlocco);
        if (keys.size() < ElementiNecessari.size())
            return fault(Difetto::PocheBlocchi, {QString::number(keys.size()), QString::number(ElementiNecessari.size())});
        for (size_t k = 0; k < keys.size(); ++k)
            if (ProblemaFile p = record(static_cast<int>(k), keys[k], blocks[k])) return p;
        return {};
    }

    ProblemaFile timings(const Timing& pipe, const Timing& normal, const Timing& multiplier) {
        for (const Timing* t : {&pipe, &normal, &multiplier})
            if (t->line < 0) return fault(Difetto::ChiaveMancante, {QString::fromLatin1(t->key)});
        int64_t normalUs = 0, multiplierN = 0, pipeUs = 0;
        if (ProblemaFile p = value(normal, AttesaGlobaleMinima, AttesaGlobaleMassima, normalUs)) return p;
        const int64_t normalMs = ModGlobFunct::Arrotonda(static_cast<double>(normalUs) / 1000.0);
        if (ProblemaFile p = value(multiplier, 1, AttesaLungaMassimaMs / normalMs, multiplierN)) return p;
        if (ProblemaFile p = value(pipe, 1, AttesaPipeMassima, pipeUs)) return p;
        if (pipeUs <= normalUs * multiplierN)
            return fault(Difetto::AttesaPipeCorta, {QString::number(pipeUs), QString::number(normalUs * multiplierN)});
        return {};
    }

    ProblemaFile fault(Difetto d, QStringList values = {}) const { return {path_, d, std::move(values)}; }

private:
    ProblemaFile record(int index, qsizetype key, const Blocco& b) {
        const QString block = QString::number(index);
        const QString idText = lineAt(lines_, key + 1).trimmed();
        const std::optional<int64_t> id = readWhole(idText);
        if (id && (*id < Int32Min || *id > Int32Max))
            return fault(Difetto::NumeroBloccoFuori,
                         {block, b.Nome, idText, QString::number(Int32Min), QString::number(Int32Max)});
        if (std::find(std::begin(BloccoConNumero), std::end(BloccoConNumero), index) != std::end(BloccoConNumero) &&
            (!id || *id != index))
            return fault(Difetto::NumeroBlocco, {block, b.Nome, idText, block});
        if (index < static_cast<int>(ElementiNecessari.size())) {
            if (!isFrame(ModGlobFunct::ConvertiHexInStringa(std::string(b.Richiesta))))
                return fault(Difetto::TramaLettura, {block, b.Nome, QString::fromStdString(b.Richiesta)});
            if (b.Val.size() < static_cast<size_t>(ElementiNecessari[static_cast<size_t>(index)]))
                return fault(Difetto::PochiElementi, {block, b.Nome, QString::number(b.Val.size()),
                                                      QString::number(ElementiNecessari[static_cast<size_t>(index)])});
        }
        const QStringList entries = lineAt(lines_, key + 7).split(u';');
        for (qsizetype e = 0; e < entries.size(); ++e) {
            const QString& entry = entries[e];
            if (entry.trimmed().isEmpty()) continue;   // the empty variable after a closing ";"
            const QStringList v = {block, b.Nome, QString::number(e), entry.trimmed()};
            const QStringList items = entry.split(u',');
            if (items.size() < 3) return fault(Difetto::ElementoIncompleto, v);
            const QString type = items[0].trimmed();
            if (!knownType(type)) return fault(Difetto::TipoElemento, v);
            const std::optional<int64_t> position = readWhole(items[1]);
            if (!position || *position < 1 || *position > lastStart(type))
                return fault(Difetto::PosizioneElemento, v + QStringList{QStringLiteral("1"), QString::number(lastStart(type))});
            if (!readInteger(items[2]))
                return fault(Difetto::FattoreElemento, v + QStringList{QString::number(Int32Min), QString::number(Int32Max)});
        }
        return {};
    }

    // The timing's value as written, within lowest..highest.
    ProblemaFile value(const Timing& t, int64_t lowest, int64_t highest, int64_t& out) const {
        const QString key = QString::fromLatin1(t.key);
        const QString text = lineAt(lines_, t.line + 1).trimmed();
        const std::optional<int64_t> v = readWhole(text);
        if (!v) return fault(Difetto::ValoreNonNumero, {key, text});
        if (*v < lowest || *v > highest)
            return fault(Difetto::ValoreFuori, {key, text, QString::number(lowest), QString::number(highest)});
        out = *v;
        return {};
    }

    QString path_;
    const QStringList& lines_;
};

}  // namespace

std::vector<Blocco> Blocchi(1, emptyRecord());
int32_t AttesaPipe_usec = 0, AttesaGlobale_usec = 0, MolAttesaGlobale = 0;
std::vector<ByteString> ParametriLinea(1);
ListaModifiche ModificheBlocco2 = ListaVuota(), ModificheBlocco3 = ListaVuota(), ModificheBlocco11 = ListaVuota();

DefinizioniSetCom LeggiDefinizioni(const QString& path) {
    DefinizioniSetCom d;
    d.blocchi.assign(1, emptyRecord());
    d.parametri.assign(1, ByteString());
    if (!ModGlobFunct::FileEsiste(path)) {
        d.problema = {path, Difetto::Manca, {}};
        return d;
    }

    const QStringList lines = LeggiFileRighe(path);
    std::vector<qsizetype> recordKeys;
    int settings = -1;
    Timing timings[] = {{"[AttesaPipe_usec]", d.attesaPipe}, {"[AttesaGlobale_usec]", d.attesaGlobale},
                        {"[MolAttesaGlobale]", d.molAttesa}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString key = lines[i].toUpper();
        if (key == QLatin1String("[MSG]")) {
            recordKeys.push_back(i);
            if (recordKeys.size() > d.blocchi.size()) d.blocchi.resize(recordKeys.size());
            readRecord(lines, i, d.blocchi[recordKeys.size() - 1]);
        } else if (key == QLatin1String("[FIRMWARE]")) {
            ++settings;
            if (static_cast<size_t>(settings) >= d.parametri.size()) d.parametri.resize(static_cast<size_t>(settings) + 1);
            if (i + 1 < lines.size())
                d.parametri[static_cast<size_t>(settings)] = ModGlobFunct::ConvertiHexInStringa(lines[i + 1].toStdString());
        } else {
            for (Timing& t : timings) {
                if (key != QString::fromLatin1(t.key).toUpper()) continue;
                t.line = i;
                if (i + 1 < lines.size())
                    if (auto v = readInteger(lines[i + 1])) t.value = *v;
            }
        }
    }

    SetComCheck check(path, lines);
    if (std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); }))
        d.problema = check.fault(Difetto::Vuoto);
    else if (ProblemaFile p = check.records(recordKeys, d.blocchi))
        d.problema = p;
    else
        d.problema = check.timings(timings[0], timings[1], timings[2]);
    return d;
}

ProblemaFile CaricaSetCom(const QString& path) {
    DefinizioniSetCom d = LeggiDefinizioni(path);
    Blocchi = std::move(d.blocchi);
    AttesaPipe_usec = d.attesaPipe;
    AttesaGlobale_usec = d.attesaGlobale;
    MolAttesaGlobale = d.molAttesa;
    ParametriLinea = std::move(d.parametri);
    return d.problema;
}

int32_t LeggiBlocco(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Blocchi.size()) return EsitoTramaErrata;
    Blocco& block = Blocchi[static_cast<size_t>(index)];
    const ByteString request = ModGlobFunct::ConvertiHexInStringa(block.Richiesta);
    if (request.empty()) return EsitoTramaErrata;
    const int32_t result = steps::readInto(request, block);
    if (result == EsitoOk) block.Risposta = ModPipe::RispostaDati;
    return result;
}

void ApplicaModifiche(Blocco& block, const ListaModifiche& edits) {
    for (const Modifica& m : edits) {
        if (m.Indice < 0 || static_cast<size_t>(m.Indice) >= block.Val.size()) continue;
        int32_t& v = block.Val[static_cast<size_t>(m.Indice)];
        if (m.Maschera <= 0)
            v = m.Valore;
        else if (m.Valore != 0)
            v |= m.Maschera;
        else
            v &= ~m.Maschera;
    }
}

bool Blocco2Confermato(const std::vector<int32_t>& letto, const std::vector<int32_t>& scritto) {
    if (letto.size() != scritto.size()) return false;
    for (size_t i = 0; i < letto.size(); ++i)
        if (i != size_t(ElementoCarburanteAttivo) && letto[i] != scritto[i]) return false;
    return true;
}

ListaModifiche ListaVuota() { return {Modifica{0, -1, 0}}; }

}  // namespace ModBlck
