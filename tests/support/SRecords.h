// S2 records for test firmware images: a record of data at a 24-bit address.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace fake {

// An S2 record with a correct byte count and checksum, unless the deltas spoil them.
QString S2Record(uint32_t address, const QByteArray& data, int checksumDelta = 0, int countDelta = 0);

}  // namespace fake
