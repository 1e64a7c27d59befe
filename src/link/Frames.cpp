// Control-unit frames: the one builder and the XOR checksum.
#include "link/ModBlck.h"

namespace ModBlck {

namespace {
constexpr size_t LongestPayload = 252;   // LEN = payload + 3 must fit in one byte
}

uint8_t CalcolaChecksum(const ByteString& s) {
    uint8_t x = 0;
    for (const char c : s) x ^= static_cast<uint8_t>(c);
    return x;
}

ByteString CreaTrama(uint8_t a1, uint8_t a2, uint8_t command, const ByteString& payload) {
    if (payload.size() > LongestPayload) return ByteString();
    ByteString frame;
    frame.reserve(payload.size() + 5);
    frame.push_back(static_cast<char>(a1));
    frame.push_back(static_cast<char>(a2));
    frame.push_back(static_cast<char>(payload.size() + 3));
    frame.push_back(static_cast<char>(command));
    frame += payload;
    frame.push_back(static_cast<char>(CalcolaChecksum(frame)));
    return frame;
}

}  // namespace ModBlck
