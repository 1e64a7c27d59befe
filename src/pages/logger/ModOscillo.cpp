// The data logger's files (see ModOscillo.h).
#include "pages/logger/ModOscillo.h"
#include "link/ModBlck.h"
#include "startup/ModGlobFunct.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

namespace ModOscillo {

namespace {

const QByteArray CRLF = QByteArrayLiteral("\r\n");
const QString Var = QStringLiteral("[Var]");

// A whole line as an integer, or nothing.
std::optional<int64_t> intero(QByteArrayView testo) {
    int64_t v = 0;
    const char* fine = testo.data() + testo.size();
    const auto [p, ec] = std::from_chars(testo.data(), fine, v);
    if (ec != std::errc() || p != fine || testo.isEmpty()) return std::nullopt;
    return v;
}

std::optional<int64_t> intero(const QString& testo) { return intero(QByteArrayView(testo.trimmed().toLatin1())); }

// A decimal number written with either "." or "," before its decimals; "nan" and "inf" are none.
std::optional<double> decimale(QString testo) {
    testo = testo.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = testo.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Hex text, two digits per byte; nothing for an odd length or a character that is no hex digit.
std::optional<std::string> byteDaHex(QByteArrayView hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto cifra = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out(static_cast<size_t>(hex.size() / 2), '\0');
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int a = cifra(hex[i]), b = cifra(hex[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        out[static_cast<size_t>(i / 2)] = static_cast<char>(a * 16 + b);
    }
    return out;
}

bool scriviTutto(QSaveFile& f, const QByteArray& dati, QString* errore) {
    if (f.write(dati) == dati.size()) return true;
    if (errore) *errore = f.errorString();
    f.cancelWriting();
    return false;
}

bool chiudi(QSaveFile& f, QString* errore) {
    if (f.commit()) return true;
    if (errore) *errore = f.errorString();
    return false;
}

bool apri(QSaveFile& f, QString* errore) {
    if (f.open(QIODevice::WriteOnly)) return true;
    if (errore) *errore = f.errorString();
    return false;
}

}  // namespace

// ---- Trace set-up

QString NumeroTesto(int64_t v) { return (v >= 0 ? QStringLiteral(" ") : QString()) + QString::number(v) + QLatin1Char(' '); }

bool SalvaSetUpOscillo(const QString& path, const std::vector<TracciaOscillo>& tracce, QString* errore) {
    QByteArray testo;
    for (const char* riga : {"[Desc]", "id", "id_grandezza_blocco1", "Visibile", "Colore", "offset_%_altezza_video",
                             "zoom_percentuale", ""})
        testo += QByteArray(riga) + CRLF;
    for (const TracciaOscillo& t : tracce) {
        testo += Var.toLatin1() + CRLF;
        for (int64_t v : {int64_t(t.Id), int64_t(t.IdGrandezza), int64_t(t.Visibile ? -1 : 0), int64_t(t.Colore),
                          int64_t(t.OffsetPercento), int64_t(t.ZoomPercento)})
            testo += NumeroTesto(v).toLatin1() + CRLF;
        testo += CRLF;
    }
    QSaveFile f(path);
    return apri(f, errore) && scriviTutto(f, testo, errore) && chiudi(f, errore);
}

SetUpLetto CaricaSetUpOscillo(const QString& path) {
    SetUpLetto letto;
    if (!ModGlobFunct::FileEsiste(path)) return letto;
    letto.esiste = true;
    const QStringList righe = ModBlck::LeggiFileRighe(path);
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (righe[i].trimmed() != Var) continue;
        // The six lines after the marker, whatever they hold.
        TracciaOscillo t;
        const qsizetype disponibili = std::min<qsizetype>(6, righe.size() - 1 - i);
        auto campo = [&](int k) -> int32_t {
            if (k >= disponibili) return 0;
            return static_cast<int32_t>(intero(righe[i + 1 + k]).value_or(0));
        };
        t.Id = campo(0);
        t.IdGrandezza = campo(1);
        t.Visibile = disponibili > 2 && righe[i + 3].trimmed() == QLatin1String("-1");
        t.Colore = campo(3);
        t.OffsetPercento = campo(4);
        t.ZoomPercento = campo(5);
        letto.tracce.push_back(t);
        letto.ultimoTroncato = disponibili < 6;
        i += disponibili;
    }
    return letto;
}

// ---- Quantity list

bool CaricaListaGrandezze(const QString& path, int32_t numElementi, std::vector<GrandezzaOscillo>& lista,
                          std::vector<ProblemaGrandezza>& problemi) {
    if (!ModGlobFunct::FileEsiste(path)) return false;
    const QStringList righe = ModBlck::LeggiFileRighe(path);
    lista.clear();
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (righe[i] != Var) continue;
        ProblemaGrandezza problema;
        problema.riga = static_cast<int>(i + 1);
        if (righe.size() - 1 - i < 4) {
            problema.motivo = ProblemaGrandezza::Troncata;
            problemi.push_back(problema);
            break;
        }
        const auto indice = intero(righe[i + 2]);
        const auto divisore = decimale(righe[i + 3]);
        if (!indice) {
            problema.motivo = ProblemaGrandezza::IndiceNonNumerico;
        } else if (*indice < 0 || *indice >= numElementi) {
            problema.motivo = ProblemaGrandezza::FuoriBlocco;
            problema.indice = static_cast<int32_t>(std::clamp<int64_t>(*indice, INT32_MIN, INT32_MAX));
        } else if (!divisore) {
            problema.motivo = ProblemaGrandezza::DivisoreNonNumerico;
        } else if (*divisore == 0) {
            problema.motivo = ProblemaGrandezza::DivisoreZero;
        } else if (const float fattore = static_cast<float>(1.0 / *divisore); !std::isfinite(fattore) || fattore == 0) {
            // So small or so large that its single-precision factor is infinite or nothing.
            problema.motivo = ProblemaGrandezza::DivisoreFuoriScala;
        } else {
            lista.push_back({righe[i + 1], static_cast<int32_t>(*indice), fattore, righe[i + 4]});
            i += 4;
            continue;
        }
        problemi.push_back(problema);
        i += 4;
    }
    return true;
}

// ---- Frame log

namespace {

const QByteArray IntestazioneLog = "0 TimerApi_uSec ";
constexpr QByteArrayView MarcatoreMem1("CMD_READ_MEM1"), MarcatoreObd("CMD_READ_OBD_DATA");

bool Marcatore(QByteArrayView riga) { return riga == MarcatoreMem1 || riga == MarcatoreObd; }

// The lines of a log: CR LF ends, a bare LF taken too, as in every text file the program reads (a log
// whose line ends a copy changed is still shown). A final line end gives a last, empty line.
std::vector<QByteArrayView> RigheLog(const QByteArray& dati) {
    std::vector<QByteArrayView> righe;
    righe.reserve(static_cast<size_t>(dati.size() / 60 + 1));   // a log's lines average about 80 bytes
    for (qsizetype inizio = 0;;) {
        const qsizetype fine = dati.indexOf('\n', inizio);
        QByteArrayView riga(dati.constData() + inizio, (fine < 0 ? dati.size() : fine) - inizio);
        if (riga.endsWith('\r')) riga.chop(1);
        righe.push_back(riga);
        if (fine < 0) break;
        inizio = fine + 1;
    }
    return righe;
}

// A log begins with the header its writer always writes (as much of it as a log cut short within it
// holds), or, a log whose header was lost, holds the marker of a record at least.
bool DiUnLog(const QByteArray& dati, const std::vector<QByteArrayView>& righe) {
    return dati.startsWith(IntestazioneLog) || (!dati.isEmpty() && IntestazioneLog.startsWith(dati)) ||
           std::any_of(righe.begin(), righe.end(), Marcatore);
}

}  // namespace

bool EUnLog(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray dati = f.readAll();
    return DiUnLog(dati, RigheLog(dati));
}

uint8_t CalcolaXor(const std::string& bytes) {
    uint8_t x = 0;
    for (char c : bytes) x ^= static_cast<uint8_t>(c);
    return x;
}

bool SalvaFileLogger(const ModBlck::RegistrazioneTrame& trame, const QString& path, const Avanzamento& avanzamento,
                     QString* errore) {
    QSaveFile f(path);
    if (!apri(f, errore)) return false;
    const int32_t ultima = trame.Numero() - 1;
    const int32_t origine = trame.TempoMs(0);
    QByteArray testo = IntestazioneLog + QByteArray::number(origine) + " Now " +
                       QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toUtf8() + CRLF;
    if (avanzamento.progresso) avanzamento.progresso(0);
    for (int32_t i = 1; i <= ultima; ++i) {
        const QByteArray tempo = QByteArray::number(static_cast<int64_t>(trame.TempoMs(i)) - origine);
        const ByteString risposta = trame.Risposta(i);
        testo += MarcatoreMem1.toByteArray() + CRLF;
        testo += tempo + " T 4102032161" + CRLF;
        testo += tempo + " R " + QByteArray(risposta.data(), static_cast<qsizetype>(risposta.size())).toHex().toUpper() + CRLF;
        if (testo.size() > (1 << 20)) {
            if (!scriviTutto(f, testo, errore)) return false;
            testo.clear();
        }
        if (avanzamento.progresso) avanzamento.progresso(static_cast<double>(i) / ultima);
        if (avanzamento.eventi) avanzamento.eventi();
    }
    return scriviTutto(f, testo, errore) && chiudi(f, errore);
}

LogLetto CaricaFileLogger(CampioniLogger& campioni, const QString& path, const std::vector<TracciaOscillo>& tracce,
                          const Avanzamento& avanzamento) {
    campioni.assign(1, 0);
    QByteArray dati;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        dati = f.readAll();
    }
    const std::vector<QByteArrayView> righe = RigheLog(dati);
    if (!DiUnLog(dati, righe)) return {false, false};

    Blocco lavoro = ModBlck::Blocchi.size() > BloccoMisure ? ModBlck::Blocchi[BloccoMisure] : Blocco();
    campioni.clear();
    campioni.reserve(righe.size() / 3 * SlotPerCampione);
    std::array<int32_t, 8> precedenti{};
    const size_t ultima = righe.size() - 1;
    int contatoreEventi = 0;
    const double passo = ultima > 0 ? 1.0 / static_cast<double>(ultima) : 0.0;
    bool rispostaUltimaLetta = false;   // the last line is the reply of a record read
    if (avanzamento.progresso) avanzamento.progresso(0);

    for (size_t j = 0; j + 2 <= ultima; ++j) {
        const bool mem1 = righe[j] == MarcatoreMem1;
        if (!mem1 && righe[j] != MarcatoreObd) continue;
        if (avanzamento.progresso && (j & 0x3FF) == 0) avanzamento.progresso(passo * static_cast<double>(j));

        // "time R reply": three fields split at single spaces, the third taking any further spaces.
        const QByteArrayView record = righe[j + 2];
        const qsizetype s1 = record.indexOf(' ');
        const qsizetype s2 = s1 < 0 ? -1 : record.indexOf(' ', s1 + 1);
        if (s1 <= 0 || s2 < 0 || s2 == s1 + 1 || s2 + 1 >= record.size()) continue;
        const QByteArrayView risposta = record.sliced(s2 + 1);
        if (!risposta.startsWith(QByteArrayView(mem1 ? "4201630C00" : "4201584400"))) continue;
        // A time that is not a number skips the record: put at 0 it would run the log's times backwards.
        const auto tempo = intero(record.first(s1));
        const auto byte = byteDaHex(risposta);
        if (!tempo || *tempo < INT32_MIN || *tempo > INT32_MAX || !byte || CalcolaXor(*byte) != 0) continue;

        if (mem1) {
            // The message loop runs at the second accepted record, then once every 2001.
            if (contatoreEventi < 0) {
                contatoreEventi = 2000;
                if (avanzamento.eventi) avanzamento.eventi();
                if (avanzamento.interrompi && avanzamento.interrompi()) {
                    campioni.assign(1, 0);
                    return {true, false};
                }
            }
            --contatoreEventi;
            // A reply cut short is skipped whole: the values it lacks would be another frame's.
            if (!ModBlck::DecodificaValori(*byte, lavoro)) continue;
            for (size_t k = 0; k < precedenti.size(); ++k) {
                const int32_t e = k < tracce.size() ? tracce[k].IdGrandezza : -1;
                precedenti[k] = e >= 0 && static_cast<size_t>(e) < lavoro.Val.size() ? lavoro.Val[static_cast<size_t>(e)] : 0;
            }
        }
        campioni.push_back(static_cast<int32_t>(*tempo));
        campioni.insert(campioni.end(), precedenti.begin(), precedenti.end());
        rispostaUltimaLetta = j + 2 == ultima;
    }
    if (campioni.empty()) campioni.assign(1, 0);
    if (avanzamento.progresso) avanzamento.progresso(1);

    // Cut short: a marker on one of the last two lines has no reply line; a last line without its line
    // end is cut in two unless it is the reply just read.
    LogLetto letto{true, false};
    const bool terminato = dati.endsWith('\n');
    // (A file that ends with a line end has an empty last line past its last line.)
    const size_t senzaRisposta = terminato ? 2 : 1;
    for (size_t j = ultima >= senzaRisposta ? ultima - senzaRisposta : 0; j <= ultima; ++j)
        if (Marcatore(righe[j])) letto.finisceInAnticipo = true;
    if (!dati.isEmpty() && !terminato && !rispostaUltimaLetta) letto.finisceInAnticipo = true;
    return letto;
}

// ---- Table of samples

QString IntestazioneCsv(const std::vector<TracciaOscillo>& tracce) {
    QStringList nomi;
    for (const TracciaOscillo& t : tracce) nomi << t.Nome;
    return QStringLiteral("Time,") + nomi.join(QLatin1Char(','));
}

QString RigaCsv(const CampioniLogger& campioni, int32_t campione) {
    QStringList valori;
    for (int k = 0; k < SlotPerCampione; ++k)
        valori << QString::number(campioni[static_cast<size_t>(campione) * SlotPerCampione + static_cast<size_t>(k)]);
    return valori.join(QLatin1Char(','));
}

bool SalvaCsv(const QString& path, const CampioniLogger& campioni, const std::vector<TracciaOscillo>& tracce,
              QString* errore) {
    QByteArray testo = IntestazioneCsv(tracce).toUtf8() + CRLF;
    for (int32_t s = 0; s < NumCampioni(campioni); ++s) testo += RigaCsv(campioni, s).toLatin1() + CRLF;
    QSaveFile f(path);
    return apri(f, errore) && scriviTutto(f, testo, errore) && chiudi(f, errore);
}

}  // namespace ModOscillo
