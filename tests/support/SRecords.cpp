// S2 records for test firmware images.
#include "support/SRecords.h"

namespace fake {

// Assembles the record as raw bytes, sums them, then hex-encodes the lot; no line ending is added.
QString S2Record(uint32_t address, const QByteArray& data, int checksumDelta, int countDelta) {
    QByteArray body;
    // Counts three address bytes and the checksum too: 16 data bytes give 0x14.
    body.append(static_cast<char>(data.size() + 4 + countDelta));
    body.append(static_cast<char>(address >> 16));
    body.append(static_cast<char>(address >> 8));
    body.append(static_cast<char>(address));
    body += data;
    uint8_t sum = 0;
    for (const char c : body) sum += static_cast<uint8_t>(c);
    // The sum already covers countDelta, so a spoiled count alone keeps a matching checksum.
    body.append(static_cast<char>(static_cast<uint8_t>(~sum) + checksumDelta));
    return QStringLiteral("S2") + QString::fromLatin1(body.toHex().toUpper());
}

}  // namespace fake
