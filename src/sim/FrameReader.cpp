// Frame cutting for both ends of the serial line: request frames at the unit, reply frames at PrjCom.
#include "sim/FrameReader.h"

namespace sim {

uint8_t xorOf(const ByteString& s, size_t from, size_t to) {
    uint8_t x = 0;
    const size_t end = std::min(to, s.size());
    for (size_t i = from; i < end; ++i) x ^= uint8_t(s[i]);
    return x;
}

FrameReader::FrameReader(uint8_t address1, uint8_t address2, int minLen)
    : a1_(address1), a2_(address2), minLen_(minLen) {}

void FrameReader::feed(const ByteString& bytes) { buffer_ += bytes; }

std::optional<ByteString> FrameReader::next() {
    for (;;) {
        // Drop everything before the next pair of address bytes (a lone first byte at the end may
        // still be the start of one).
        size_t start = 0;
        while (start < buffer_.size()) {
            if (uint8_t(buffer_[start]) == a1_ &&
                (start + 1 == buffer_.size() || uint8_t(buffer_[start + 1]) == a2_))
                break;
            ++start;
        }
        buffer_.erase(0, start);
        if (buffer_.size() < 3) return std::nullopt;
        const int len = uint8_t(buffer_[2]);
        if (len < minLen_) {   // cannot be a frame: look for the next start
            buffer_.erase(0, 1);
            continue;
        }
        const size_t total = size_t(len) + 2;
        if (buffer_.size() < total) {
            // Garbage can look like the start of a long frame; a whole frame further on is not
            // held up behind it.
            if (auto later = laterFrame()) return later;
            return std::nullopt;
        }
        if (xorOf(buffer_, 0, total) != 0) {
            // Not a frame after all, or a corrupted one: resync from the next byte, so a real frame
            // hidden behind garbage that looked like a start is still found.
            ++rejected_;
            buffer_.erase(0, 1);
            continue;
        }
        ByteString frame = buffer_.substr(0, total);
        buffer_.erase(0, total);
        return frame;
    }
}

std::optional<ByteString> FrameReader::laterFrame() {
    for (size_t k = 1; k + 2 < buffer_.size(); ++k) {
        if (uint8_t(buffer_[k]) != a1_ || uint8_t(buffer_[k + 1]) != a2_) continue;
        const int len = uint8_t(buffer_[k + 2]);
        const size_t total = size_t(len) + 2;
        if (len < minLen_ || k + total > buffer_.size() || xorOf(buffer_, k, k + total) != 0) continue;
        ByteString frame = buffer_.substr(k, total);
        buffer_.erase(0, k + total);
        return frame;
    }
    return std::nullopt;
}

}  // namespace sim
