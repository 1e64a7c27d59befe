// The firmware image carried by the installation: flash layout, S2 records, identification and stamp.
#include "link/ModBlck.h"
#include "startup/ModMain.h"

#include <stdexcept>

namespace ModMain {

std::array<SettoreFlash, 14> SettoriFlash{};
int32_t DimensioneImmagine = 0;
std::vector<uint8_t> ImmagineFlash;
bool ImmagineFirmwareValida = false;

namespace {

constexpr int IdLength = 38;

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Hex text (no prefix) as a number; throws on anything that is not hex or does not fit 32 bits.
int64_t hexValue(const QString& text) {
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 16);
    if (!ok || text.isEmpty() || text.startsWith(u'+') || text.startsWith(u'-') || v > 0xFFFFFFFFull)
        throw LoadError("not a hexadecimal number: " + text.toStdString());
    for (const QChar c : text)
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            throw LoadError("not a hexadecimal number: " + text.toStdString());
    return static_cast<int64_t>(v);
}

// One sector-file field: "H" followed by eight hex digits.
int32_t sectorAddress(const QString& field) {
    if (field.size() != 9 || field[0].toUpper() != u'H') throw LoadError("bad sector field: " + field.toStdString());
    return static_cast<int32_t>(hexValue(field.mid(1)));
}

// One S2 record: every pair hex, the byte count matching the line and the checksum (ones'
// complement of the byte sum of count, address and data) right.
struct Record {
    int64_t address = 0;
    QByteArray data;
};

Record parseS2(const QString& line) {
    const QString body = line.mid(2).trimmed();
    if (body.size() < 10 || body.size() % 2 != 0) throw LoadError("malformed S2 record");
    QByteArray bytes;
    for (qsizetype i = 0; i < body.size(); i += 2) bytes.append(static_cast<char>(hexValue(body.mid(i, 2))));
    const auto count = static_cast<uint8_t>(bytes[0]);
    if (count != bytes.size() - 1) throw LoadError("S2 byte count does not match the record");
    uint8_t sum = 0;
    for (qsizetype i = 0; i < bytes.size() - 1; ++i) sum += static_cast<uint8_t>(bytes[i]);
    if (static_cast<uint8_t>(~sum) != static_cast<uint8_t>(bytes.back())) throw LoadError("S2 checksum wrong");
    Record r;
    r.address = (static_cast<uint8_t>(bytes[1]) << 16) | (static_cast<uint8_t>(bytes[2]) << 8) |
                static_cast<uint8_t>(bytes[3]);
    r.data = bytes.mid(4, bytes.size() - 5);
    return r;
}

}  // namespace

void CaricaFlashIni(const QString& path, std::array<SettoreFlash, 14>& settori, int32_t& dimensione) {
    if (!ModGlobFunct::FileEsiste(path)) return;
    std::array<SettoreFlash, 14> read{};
    int count = 0;
    for (const QString& raw : ModBlck::LeggiFileRighe(path)) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (count == static_cast<int>(read.size())) throw LoadError("more than 14 flash sectors");
        if (line.size() < 18) throw LoadError("sector line too short: " + line.toStdString());
        SettoreFlash& s = read[static_cast<size_t>(count)];
        s.Inizio = sectorAddress(line.left(9));
        s.Fine = sectorAddress(line.right(9));
        if (s.Fine < s.Inizio) throw LoadError("sector ends before it starts: " + line.toStdString());
        ++count;
    }
    if (count == 0) throw LoadError("no flash sector");
    const int32_t size = read[static_cast<size_t>(count - 1)].Fine - read[0].Inizio;
    if (size < 0) throw LoadError("sectors out of order");
    settori = read;
    dimensione = size;
}

void DimensionaImmagineFlash(int32_t size, bool keep) {
    if (size < 0) return;
    if (!keep) ImmagineFlash.clear();
    ImmagineFlash.resize(static_cast<size_t>(size) + 1, 0);
}

ByteString CaricaImmagineFirmware(const QString& path) {
    ImmagineFirmwareValida = false;
    if (!ModGlobFunct::FileEsiste(path)) return IdFirmwareAssente;
    try {
        const QStringList lines = ModBlck::LeggiFileQualsiasi(path);
        CaricaFlashIni(PathFlash, SettoriFlash, DimensioneImmagine);
        DimensionaImmagineFlash(DimensioneImmagine, false);
        std::fill(ImmagineFlash.begin(), ImmagineFlash.end(), 0xFF);
        const int64_t base = SettoriFlash[0].Inizio;
        const int64_t last = static_cast<int64_t>(ImmagineFlash.size()) - 1;

        for (qsizetype k = 0; k < lines.size(); ++k) {
            const QString& line = lines[k];
            if (line.startsWith(QLatin1String("S2"))) {
                const Record r = parseS2(line);
                const int64_t offset = r.address - base;
                if (offset < 0 || offset + r.data.size() - 1 > last) throw LoadError("S2 record outside the flash");
                std::copy(r.data.begin(), r.data.end(), ImmagineFlash.begin() + offset);
            } else if (line == QLatin1String("[AdrFrmwarEcu]")) {
                if (k + 1 >= lines.size()) throw LoadError("[AdrFrmwarEcu] without an address");
                IndirizzoIdFirmware = lines[k + 1];
            }
        }

        const int64_t idOffset = hexValue(IndirizzoIdFirmware.trimmed()) - base;
        if (idOffset < 0 || idOffset + IdLength - 1 > last) throw LoadError("identification outside the image");
        ImmagineFirmwareValida = true;
        return ByteString(ImmagineFlash.begin() + idOffset, ImmagineFlash.begin() + idOffset + IdLength);
    } catch (const std::exception&) {
        return IdFirmwareAssente;
    }
}

// ---- Firmware stamp

namespace {

uint8_t byteAt(const ByteString& id, size_t i) { return static_cast<uint8_t>(id[i]); }

QString hex2(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

QString FormattaVersioneFw(const ByteString& id) {
    if (id.size() < 12) return QStringLiteral("00.00 - 00/00/0000");
    return hex2(byteAt(id, 0)) + u'.' + hex2(byteAt(id, 1)) + QStringLiteral(" - ") + hex2(byteAt(id, 2)) + u'/' +
           hex2(byteAt(id, 3)) + u'/' + hex2(byteAt(id, 4)) + hex2(byteAt(id, 5));
}

int16_t LeggiFwVersione(const ByteString& id) { return id.size() < 2 ? 0 : byteAt(id, 0); }
int16_t LeggiFwRevisione(const ByteString& id) { return id.size() < 3 ? 0 : byteAt(id, 1); }
int16_t LeggiFwGiorno(const ByteString& id) { return id.size() < 4 ? 0 : byteAt(id, 2); }
int16_t LeggiFwMese(const ByteString& id) { return id.size() < 5 ? 0 : byteAt(id, 3); }

int16_t LeggiFwAnno(const ByteString& id) {
    if (id.size() < 7) return 0;
    // Four BCD digits, high pair first; a digit that is not decimal gives no year at all.
    bool ok = false;
    const int year = (hex2(byteAt(id, 4)) + hex2(byteAt(id, 5))).toInt(&ok, 10);
    return ok ? static_cast<int16_t>(year) : 0;
}

}  // namespace ModMain
