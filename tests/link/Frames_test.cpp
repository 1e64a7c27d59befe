// Control-unit frames: layout, length limit and checksum.
#include "link/ModBlck.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>

using fake::bytes;
using fake::hex;

// The third byte counts itself, the command, the payload and the checksum, so it is the payload
// length plus 3: 03 with no payload, 06 with the three payload bytes of the map chunk.
TEST(CreaTrama, Layout) {
    const struct {
        uint8_t command;
        const char* payload;
        const char* frame;
    } cases[] = {
        {0x21, "", "41 02 03 21 61"},                 // identification read
        {0x12, "B8 01 70", "41 02 06 12 B8 01 70 9E"},  // last map chunk
        {0x0E, "", "41 02 03 0E 4E"},
        {0x15, "", "41 02 03 15 55"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(ModBlck::CreaTrama(0x41, 0x02, c.command, bytes(c.payload))), c.frame);
}

// The length byte sets the limit: 252 + 3 = 255 (FF) still fits, 253 would need 256. CreaTrama
// then returns an empty string, not a cut frame, so callers can tell by emptiness.
TEST(CreaTrama, LongestPayloadAndOneMore) {
    const ByteString longest(252, '\x11');
    const ByteString frame = ModBlck::CreaTrama(0x41, 0x02, 0x13, longest);
    ASSERT_EQ(frame.size(), 257u);
    EXPECT_EQ(static_cast<uint8_t>(frame[2]), 0xFF);
    EXPECT_EQ(ModBlck::CalcolaChecksum(frame), 0);   // the last byte closes the XOR
    EXPECT_EQ(ModBlck::CreaTrama(0x41, 0x02, 0x13, ByteString(253, '\x11')), ByteString());
}

TEST(CalcolaChecksum, XorOfAllBytes) {
    EXPECT_EQ(ModBlck::CalcolaChecksum(ByteString()), 0);
    EXPECT_EQ(ModBlck::CalcolaChecksum(bytes("A5")), 0xA5);
    EXPECT_EQ(ModBlck::CalcolaChecksum(bytes("41 02 03 21")), 0x61);
    EXPECT_EQ(ModBlck::CalcolaChecksum(bytes("FF FF")), 0x00);
}
