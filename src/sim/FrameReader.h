// Cuts whole frames (A1 A2 LEN ... XOR, LEN + 2 bytes, XOR of all bytes 0) out of a byte stream,
// skipping garbage in front of a frame and frames whose checksum is wrong.
#pragma once
#include "startup/ModGlobFunct.h"
#include <cstdint>
#include <optional>

namespace sim {

class FrameReader {
public:
    // minLen: the smallest LEN a frame of this kind can carry.
    FrameReader(uint8_t address1, uint8_t address2, int minLen);

    void feed(const ByteString& bytes);
    // The next whole frame with a good checksum, or nothing while none is complete.
    std::optional<ByteString> next();
    void clear() { buffer_.clear(); }
    size_t pending() const { return buffer_.size(); }
    // Frames thrown away because their checksum did not match.
    int rejected() const { return rejected_; }

private:
    std::optional<ByteString> laterFrame();
    ByteString buffer_;
    uint8_t a1_, a2_;
    int minLen_;
    int rejected_ = 0;
};

// XOR of all bytes (0 for none).
uint8_t xorOf(const ByteString& s, size_t from = 0, size_t to = std::string::npos);

}  // namespace sim
