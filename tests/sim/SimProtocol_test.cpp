// The simulated unit's frame table: what it answers, what it refuses, and that its replies and
// writes agree with the program's own decoder and encoder of the installed message definitions.
#include "SimFixture.h"
#include "sim/FrameReader.h"
#include "startup/ModMain.h"
#include <QTemporaryDir>

using namespace simtest;

namespace {

// One row of the frame table. The payload is what follows the command in the request, and
// dataBytes leaves out the frame around the reply's data. The live block, for example, has 95 data
// bytes in a reply of 101.
struct CommandCase {
    const char* name;
    uint8_t command;
    ByteString payload;
    int dataBytes;   // expected data bytes of the reply; -1: no reply
};

}  // namespace

// The rows run in order on the same unit, so a later row finds what the earlier writes left. No
// row sends 0x06, which is why the commands 0x07, 0x08 and 0x0A are refused here.
TEST_F(UnitTest, AnswersEveryCommandOfItsTableAndStaysSilentOtherwise) {
    // The last chunk of the map: 440 + 112 = 552 bytes, the map's whole length. The row that asks
    // for 110 bytes at 500 would end at 610 and gets no reply.
    const ByteString chunk4 = mapChunkPayload(440, 112);
    const ByteString params(16, '\x05');
    // A map write carries the chunk's offset and length and then exactly that many bytes. The row
    // with 20 bytes after a length of 110 is the refused counterpart.
    ByteString chunkWrite = mapChunkPayload(110, 110) + ByteString(110, '\x01');
    const CommandCase cases[] = {
        {"identification", 0x21, {}, 38},
        {"live block", 0x0C, {}, 95},
        {"block 2", 0x0D, {}, 7},
        {"block 3", 0x0E, {}, 75},
        {"error memory", 0x0F, {}, 64},
        {"production", 0x2B, {}, 12},
        {"changeover delays", 0x3C, {}, 24},
        {"reducer compensation", 0x36, {}, 32},
        {"gas compensation", 0x37, {}, 32},
        {"pressure compensation", 0x38, {}, 47},
        {"freeze frame", 0x1A, {}, 39},
        {"emulation", 0x41, {}, 92},
        {"map chunk 0", 0x12, mapChunkPayload(0, 110), 110},
        {"map chunk 4", 0x12, chunk4, 112},
        {"second map chunk 4", 0x16, chunk4, 112},
        {"map parameters", 0x31, {}, 16},
        {"map write", 0x13, chunkWrite, 0},
        {"parameter write", 0x32, params, 0},
        {"clear errors", 0x14, {}, 0},
        {"store", 0x15, {}, 0},
        {"command 1D", 0x1D, {}, 0},
        {"command 1E", 0x1E, {}, 0},
        {"unknown command", 0x55, {}, -1},
        {"read with a payload", 0x0E, ByteString(1, '\0'), -1},
        {"chunk past the map's end", 0x12, mapChunkPayload(500, 110), -1},
        {"chunk of no bytes", 0x16, mapChunkPayload(0, 0), -1},
        {"map write shorter than its length", 0x13, mapChunkPayload(0, 110) + ByteString(20, '\0'), -1},
        {"parameter write of 15 bytes", 0x32, ByteString(15, '\0'), -1},
        {"block write of the wrong length", 0x11, ByteString(10, '\0'), -1},
        {"flash write outside programming", 0x08, ByteString(132, '\0'), -1},
        {"end of programming outside programming", 0x0A, {}, -1},
        {"erase outside programming", 0x07, {}, -1},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = unit->reply(request(c.command, c.payload));
        if (c.dataBytes < 0) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        // The lines below dereference the reply, so a missing one has to end the test here. The
        // trace then names the row.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(uint8_t((*r)[0]), 0x42);
        EXPECT_EQ(uint8_t((*r)[1]), 0x01);
        // The two bytes before LEN are not counted; LEN itself, the command, the byte after it and
        // the checksum are. With 38 data bytes LEN is 42 and the frame has 44 bytes.
        EXPECT_EQ(uint8_t((*r)[2]), c.dataBytes + 4) << "LEN counts from itself to the end";
        EXPECT_EQ(uint8_t((*r)[3]), c.command) << "the reply names the request's command";
        EXPECT_EQ(int(r->size()), c.dataBytes + 6);
        EXPECT_EQ(ModBlck::CalcolaChecksum(*r), 0) << "the XOR of a whole reply is 0";
    }
}

TEST_F(UnitTest, IgnoresFramesThatAreNotWhole) {
    ByteString good = request(0x0C);
    ByteString badSum = good;
    // Flipping one bit of the checksum makes the XOR of the whole frame 1 instead of 0, whatever
    // the checksum was.
    badSum.back() = char(badSum.back() ^ 1);
    ByteString wrongLen = good;
    wrongLen[2] = 4;
    ByteString wrongAddress = good;
    wrongAddress[0] = 0x42;
    // The checksum is computed again over the changed bytes, so the address is the one thing wrong
    // with this frame. Without this the unit could refuse it for its checksum and the address
    // would go untested.
    wrongAddress.back() = char(ModBlck::CalcolaChecksum(wrongAddress.substr(0, 4)));
    for (const ByteString& f : {badSum, wrongLen, wrongAddress, good.substr(0, 4), ByteString()})
        EXPECT_FALSE(unit->reply(f).has_value());
}

TEST_F(UnitTest, LiveReplyStartsWithTheLogHeader) {
    const ByteString r = ask(0x0C);
    // Five header bytes, 95 data bytes and the checksum.
    ASSERT_EQ(r.size(), 101u);
    // The explicit length keeps the closing zero byte. Built from the literal alone, the string
    // would stop before it and hold four bytes.
    EXPECT_EQ(r.substr(0, 5), ByteString("\x42\x01\x63\x0C\x00", 5));
}

// Every block the unit answers decodes, with the program's decoder, into the values the unit holds,
// and the program's encoding of those values is a write the unit takes without changing anything.
TEST_F(UnitTest, RepliesAndWritesAgreeWithTheProgramsCodec) {
    // A block number with the command that reads the block and the one that writes it.
    struct Writable {
        int block;
        uint8_t read, write;
    };
    const Writable writable[] = {{2, 0x0D, 0x10}, {3, 0x0E, 0x11}, {5, 0x2B, 0x2C}, {6, 0x3C, 0x3D},
                                 {7, 0x36, 0x39}, {8, 0x37, 0x3A}, {9, 0x38, 0x3B}, {11, 0x41, 0x42}};
    // Each block makes the full circle: read, decode, compare with the unit, encode, write back,
    // compare again. A field that the codec and the unit place or scale differently breaks one of
    // the comparisons.
    for (const Writable& w : writable) {
        SCOPED_TRACE(w.block);
        Blocco b = programBlock(w.block);
        const ByteString reply = ask(w.read);
        ASSERT_TRUE(ModBlck::DecodificaMessaggio(reply, b));
        const std::vector<int32_t> held = unit->values(w.block);
        EXPECT_EQ(b.Val, held);
        // The encoder gives the data bytes alone, without header or checksum. They are therefore
        // compared with dataOf(reply), and request() has to frame them before the unit can take
        // them.
        ByteString data;
        ModBlck::CodificaMessaggio(data, b);
        EXPECT_EQ(data, dataOf(reply)) << "encode(decode(reply)) is the reply's data";
        ASSERT_TRUE(unit->reply(request(w.write, data)).has_value());
        EXPECT_EQ(unit->values(w.block), held);
    }
    // The error memory and the freeze frame are only decoded here and have no write command in
    // this test.
    for (int block : {4, 10}) {
        Blocco b = programBlock(block);
        ASSERT_TRUE(ModBlck::DecodificaMessaggio(ask(block == 4 ? 0x0F : 0x1A), b));
        EXPECT_EQ(b.Val, unit->values(block));
    }
}

TEST_F(UnitTest, WritesTakeEffectAtOnceButOnlyStoredDataSurviveARestart) {
    // The write changes the unit's working data at once. Command 0x15 is what makes them last.
    ASSERT_TRUE(writeElement(3, 0x11, sim::b3::TemperaturaCommutazione, 45));
    EXPECT_EQ(value(3, sim::b3::TemperaturaCommutazione), 45);
    unit->restart();
    EXPECT_EQ(value(3, sim::b3::TemperaturaCommutazione), 30) << "not stored: the factory value comes back";

    // Three values tell the outcomes apart: 30 is the factory value, 45 the stored one and 50 the
    // one written after the store. Reading 45 after the restart shows that the unit went back to
    // the store, neither to the factory data nor to the last write.
    ASSERT_TRUE(writeElement(3, 0x11, sim::b3::TemperaturaCommutazione, 45));
    ByteString chunk = mapChunkPayload(220, 110) + ByteString(110, '\x07');
    ASSERT_FALSE(ask(0x13, chunk).empty());
    ASSERT_FALSE(ask(0x15).empty());
    ASSERT_TRUE(writeElement(3, 0x11, sim::b3::TemperaturaCommutazione, 50));   // after the store
    unit->restart();
    EXPECT_EQ(value(3, sim::b3::TemperaturaCommutazione), 45);
    // The one store command has kept the map chunk along with the block.
    EXPECT_EQ(dataOf(ask(0x12, mapChunkPayload(220, 110))), ByteString(110, '\x07'));
}

TEST_F(UnitTest, AStateFileCarriesWhatWasStoredToTheNextRun) {
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("unit.state"));
    make(QStringLiteral("state=") + state);
    ASSERT_TRUE(writeElement(5, 0x2C, 0, 4321));
    ASSERT_FALSE(ask(0x32, ByteString(16, '\x09')).empty());
    ASSERT_FALSE(ask(0x15).empty());
    // Element 1 must come back as 42 in the next run. If the state file were written at every
    // write instead of at the store, it would come back as 77.
    ASSERT_TRUE(writeElement(5, 0x2C, 1, 77));   // written, never stored

    // A second unit built on the same state file stands for the next run of the simulator.
    make(QStringLiteral("state=") + state);
    EXPECT_EQ(value(5, 0), 4321);
    EXPECT_EQ(value(5, 1), 42);
    EXPECT_EQ(dataOf(ask(0x31)), ByteString(16, '\x09'));
}

TEST_F(UnitTest, MapsMoveInWireOrderChunks) {
    // Write each chunk with a pattern that names its offset, read them back and compare the whole map.
    ByteString whole;
    const int offsets[] = {0, 110, 220, 330, 440};
    for (int k = 0; k < 5; ++k) {
        // Four chunks of 110 bytes reach 440, and the last takes the remaining 112.
        const int length = k == 4 ? 112 : 110;
        ByteString bytes;
        // The byte wraps at 256, and the chunks start with 0, 2, 4, 6 and 8 (110 * 7 = 770, which
        // leaves 2). Chunks stored at each other's offset would therefore show in the comparison.
        for (int i = 0; i < length; ++i) bytes.push_back(char((offsets[k] + i) * 7));
        whole += bytes;
        ASSERT_FALSE(ask(0x17, mapChunkPayload(offsets[k], length) + bytes).empty());
    }
    const auto obd = unit->map(true);
    EXPECT_EQ(ByteString(obd.begin(), obd.end()), whole);
    // 0x17 has filled the second map. Had it written the first one too, the two would be equal
    // here.
    EXPECT_NE(unit->map(false), obd) << "the two maps are separate";
}

TEST_F(UnitTest, IdentificationIsTheInstalledImagesUnlessTheStampIsChanged) {
    // The image loader reads the sector file through this global path, so it has to be set before
    // the load.
    ModMain::PathFlash = binDir() + QStringLiteral("/Flash.ini");
    const ByteString image = ModMain::CaricaImmagineFirmware(binDir() + QStringLiteral("/Tessil560.frh"));
    ASSERT_EQ(image.size(), 38u);
    EXPECT_EQ(dataOf(ask(0x21)), image);

    struct StampCase {
        const char* option;
        ByteString stamp;
    };
    // "older" lowers the second byte by one and "newer" raises the first. An explicit stamp is
    // twelve hexadecimal digits, two for each of the six bytes.
    const StampCase cases[] = {
        {"stamp=older", ByteString{image[0], char(image[1] - 1), image[2], image[3], image[4], image[5]}},
        {"stamp=newer", ByteString{char(image[0] + 1), image[1], image[2], image[3], image[4], image[5]}},
        {"stamp=010015012008", ByteString("\x01\x00\x15\x01\x20\x08", 6)},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.option);
        make(QString::fromLatin1(c.option));
        const ByteString id = dataOf(ask(0x21));
        EXPECT_EQ(id.substr(0, 6), c.stamp);
        // The option replaces the six stamp bytes; the other 32 still come from the image.
        EXPECT_EQ(id.substr(6), image.substr(6));
    }
}

TEST_F(UnitTest, RejectsUnknownOrMalformedOptions) {
    const char* bad[] = {"key=maybe", "rpm=fast", "fuel=diesel", "error=40:1", "late=soon", "nonsense=1"};
    for (const char* option : bad) {
        QString error;
        EXPECT_FALSE(unit->applyOptions(QString::fromLatin1(option), &error)) << option;
        EXPECT_FALSE(error.isEmpty());
    }
    // Options are separated by commas and handled one by one: the refused rpm is recorded in
    // optionErrors(), and key=off after it still clears the key bit.
    make(QStringLiteral("rpm=fast,key=off"));
    EXPECT_FALSE(unit->optionErrors().isEmpty());
    EXPECT_EQ(value(1, sim::b1::StatoEcu) & sim::b1::BitChiave, 0) << "the good options still act";
}

// ---- Line faults: what arrives on the line for the Nth request.
TEST_F(UnitTest, LineFaultsShapeTheAnswerOfTheirRequest) {
    const ByteString live = request(0x0C);
    // One set of options and what the third of several equal requests must bring. Times are in
    // microseconds, so latems=250 becomes 250000.
    struct FaultCase {
        const char* options;
        int pieces;           // of the third answer; 0: silent
        bool goodChecksum;
        double earliestUsec;
    };
    const FaultCase cases[] = {
        {"", 1, true, 0},
        {"mute=3", 0, true, 0},
        {"mutecmd=0C", 0, true, 0},
        {"late=3,latems=250", 1, true, 250000},
        {"badsum=3", 1, false, 0},
        {"split=3,splitms=40", 2, true, 0},
        {"garbage=3", 1, true, 0},
        {"delayms=80", 1, true, 80000},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.options);
        // A new unit for each row starts the count of requests again, so that "=3" means the third
        // request below.
        make(QString::fromLatin1(c.options));
        unit->receive(live);
        unit->receive(live);
        const sim::Answer third = unit->receive(live);
        ASSERT_EQ(int(third.size()), c.pieces);
        // A silent answer has no pieces, and front() below must not be called on it.
        if (c.pieces == 0) continue;
        ByteString bytes;
        for (const auto& p : third) bytes += p.bytes;
        EXPECT_GE(third.front().afterUsec, c.earliestUsec);
        if (c.pieces == 2) {
            // splitms=40 is 40000 microseconds between the two pieces. The tolerance of 1 allows
            // for rounding in the floating-point times.
            EXPECT_NEAR(third[1].afterUsec - third[0].afterUsec, 40000, 1);
        }
        // The reader looks for frames that open with 0x42 0x01, as the unit's replies do. It must
        // still find the frame in the garbage row, and must yield none when the checksum is bad.
        sim::FrameReader reader(0x42, 0x01, 4);
        reader.feed(bytes);
        EXPECT_EQ(reader.next().has_value(), c.goodChecksum);
        const sim::Answer fourth = unit->receive(live);
        if (QString::fromLatin1(c.options).startsWith(QLatin1String("mute"))) {
            EXPECT_TRUE(fourth.empty());
        } else {
            EXPECT_EQ(fourth.size(), 1u) << "only the Nth request is hit";
        }
    }
}

// A firmware whose reply to one command has another length: every answer to it is a whole frame with half
// its data, or with the given number of data bytes fewer (none fewer: all of them); the other commands
// answer as ever.
TEST_F(UnitTest, AShortCommandIsAnsweredWithAWholeFrameOfLessData) {
    const struct {
        const char* options;
        size_t data;   // of the 12 data bytes of the production data
    } cases[] = {{"shortcmd=2B", 6}, {"shortcmd=2B:0", 12}, {"shortcmd=2B:1", 11}, {"shortcmd=2B:12", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        make(QString::fromLatin1(c.options));
        // Asked twice, because this fault belongs to the command and is not used up by one
        // request.
        for (int i = 0; i < 2; ++i) {
            const sim::Answer a = unit->receive(request(0x2B));
            ASSERT_EQ(a.size(), 1u);
            sim::FrameReader reader(0x42, 0x01, 4);
            reader.feed(a[0].bytes);
            const std::optional<ByteString> frame = reader.next();
            ASSERT_TRUE(frame.has_value());
            // Six bytes frame the data, so "2B:12" leaves a reply of 6 bytes with no data and
            // plain "2B" one of 12.
            EXPECT_EQ(frame->size(), 6u + c.data);
        }
        const sim::Answer b2 = unit->receive(request(0x0D));
        ASSERT_EQ(b2.size(), 1u);
        EXPECT_EQ(b2[0].bytes.size(), 6u + 7u);
    }
}

TEST_F(UnitTest, FaultsHitEveryRequestWhenAskedTo) {
    make(QStringLiteral("split=all,garbage=all"));
    for (int i = 0; i < 3; ++i) {
        const sim::Answer a = unit->receive(request(0x0D));
        // Both faults act on the same request, and on all three in turn: the garbage does not add
        // a piece to the two of the split.
        ASSERT_EQ(a.size(), 2u);
        sim::FrameReader reader(0x42, 0x01, 4);
        reader.feed(a[0].bytes + a[1].bytes);
        EXPECT_TRUE(reader.next().has_value());
    }
}
