// The two correction maps and the map-parameter bytes: reading them from the unit, writing the
// changed chunks and reading them back.
#include "link/LinkSteps.h"
#include "link/ModBlck.h"

namespace ModBlck {

Mappa MappaCorrezione{}, MappaCorrezioneUndo{}, MappaObd{}, MappaObdUndo{};
ParametriMappaT ParametriMappa{}, ParametriMappaUndo{};

namespace {

constexpr size_t Rows = 23;
constexpr size_t MapBytes = 552;
constexpr size_t ParameterBytes = 16;

struct Chunk {
    size_t offset;
    size_t length;
};
constexpr Chunk Chunks[] = {{0, 110}, {110, 110}, {220, 110}, {330, 110}, {440, 112}};

// Offset low byte, offset high byte, length: the payload of a chunk read, the head of a chunk write.
ByteString address(const Chunk& c) {
    return {static_cast<char>(c.offset & 0xFF), static_cast<char>(c.offset >> 8), static_cast<char>(c.length)};
}

// The unit's order: column after column, each column's 23 rows in order.
ByteString toWire(const Mappa& m) {
    ByteString wire(MapBytes, '\0');
    for (size_t k = 0; k < MapBytes; ++k) wire[k] = static_cast<char>(m[k % Rows][k / Rows]);
    return wire;
}

void fromWire(const ByteString& wire, Mappa& m) {
    for (size_t k = 0; k < MapBytes && k < wire.size(); ++k) m[k % Rows][k / Rows] = static_cast<uint8_t>(wire[k]);
}

ByteString toBytes(const ParametriMappaT& p) { return ByteString(p.begin(), p.end()); }

void fromBytes(const ByteString& b, ParametriMappaT& p) {
    for (size_t k = 0; k < ParameterBytes && k < b.size(); ++k) p[k] = static_cast<uint8_t>(b[k]);
}

// Sends a data request and keeps exactly `count` data bytes of the reply; a shorter reply fails.
int32_t request(uint8_t command, const ByteString& payload, size_t count, ByteString& data) {
    return steps::readData(CreaTrama(0x41, 0x02, command, payload), count, data);
}

// The map editor's marks, kept where its bands and columns make sense. Each lower bound is applied
// after its upper bound, so it wins.
void limitMarks(ParametriMappaT& p) {
    auto upper = [](uint8_t& b, int limit) {
        if (b >= limit) b = static_cast<uint8_t>(limit);
    };
    auto lower = [](uint8_t& b, int limit, int value) {
        if (b <= limit) b = static_cast<uint8_t>(value);
    };
    upper(p[1], 22);
    lower(p[1], 10, 11);
    upper(p[0], p[1] - 8);
    lower(p[0], 1, 2);
    upper(p[3], 21);
    lower(p[3], 4, 5);
    upper(p[2], p[3] - 3);
    lower(p[2], 2, 3);
}

// Reads a whole map (and the parameter bytes when asked). The outputs change only when every
// exchange, the closing mode command included, succeeded; a failure leaves the link in mode 2.
int32_t readMap(uint8_t readCommand, Mappa& map, ParametriMappaT* params) {
    const auto savedMode = static_cast<uint8_t>(ModPipe::RispostaModo);
    int32_t result = steps::setMode(2);
    if (result != EsitoOk) return result;
    ByteString wire;
    for (const Chunk& c : Chunks) {
        ByteString data;
        result = request(readCommand, address(c), c.length, data);
        if (result != EsitoOk) return result;
        wire += data;
    }
    ByteString paramBytes;
    if (params) {
        result = request(EcuLeggiParametriMappa, ByteString(), ParameterBytes, paramBytes);
        if (result != EsitoOk) return result;
    }
    result = steps::setMode(savedMode);
    if (result != EsitoOk) return result;

    fromWire(wire, map);
    if (params) {
        fromBytes(paramBytes, *params);
        limitMarks(*params);
    }
    return EsitoOk;
}

// Writes the chunks (and the parameter bytes) that differ from the image the unit is known to
// hold, then reads the written ones back into the new arrays. The saved link mode is sent back on
// every path. On failure the new map holds what the unit is known to hold: the new bytes of every
// chunk whose write the unit answered, the old image's bytes of the others, so the editor never
// shows a change the unit did not take. The parameters keep what the caller passed: their old image
// is only a comparison base (the map editor keeps just its own bytes in it), not the unit's bytes.
bool writeMap(uint8_t writeCommand, uint8_t readCommand, Mappa& newMap, const Mappa& oldMap,
              ParametriMappaT* newParams, const ParametriMappaT* oldParams) {
    const ByteString newWire = toWire(newMap);
    const ByteString oldWire = toWire(oldMap);
    const auto savedMode = static_cast<uint8_t>(ModPipe::RispostaModo);
    bool changed[std::size(Chunks)] = {};
    bool taken[std::size(Chunks)] = {};
    auto failure = [&] {
        ByteString known;
        for (size_t n = 0; n < std::size(Chunks); ++n)
            known += (taken[n] ? newWire : oldWire).substr(Chunks[n].offset, Chunks[n].length);
        fromWire(known, newMap);
        steps::setMode(savedMode);
        return false;
    };

    if (steps::setMode(2) != EsitoOk) return failure();
    for (size_t n = 0; n < std::size(Chunks); ++n) {
        const Chunk& c = Chunks[n];
        const ByteString bytes = newWire.substr(c.offset, c.length);
        if (bytes == oldWire.substr(c.offset, c.length)) continue;
        changed[n] = true;
        if (steps::sendCommand(writeCommand, address(c) + bytes) != EsitoOk) return failure();
        taken[n] = true;
    }
    const bool paramsChanged = newParams && oldParams && *newParams != *oldParams;
    if (paramsChanged && steps::sendCommand(EcuScriviParametriMappa, toBytes(*newParams)) != EsitoOk) return failure();

    ByteString readBack;
    for (size_t n = 0; n < std::size(Chunks); ++n) {
        const Chunk& c = Chunks[n];
        if (!changed[n]) {
            readBack += oldWire.substr(c.offset, c.length);
            continue;
        }
        ByteString data;
        if (request(readCommand, address(c), c.length, data) != EsitoOk) return failure();
        readBack += data;
    }
    ByteString paramBytes;
    if (paramsChanged && request(EcuLeggiParametriMappa, ByteString(), ParameterBytes, paramBytes) != EsitoOk)
        return failure();

    fromWire(readBack, newMap);
    if (paramsChanged) fromBytes(paramBytes, *newParams);
    steps::setMode(savedMode);
    return true;
}

}  // namespace

int32_t LeggiMappa(Mappa& map, ParametriMappaT& params) { return readMap(EcuLeggiMappa, map, &params); }

int32_t LeggiMappaObd(Mappa& map) { return readMap(EcuLeggiMappaObd, map, nullptr); }

bool ScriviMappa(Mappa& newMap, const Mappa& oldMap, ParametriMappaT& newParams, const ParametriMappaT& oldParams) {
    return writeMap(EcuScriviMappa, EcuLeggiMappa, newMap, oldMap, &newParams, &oldParams);
}

bool ScriviMappaObd(Mappa& newMap, const Mappa& oldMap) {
    return writeMap(EcuScriviMappaObd, EcuLeggiMappaObd, newMap, oldMap, nullptr, nullptr);
}

void CopiaMappa(const Mappa& src, Mappa& dst) { dst = src; }

}  // namespace ModBlck
