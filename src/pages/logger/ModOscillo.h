// The data logger's files: the trace set-up (OsciSetUp.ini), the quantity list (OsciList.ini), the
// frame log (.vfl) with its reader into the sample array, and the table of samples (.csv).
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace ModBlck {
class RegistrazioneTrame;
}

// One trace of the plot, bound to one value of the live block.
struct TracciaOscillo {
    int32_t Id = 0;
    int32_t IdGrandezza = 0;   // element of block 1 the trace shows
    bool Visibile = false;
    int32_t Colore = 0;          // colour number
    int32_t OffsetPercento = 0;  // baseline, % of the plot height from its top
    int32_t ZoomPercento = 0;
    // From the quantity list when a quantity is bound:
    float Fattore = 0;
    QString Unita;
    QString Nome;
};

// One entry of the quantity list.
struct GrandezzaOscillo {
    QString Nome;
    int32_t Id = 0;
    float Fattore = 0;   // 1 / divisor
    QString Unita;
};

// The samples of a log: nine slots per sample (time in ms from the first frame, then the values of
// traces 0 to 7); a single 0 when there is none.
using CampioniLogger = std::vector<int32_t>;
constexpr int SlotPerCampione = 9;
inline int32_t NumCampioni(const CampioniLogger& c) {
    return c.size() >= SlotPerCampione ? static_cast<int32_t>(c.size() / SlotPerCampione) : 0;
}

namespace ModOscillo {

// Progress of a long file operation (0 to 1), the moments it lets the message loop run, and, asked
// after each of those, whether a read is to stop there (something it depends on changed meanwhile).
struct Avanzamento {
    std::function<void(double)> progresso;
    std::function<void()> eventi;
    std::function<bool()> interrompi;
};

// ---- Trace set-up

// The set-up file's number form: a space before a number that is not negative, one after every number.
QString NumeroTesto(int64_t v);
// Writes the set-up of `tracce`, replacing the file; false with the reason when it cannot be written.
bool SalvaSetUpOscillo(const QString& path, const std::vector<TracciaOscillo>& tracce, QString* errore = nullptr);

struct SetUpLetto {
    bool esiste = false;
    std::vector<TracciaOscillo> tracce;   // one per "[Var]" record, in file order
    bool ultimoTroncato = false;          // the file ends inside the last record
};
// Reads the set-up file; every failure is absorbed (a value that is not a number reads 0).
SetUpLetto CaricaSetUpOscillo(const QString& path);

// ---- Quantity list

struct ProblemaGrandezza {
    int riga = 0;          // 1-based line of the entry's "[Var]"
    enum Motivo { IndiceNonNumerico, DivisoreNonNumerico, DivisoreZero, FuoriBlocco, Troncata, DivisoreFuoriScala } motivo{};
    int32_t indice = 0;    // the element, for FuoriBlocco
};
// Reads the quantity list into `lista` (replaced when the file exists). An entry whose index or
// divisor is not a number ("nan" and "inf" are none), whose divisor is 0 or gives no finite,
// non-zero single-precision factor, whose element is outside the live block (0 to
// numElementi - 1) or that the file cuts short is skipped and named in `problemi`.
bool CaricaListaGrandezze(const QString& path, int32_t numElementi, std::vector<GrandezzaOscillo>& lista,
                          std::vector<ProblemaGrandezza>& problemi);

// ---- Frame log

// XOR of every byte (0 for an intact reply frame, checksum included).
uint8_t CalcolaXor(const std::string& bytes);
// Writes the recording as a frame log: the first frame gives the time origin, every later one a
// record. False with the reason when the file cannot be written whole.
bool SalvaFileLogger(const ModBlck::RegistrazioneTrame& trame, const QString& path, const Avanzamento& avanzamento,
                     QString* errore = nullptr);
// Whether the file is a frame log: it begins with the header the writer always writes, or holds a
// record's marker at least (a log whose header was damaged). Random bytes, a configuration file or an
// empty file are none.
bool EUnLog(const QString& path);
// Reads a frame log into samples, the values bound to the traces' quantities. Decodes the replies
// without touching the live data or the recording. A missing or unreadable file, or one that is no
// log (EUnLog), gives no sample; a record that fails its checks (marker, three fields, time, reply
// header, hex, checksum, length) is skipped. A read told to stop gives no sample. Says whether the file
// was a log, and whether it ends early: inside a record (its marker with no reply line after it, or a
// last line without its line end that is not a whole reply), as a file cut short does; the writer
// always ends a log with a whole record.
struct LogLetto {
    bool log = false;
    bool finisceInAnticipo = false;
};
LogLetto CaricaFileLogger(CampioniLogger& campioni, const QString& path, const std::vector<TracciaOscillo>& tracce,
                          const Avanzamento& avanzamento);

// ---- Table of samples

QString IntestazioneCsv(const std::vector<TracciaOscillo>& tracce);
QString RigaCsv(const CampioniLogger& campioni, int32_t campione);
bool SalvaCsv(const QString& path, const CampioniLogger& campioni, const std::vector<TracciaOscillo>& tracce,
              QString* errore = nullptr);

}  // namespace ModOscillo
