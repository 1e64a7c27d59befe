// The firmware image carried by the installation: flash layout, S2 records, identification and stamp.
#include "link/ModBlck.h"
#include "startup/ModMain.h"

#include <QDir>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace ModMain {

// Builds the flash image in memory from the S2 records of the firmware file and reads the
// identification out of it. CaricaImmagineFirmware drives the work: CaricaFlashIni fixes the
// address range first, DimensionaImmagineFlash sizes the buffer to it, and LeggiRecordS2 then
// decodes each record to be copied in. A byte's index in ImmagineFlash is its unit address less
// SettoriFlash[0].Inizio, so sectors and image have to come from the same load. Faults travel as a
// LoadError and end up in ProblemaImmagine.
std::array<SettoreFlash, 14> SettoriFlash{};
// The highest index into the image, one less than its length in bytes: a single sector 0x8000 to
// 0xFFFF gives 0x7FFF.
int32_t DimensioneImmagine = 0;
std::vector<uint8_t> ImmagineFlash;
// True only after a load that passed every check; a failed load can leave ImmagineFlash partly
// filled.
bool ImmagineFirmwareValida = false;

namespace {

constexpr int IdLength = 38;
constexpr int StampLength = 6;
constexpr size_t MostSectors = 14;
// S2 records carry 24-bit addresses: the unit's flash lies below 16 MB, and so does every sector.
constexpr int64_t HighestAddress = 0xFFFFFF;

// A fault that ends the loading, with the file and what is wrong in it.
struct LoadError : std::runtime_error {
    // The base class is initialised first, so it reads percorso before p is moved into problema.
    explicit LoadError(ProblemaFile p) : std::runtime_error(p.percorso.toStdString()), problema(std::move(p)) {}
    ProblemaFile problema;
};

// Being [[noreturn]], it lets callers dereference an optional straight after the check that calls
// it.
[[noreturn]] void fail(const QString& path, Difetto d, QStringList values = {}) {
    throw LoadError({path, d, std::move(values)});
}

// Hex text (no prefix) as a number; nothing when it is not hex or does not fit 32 bits.
std::optional<int64_t> hexValue(const QString& text) {
    if (text.isEmpty() || text.size() > 8) return std::nullopt;
    // Digits are checked one by one because toULongLong in base 16 would also take a "0x" prefix.
    for (const QChar c : text)
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F')) return std::nullopt;
    return static_cast<int64_t>(text.toULongLong(nullptr, 16));
}

// One sector-file field: "H" followed by eight hex digits.
std::optional<int64_t> sectorAddress(const QString& field) {
    if (field.size() != 9 || field[0].toUpper() != u'H') return std::nullopt;
    return hexValue(field.mid(1));
}

QString hex6(int64_t address) { return QStringLiteral("%1").arg(address, 6, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

std::optional<RecordS2> LeggiRecordS2(const QString& riga) {
    if (!riga.startsWith(QLatin1String("S2"))) return std::nullopt;
    const QString body = riga.mid(2).trimmed();
    // Ten digits are the least a record can have: count, three address bytes and checksum, with no
    // data.
    if (body.size() < 10 || body.size() % 2 != 0) return std::nullopt;
    QByteArray bytes;
    for (qsizetype i = 0; i < body.size(); i += 2) {
        const std::optional<int64_t> b = hexValue(body.mid(i, 2));
        if (!b) return std::nullopt;
        bytes.append(static_cast<char>(*b));
    }
    const auto count = static_cast<uint8_t>(bytes[0]);
    // The count covers everything after itself. In S206008000010276 it is 6: three address bytes,
    // two data bytes and the checksum.
    if (count != bytes.size() - 1) return std::nullopt;
    uint8_t sum = 0;
    for (qsizetype i = 0; i < bytes.size() - 1; ++i) sum += static_cast<uint8_t>(bytes[i]);
    // The checksum is the ones' complement of the low byte of the sum over count, address and
    // data: 06+00+80+00+01+02 = 89, whose complement is 76. The cast is needed because ~ works on
    // an int.
    if (static_cast<uint8_t>(~sum) != static_cast<uint8_t>(bytes.back())) return std::nullopt;
    RecordS2 r;
    r.Indirizzo = (static_cast<uint8_t>(bytes[1]) << 16) | (static_cast<uint8_t>(bytes[2]) << 8) |
                  static_cast<uint8_t>(bytes[3]);
    // Leaves out five bytes: the count, the three of the address and the checksum.
    r.Dati = bytes.mid(4, bytes.size() - 5);
    return r;
}

QStringList RigheImmagine(const QString& path, qsizetype* primaRiga) {
    const bool coded = ModBlck::FileCodificato(path);
    if (primaRiga) *primaRiga = coded ? 2 : 1;   // the coded form's marker takes the first line
    return coded ? ModBlck::LeggiFileCodificato(path) : ModBlck::LeggiFileRighe(path);
}

// One bad S2 line rejects the whole file, whereas a file without S2 lines gives an empty list.
// Other lines are skipped.
std::optional<std::vector<RecordS2>> LeggiRecordImmagine(const QString& path) {
    std::vector<RecordS2> records;
    for (const QString& line : RigheImmagine(path)) {
        if (!line.startsWith(QLatin1String("S2"))) continue;
        std::optional<RecordS2> r = LeggiRecordS2(line);
        if (!r) return std::nullopt;
        records.push_back(std::move(*r));
    }
    return records;
}

// A missing file returns quietly with both outputs untouched, so a caller that needs it must check
// first. Faults throw LoadError, and the outputs are written only once every line has passed.
void CaricaFlashIni(const QString& path, std::array<SettoreFlash, 14>& settori, int32_t& dimensione) {
    if (!ModGlobFunct::FileEsiste(path)) return;
    std::array<SettoreFlash, 14> read{};
    size_t count = 0;
    const QStringList lines = ModBlck::LeggiFileRighe(path);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString line = lines[k].trimmed();
        if (line.isEmpty()) continue;
        const QStringList where = {QString::number(k + 1), line};
        // Tested before the line is stored, so a fifteenth sector never reaches past the array.
        if (count == MostSectors) fail(path, Difetto::TroppiSettori, {QString::number(MostSectors)});
        // The first and last nine characters are the two addresses; what stands between them is
        // not looked at.
        const std::optional<int64_t> start = line.size() < 18 ? std::nullopt : sectorAddress(line.left(9));
        const std::optional<int64_t> end = line.size() < 18 ? std::nullopt : sectorAddress(line.right(9));
        if (!start || !end) fail(path, Difetto::RigaSettore, where);
        if (*start > HighestAddress || *end > HighestAddress)
            fail(path, Difetto::SettoreFuori, where + QStringList{QStringLiteral("H00000000"), QStringLiteral("H00FFFFFF")});
        if (*end < *start) fail(path, Difetto::SettoreRovesciato, where);
        // Gaps between sectors are allowed, overlaps are not. The rising order makes the first
        // Inizio and the last Fine the bounds of the whole flash.
        if (count > 0 && *start <= read[count - 1].Fine) fail(path, Difetto::SettoriDisordinati, where);
        read[count] = {static_cast<int32_t>(*start), static_cast<int32_t>(*end)};
        ++count;
    }
    if (count == 0) fail(path, Difetto::NessunSettore);
    settori = read;
    dimensione = read[count - 1].Fine - read[0].Inizio;
}

// size is the highest index, hence the extra byte. With keep the existing bytes stay and only
// added ones are zero; a negative size changes nothing.
void DimensionaImmagineFlash(int32_t size, bool keep) {
    if (size < 0) return;
    if (!keep) ImmagineFlash.clear();
    ImmagineFlash.resize(static_cast<size_t>(size) + 1, 0);
}

ByteString CaricaImmagineFirmware(const QString& path) {
    ImmagineFirmwareValida = false;
    ProblemaImmagine = {};
    try {
        if (!ModGlobFunct::FileEsiste(path)) fail(path, Difetto::Manca);
        qsizetype firstLine = 1;   // the file's line number of lines[0]
        const QStringList lines = RigheImmagine(path, &firstLine);
        if (std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); }))
            fail(path, Difetto::Vuoto);
        if (!ModGlobFunct::FileEsiste(PathFlash)) fail(PathFlash, Difetto::Manca);
        CaricaFlashIni(PathFlash, SettoriFlash, DimensioneImmagine);
        DimensionaImmagineFlash(DimensioneImmagine, false);
        // Erased flash reads 0xFF, so whatever no record writes looks erased; the identification
        // check below depends on it.
        std::fill(ImmagineFlash.begin(), ImmagineFlash.end(), 0xFF);
        const int64_t base = SettoriFlash[0].Inizio;
        const int64_t last = static_cast<int64_t>(ImmagineFlash.size()) - 1;
        const QString sectorFile = QDir::toNativeSeparators(PathFlash);

        for (qsizetype k = 0; k < lines.size(); ++k) {
            const QString& line = lines[k];
            const QString lineNumber = QString::number(k + firstLine);
            if (line.startsWith(QLatin1String("S2"))) {
                const std::optional<RecordS2> r = LeggiRecordS2(line);
                if (!r) fail(path, Difetto::RigaS2, {lineNumber});
                const int64_t offset = r->Indirizzo - base;
                // The last data byte must fit too: with last = 0x7FFF, two bytes at offset 0x7FFE
                // pass and three fail.
                if (offset < 0 || offset + r->Dati.size() - 1 > last)
                    fail(path, Difetto::RecordFuori, {lineNumber, hex6(r->Indirizzo), sectorFile});
                std::copy(r->Dati.begin(), r->Dati.end(), ImmagineFlash.begin() + offset);
            } else if (line == QLatin1String("[AdrFrmwarEcu]")) {
                if (k + 1 >= lines.size()) fail(path, Difetto::IndirizzoSenzaValore, {lineNumber});
                // Without this marker in the file, IndirizzoIdFirmware keeps the value it had.
                IndirizzoIdFirmware = lines[k + 1];
            }
        }

        const std::optional<int64_t> idAddress = hexValue(IndirizzoIdFirmware.trimmed());
        // An address that is not hex becomes -1 and so fails the same range check as one below the
        // flash.
        const int64_t idOffset = idAddress ? *idAddress - base : -1;
        if (idOffset < 0 || idOffset + IdLength - 1 > last) fail(path, Difetto::IndirizzoId, {IndirizzoIdFirmware, sectorFile});
        const auto id = ImmagineFlash.begin() + idOffset;
        // An identification that no record wrote is erased flash: there is no firmware to offer.
        if (std::all_of(id, id + StampLength, [](uint8_t b) { return b == 0xFF; }))
            fail(path, Difetto::IdentificazioneMancante, {IndirizzoIdFirmware.trimmed()});
        ImmagineFirmwareValida = true;
        return ByteString(id, id + IdLength);
    } catch (const LoadError& e) {
        ProblemaImmagine = e.problema;
        return IdFirmwareAssente;
    }
}

// ---- Firmware stamp

namespace {

uint8_t byteAt(const ByteString& id, size_t i) { return static_cast<uint8_t>(id[i]); }

QString hex2(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

// The bytes are BCD, so their hex digits are the text: 02 15 07 03 20 19 gives "02.15 -
// 07/03/2019".
QString FormattaVersioneFw(const ByteString& id) {
    if (id.size() < 12) return QStringLiteral("00.00 - 00/00/0000");
    return hex2(byteAt(id, 0)) + u'.' + hex2(byteAt(id, 1)) + QStringLiteral(" - ") + hex2(byteAt(id, 2)) + u'/' +
           hex2(byteAt(id, 3)) + u'/' + hex2(byteAt(id, 4)) + hex2(byteAt(id, 5));
}

// Gives the byte as it is, without decoding BCD: 0x15 comes back as 21. The next three readers do
// the same.
int16_t LeggiFwVersione(const ByteString& id) { return id.size() < 2 ? 0 : byteAt(id, 0); }
int16_t LeggiFwRevisione(const ByteString& id) { return id.size() < 3 ? 0 : byteAt(id, 1); }
int16_t LeggiFwGiorno(const ByteString& id) { return id.size() < 4 ? 0 : byteAt(id, 2); }
int16_t LeggiFwMese(const ByteString& id) { return id.size() < 5 ? 0 : byteAt(id, 3); }

int16_t LeggiFwAnno(const ByteString& id) {
    if (id.size() < 7) return 0;
    // Four BCD digits, high pair first; a digit that is not decimal gives no year at all.
    bool ok = false;
    // 0x20 and 0x19 join to "2019" and give 2019; 0x2A would make the conversion fail and the year
    // 0.
    const int year = (hex2(byteAt(id, 4)) + hex2(byteAt(id, 5))).toInt(&ok, 10);
    return ok ? static_cast<int16_t>(year) : 0;
}

}  // namespace ModMain
