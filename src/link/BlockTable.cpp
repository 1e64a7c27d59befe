// The block table: reading the message definitions and link settings, reading one block, edit lists.
#include "link/LinkSteps.h"
#include "link/ModBlck.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

namespace ModBlck {

namespace {

// A whole number as the settings files write it (blanks around it allowed, a fraction rounded);
// nothing when the text is not a number or does not fit 32 bits.
std::optional<int32_t> readInteger(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    const int64_t r = ModGlobFunct::Arrotonda(v);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(r);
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

}  // namespace

std::vector<Blocco> Blocchi(1, emptyRecord());
int32_t AttesaPipe_usec = 0, AttesaGlobale_usec = 0, MolAttesaGlobale = 0;
std::vector<ByteString> ParametriLinea(1);
ListaModifiche ModificheBlocco2 = ListaVuota(), ModificheBlocco3 = ListaVuota(), ModificheBlocco11 = ListaVuota();

void CaricaSetCom(const QString& path) {
    Blocchi.assign(1, emptyRecord());
    ParametriLinea.assign(1, ByteString());
    int records = -1;
    int settings = -1;
    if (!ModGlobFunct::FileEsiste(path)) return;

    const QStringList lines = LeggiFileRighe(path);
    auto numberAfter = [&](qsizetype i, int32_t& target) {
        if (i + 1 < lines.size())
            if (auto v = readInteger(lines[i + 1])) target = *v;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString key = lines[i].toUpper();
        if (key == QLatin1String("[MSG]")) {
            ++records;
            if (static_cast<size_t>(records) >= Blocchi.size()) Blocchi.resize(static_cast<size_t>(records) + 1);
            readRecord(lines, i, Blocchi[static_cast<size_t>(records)]);
        } else if (key == QLatin1String("[ATTESAPIPE_USEC]")) {
            numberAfter(i, AttesaPipe_usec);
        } else if (key == QLatin1String("[MOLATTESAGLOBALE]")) {
            numberAfter(i, MolAttesaGlobale);
        } else if (key == QLatin1String("[ATTESAGLOBALE_USEC]")) {
            numberAfter(i, AttesaGlobale_usec);
        } else if (key == QLatin1String("[FIRMWARE]")) {
            ++settings;
            if (static_cast<size_t>(settings) >= ParametriLinea.size())
                ParametriLinea.resize(static_cast<size_t>(settings) + 1);
            if (i + 1 < lines.size())
                ParametriLinea[static_cast<size_t>(settings)] = ModGlobFunct::ConvertiHexInStringa(lines[i + 1].toStdString());
        }
    }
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

ListaModifiche ListaVuota() { return {Modifica{0, -1, 0}}; }

}  // namespace ModBlck
