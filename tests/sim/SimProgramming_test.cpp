// The simulated unit being programmed: a last block padded past the end of its flash, and a power
// cycle in the middle of programming, after which the unit waits in its loader for the update,
// production data that stay the unit's own through an update, a unit left in its loader, and a reset
// in the middle of a restore.
#include "SimFixture.h"
#include "startup/ModMain.h"
#include "support/SRecords.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

namespace {

using namespace simtest;

ByteString Blocco(uint32_t address, const ByteString& data) {
    ByteString p{'\0', char(address >> 16), char(address >> 8), char(address)};
    return p + data;
}

TEST_F(UnitTest, ABlockPaddedPastTheEndOfTheFlashIsTakenWhenThePaddingIsErased) {
    // A flash from 0xFF8000 to 0xFFC04F: its last block holds 80 bytes.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")) && QDir(root.path()).mkpath(QStringLiteral("lng")));
    ASSERT_TRUE(QFile::copy(binDir() + QStringLiteral("/SetCom.ini"), root.filePath(QStringLiteral("bin/SetCom.ini"))));
    ASSERT_TRUE(QFile::copy(binDir() + QStringLiteral("/../lng/ConfigScale.ini"), root.filePath(QStringLiteral("lng/ConfigScale.ini"))));
    auto scrivi = [&](const char* nome, const QByteArray& testo) {
        QFile f(root.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    };
    scrivi("bin/Flash.ini", "H00FF8000 - H00FFC04F\r\n");
    const QByteArray id = QByteArray("\x01\x03\x12\x01\x20\x09", 6).leftJustified(38, ' ');
    scrivi("bin/Tessil560.frh", ("[AdrFrmwarEcu]\r\n00FFC000\r\n" + fake::S2Record(0xFFC000, id) + "\r\n").toLatin1());
    unit = std::make_unique<sim::ControlUnit>(sim::ControlUnit::Setup{root.filePath(QStringLiteral("bin")), &clock});
    ASSERT_TRUE(unit->valid());
    ASSERT_FALSE(ask(0x06).empty());
    ASSERT_FALSE(ask(0x07).empty());

    const ByteString dati = ByteString(80, '\x42');
    EXPECT_TRUE(ask(0x08, Blocco(0xFFC000, dati + ByteString(48, '\x00'))).empty()) << "data beyond the flash";
    EXPECT_FALSE(ask(0x08, Blocco(0xFFC000, dati + ByteString(48, '\xFF'))).empty());
    ASSERT_FALSE(ask(0x0A).empty());
    EXPECT_EQ(unit->identification(), ByteString(38, '\x42'));
}

TEST_F(UnitTest, APowerCycleDuringProgrammingLeavesTheUnitWaitingForItsFirmware) {
    const struct {
        const char* nome;
        std::vector<uint8_t> prima;
        bool inProgrammazione;
    } casi[] = {
        {"entered, not erased", {0x06}, false},
        {"erased", {0x06, 0x07}, true},
        {"erased and closed", {0x06, 0x07, 0x0A}, false},
    };
    for (const auto& c : casi) {
        make();
        for (uint8_t comando : c.prima) ASSERT_FALSE(ask(comando).empty()) << c.nome;
        unit->restart();
        EXPECT_EQ(unit->programming(), c.inProgrammazione) << c.nome;
        EXPECT_EQ(ask(0x0C).empty(), c.inProgrammazione) << c.nome << ": live block";
        // The update can always start again.
        EXPECT_FALSE(ask(0x06).empty()) << c.nome;
    }
}

}  // namespace

namespace {

using simtest::UnitTest;

TEST_F(UnitTest, TheUnitsProductionDataAreItsOwnThroughAnUpdate) {
    make(QStringLiteral("production=77:512:40:8"));
    auto production = [this] { return std::vector<int32_t>{value(5, 0), value(5, 1), value(5, 2), value(5, 3)}; };
    EXPECT_EQ(production(), (std::vector<int32_t>{77, 512, 40, 8}));
    for (uint8_t command : {0x06, 0x07, 0x0A}) ASSERT_FALSE(ask(command).empty());
    EXPECT_EQ(production(), (std::vector<int32_t>{77, 512, 40, 8})) << "the new firmware's factory data keep them";
    // Written by the program (the production-data panel), they are the unit's new ones, also through an update.
    ASSERT_TRUE(writeElement(5, 0x2C, 0, 4711));
    for (uint8_t command : {0x06, 0x07, 0x0A}) ASSERT_FALSE(ask(command).empty());
    EXPECT_EQ(production(), (std::vector<int32_t>{4711, 512, 40, 8}));
    EXPECT_FALSE(unit->applyOptions(QStringLiteral("production=1:2:3"), nullptr));
}

// A unit left in its loader by an update cut short answers only the programming commands, and runs
// again once it has been programmed to the end.
TEST_F(UnitTest, AUnitLeftInItsLoaderAnswersOnlyTheProgramming) {
    make(QStringLiteral("loader=1"));
    EXPECT_TRUE(unit->programming());
    EXPECT_TRUE(unit->firmwareIncomplete());
    EXPECT_TRUE(ask(0x21).empty()) << "identification";
    EXPECT_TRUE(ask(0x0C).empty()) << "live block";
    EXPECT_FALSE(ask(0x07).empty()) << "erase";
    EXPECT_FALSE(ask(0x0A).empty()) << "end of programming";
    EXPECT_FALSE(ask(0x21).empty());
}

// A reset that strikes while a restore is written: the frame that finds the unit reset is answered
// and taken, what was written before it and not stored is gone.
TEST_F(UnitTest, AResetBeforeAFrameLosesWhatWasNotStored) {
    const auto stored = unit->map(false);
    ASSERT_TRUE(unit->applyOptions(QStringLiteral("reset=13:2"), nullptr));
    const ByteString first(110, '\x11'), second(110, '\x22');
    ASSERT_FALSE(unit->receive(request(0x13, mapChunkPayload(0, 110) + first)).empty());
    ASSERT_FALSE(unit->receive(request(0x13, mapChunkPayload(110, 110) + second)).empty());
    const auto map = unit->map(false);
    EXPECT_TRUE(std::equal(map.begin(), map.begin() + 110, stored.begin())) << "the first chunk is lost";
    EXPECT_TRUE(std::all_of(map.begin() + 110, map.begin() + 220, [](uint8_t b) { return b == 0x22; }));
}

}  // namespace
