// Motorola S2 record lines for test images: a 24-bit address, the data, a right byte count and checksum.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace srecord {

inline QString S2(uint32_t address, const QByteArray& data) {
    QByteArray body;
    body.append(char(data.size() + 4));
    body.append(char(address >> 16));
    body.append(char(address >> 8));
    body.append(char(address));
    body += data;
    uint8_t sum = 0;
    for (const char c : body) sum += uint8_t(c);
    body.append(char(uint8_t(~sum)));
    return QStringLiteral("S2") + QString::fromLatin1(body.toHex().toUpper());
}

}  // namespace srecord
