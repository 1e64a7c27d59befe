// Cutting reply frames out of what a serial line delivers: pieces, garbage, corrupted frames.
#include "link/ModBlck.h"
#include "sim/FrameReader.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

ByteString reply(uint8_t command, const ByteString& data) {
    ByteString f{char(0x42), char(0x01), char(data.size() + 4), char(command), '\0'};
    f += data;
    f.push_back(char(ModBlck::CalcolaChecksum(f)));
    return f;
}

struct StreamCase {
    const char* name;
    std::vector<ByteString> pieces;    // fed one after another
    std::vector<ByteString> expected;  // frames that come out, in order
};

}  // namespace

TEST(FrameReader, CutsWholeGoodFramesOutOfAnyStream) {
    const ByteString a = reply(0x0D, ByteString("\x00\x00\x48\x00\x00\x00\x00", 7));
    const ByteString b = reply(0x21, ByteString(38, 'x'));
    ByteString corrupted = a;
    corrupted[6] = char(corrupted[6] ^ 0x10);
    // Garbage that looks like the start of a long frame, with a real frame hidden inside it.
    const ByteString falseStart = ByteString("\x42\x01\xF0", 3) + a;
    const StreamCase cases[] = {
        {"one frame", {a}, {a}},
        {"two frames in one read", {a + b}, {a, b}},
        {"a frame in three pieces", {a.substr(0, 2), a.substr(2, 5), a.substr(7)}, {a}},
        {"garbage before a frame", {ByteString("\x00\x13\x41\xFF", 4) + a}, {a}},
        {"an address byte at the end of a read", {ByteString("\x07\x42", 2), a.substr(1)}, {a}},
        {"a corrupted frame, then a good one", {corrupted, b}, {b}},
        {"a false start hiding a frame", {falseStart}, {a}},
        {"a length too small for a reply", {ByteString("\x42\x01\x02\x00", 4) + a}, {a}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::FrameReader reader(0x42, 0x01, 4);
        std::vector<ByteString> got;
        for (const ByteString& p : c.pieces) {
            reader.feed(p);
            while (auto f = reader.next()) got.push_back(*f);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(FrameReader, CountsTheFramesItThrowsAway) {
    ByteString bad = reply(0x0C, ByteString(10, '\x01'));
    bad.back() = char(bad.back() ^ 0xFF);
    sim::FrameReader reader(0x42, 0x01, 4);
    reader.feed(bad);
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_EQ(reader.rejected(), 1);
}
