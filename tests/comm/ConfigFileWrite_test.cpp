// Writing a configuration file to the unit: the frames of each request, the default-file adaptation,
// the old-firmware parameter rule, the changeover around the writes, and bad files refused before
// anything is sent.
#include "ConfigFileFixture.h"

#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"

#include <QFile>
#include <algorithm>

using namespace cfgtest;
using ConfigFile::Esito;

namespace {

// Each entry is the three-byte prefix of one map write. With the low byte first, the first two
// bytes advance by the third byte of the entry before: 0 + 110 = 110 (6E), then 220 (DC), 330
// (014A) and 440 (01B8). The last entry carries 112 (70) instead of 110, so the order and the
// prefixes belong together.
const char* const Chunks[5] = {"00 00 6E", "6E 00 6E", "DC 00 6E", "4A 01 6E", "B8 01 70"};

// Each test starts from a complete file made of the replies a unit would give. A test changes
// sections or the file's lines, writes the file again and runs the load; the recorded traffic of
// the fake link is then compared with frames built here from the same sections. A change to
// sections has no effect until writeConfig puts it in the file.
class WriteTest : public ConfigFileTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because unitSections, path and writeConfig belong to the
        // fixture it prepares.
        ConfigFileTest::SetUp();
        sections = unitSections();
        file = path("Kest.var");
        writeConfig(file, sections);
    }

    // Gives the data bytes of a section without the reply framing. The map's at() throws for an
    // unknown header, so a mistyped name or a section erased earlier in the test stops it instead
    // of giving empty data.
    ByteString data(const std::string& header) const { return fake::replyData(sections.at(header)); }

    // The frames of the whole table in the order they are sent, for a request code.
    std::vector<std::string> expectedFrames(int32_t code, const ByteString& blk3, const ByteString& blk5Frame) const {
        // With code RicCaricaFile this gives 18 frames: blocks 2 and 3, the parameters, ten map
        // chunks and five tables. RicRipristinaMappe gives 12 (block 2, parameters, maps) and code
        // 9 gives 7 (blocks 2 and 3, five tables). An argument for a frame that the code leaves
        // out is not used, so callers pass {} there.
        std::vector<std::string> t;
        ByteString b2 = data("[BLK_2]");
        // The first two bytes go as zero whatever the file holds, so the expected frame is built
        // from a changed copy and its checksum must cover the zeros.
        b2[0] = b2[1] = 0;
        t.push_back(fake::frameText(EcuScriviBlocco2, b2));
        if (code != RicRipristinaMappe) t.push_back(fake::frameText(EcuScriviBlocco3, blk3));
        if (code != 9) {
            t.push_back(fake::frameText(blk5Frame));
            for (int k = 0; k < 5; ++k)
                t.push_back(fake::frameText(EcuScriviMappa, fake::bytes(Chunks[k]) + data(chunkHeader("[MAP_", k))));
            // The second map uses the same five prefixes as the first; the command alone tells the
            // unit which map a chunk belongs to.
            for (int k = 0; k < 5; ++k)
                t.push_back(fake::frameText(EcuScriviMappaObd, fake::bytes(Chunks[k]) + data(chunkHeader("[ADAT_", k))));
        }
        if (code != RicRipristinaMappe) {
            // The order is that of the writes, not of the block numbers: block 8 goes before block
            // 7. The traces are compared element by element, so sorting these lines would break
            // the tests.
            t.push_back(fake::frameText(EcuScriviBlocco6, data("[RIT_COM]")));
            t.push_back(fake::frameText(EcuScriviBlocco8, data("[COM_GAS]")));
            t.push_back(fake::frameText(EcuScriviBlocco7, data("[COM_RID]")));
            t.push_back(fake::frameText(EcuScriviBlocco9, data("[COM_PRESS]")));
            t.push_back(fake::frameText(EcuScriviBlocco11, data("[EMULA_LAMBDA]")));
        }
        return t;
    }
    // Adds what surrounds the section frames: mode 2 before the first one, then the store command
    // between a longer wait and the return to the normal wait, and mode 5 last. The longer wait
    // has to be set before the store command and taken back after it.
    std::vector<std::string> wrapped(std::vector<std::string> frames) const {
        frames.insert(frames.begin(), fake::modeText(2));
        for (const std::string& s : {fake::longWaitText(), fake::frameText(EcuMemorizza), fake::normalWaitText(),
                                     fake::modeText(5)})
            frames.push_back(s);
        return frames;
    }
    ByteString ownParametersFrame() const { return fake::unitRequest(EcuScriviParametriMappa, data("[BLK_5]")); }

    // The block-3 data that a write with command 0x11 carried.
    ByteString writtenBlock3() const {
        // A frame has four bytes up to and including the command at index 3, then the data, then
        // one checksum byte, so the data length is the size minus 5. The first match is returned:
        // a test that loads several times must clear the recording in between or it reads an old
        // frame.
        for (const ByteString& f : link->unitFrames())
            if (uint8_t(f[3]) == EcuScriviBlocco3) return f.substr(4, f.size() - 5);
        return {};
    }
    // Returns the whole frame, unlike writtenBlock3, so that a comparison covers the header and
    // the checksum too. An empty result means that no parameter frame was sent.
    ByteString writtenParameters() const {
        for (const ByteString& f : link->unitFrames())
            if (uint8_t(f[3]) == EcuScriviParametriMappa) return f;
        return {};
    }

    std::map<std::string, ByteString> sections;
    QString file;
};

}  // namespace

TEST_F(WriteTest, WholeConfigurationSendsEighteenFramesAndTheStoreCommand) {
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile), Esito::Riuscito);
    EXPECT_EQ(link->trace(), wrapped(expectedFrames(RicCaricaFile, data("[BLK_3]"), ownParametersFrame())));
    EXPECT_EQ(link->storeCount, 1);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(WriteTest, MapResetWritesBlockTwoParametersAndMapsKeepingTheParameterPage) {
    for (int k = 0; k < 16; ++k) ModBlck::ParametriMappa[k] = uint8_t(0x50 + k);
    // Data bytes 0..9 from the file, 10..15 from the program's parameter page, a fresh checksum.
    ByteString params = data("[BLK_5]").substr(0, 10) + fake::bytes("5A 5B 5C 5D 5E 5F");
    // No block 3 is expected for this code, hence the empty argument. The parameter frame is
    // compared whole, which shows that its checksum was made after bytes 10 to 15 were replaced.
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, RicRipristinaMappe), Esito::Riuscito);
    EXPECT_EQ(link->trace(), wrapped(expectedFrames(RicRipristinaMappe, {}, fake::unitRequest(EcuScriviParametriMappa, params))));
}

TEST_F(WriteTest, CodeNineWritesEverythingButTheMaps) {
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, 9), Esito::Riuscito);
    EXPECT_EQ(link->trace(), wrapped(expectedFrames(9, data("[BLK_3]"), {})));
}

TEST_F(WriteTest, TheCodeIsTakenFromThePendingRequestByDefault) {
    // The call below has no code argument. The frame count tells the codes apart: 13 with the
    // store command for a map reset, against 19 for a whole configuration.
    ModMain::RichiestaPendente = RicRipristinaMappe;
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file), Esito::Riuscito);
    EXPECT_EQ(link->unitFrames().size(), 1u + 1u + 10u + 1u);   // block 2, parameters, maps, store
}

TEST_F(WriteTest, BlockTwoAlwaysGoesWithItsFirstTwoBytesZero) {
    ByteString b2 = data("[BLK_2]");
    b2[0] = 3;
    b2[1] = 3;
    // The reply is built anew around the changed data so that its checksum matches; otherwise the
    // file would be refused before the zeroing could be seen.
    sections["[BLK_2]"] = fake::unitReply(0x0D, b2);
    writeConfig(file, sections);
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile), Esito::Riuscito);
    const ByteString sent = link->unitFrames().at(0);
    ASSERT_EQ(uint8_t(sent[3]), EcuScriviBlocco2);
    // The third data byte is compared as well, to show that the zeroing stops after two bytes.
    EXPECT_EQ(fake::hex(sent.substr(4, 3)), fake::hex(ByteString{0, 0, b2[2]}));
}

// Default files adapt block 3 to the unit (its cylinder count, injectors on), but only under the
// exact installed path.
TEST_F(WriteTest, DefaultFileAdaptationAppliesOnlyOnTheExactInstalledPath) {
    struct Case {
        const char* name;
        QString file;
        int32_t maxCylinders;
        bool adapted;
        const char* coilsCylinders;   // data bytes 0, 1 written
        const char* states;           // data bytes 14..21 written
    };
    // The eight injector states as the file has them, the expected value where a case gives no
    // states of its own.
    const ByteString fileStates = data("[BLK_3]").substr(14, 8);
    // The states are filled from the end: with six cylinders the first 8 - 6 = 2 bytes are 00 and
    // the other six 01, with two cylinders just the last two are 01. A unit count of 0 cannot be
    // used, so the file's own count of 4 stays and the last four states are on. The last two cases
    // offer a valid count of 6 and must still keep the file's bytes.
    const Case cases[] = {
        {"LPG default, six-cylinder unit", ModMain::PathXarGpl, 6, true, "06 06", "00 00 01 01 01 01 01 01"},
        {"CNG default, eight-cylinder unit", ModMain::PathXarCng, 8, true, "08 08", "01 01 01 01 01 01 01 01"},
        {"LPG default, unit count out of range", ModMain::PathXarGpl, 0, true, "04 04", "00 00 00 00 01 01 01 01"},
        {"LPG default, two cylinders", ModMain::PathXarGpl, 2, true, "02 02", "00 00 00 00 00 00 01 01"},
        {"a copy of the default file", path("lng/copy.xar"), 6, false, "04 04", nullptr},
        {"the default name in other case", path("lng/SELVO.xar"), 6, false, "04 04", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.file, sections);
        // This value in the program's image of the production block is where the adaptation takes
        // the unit's cylinder count from; the fake unit itself is not changed.
        ModBlck::Blocchi[BloccoProduzione].Val[6] = c.maxCylinders;
        // Without this, writtenBlock3 would return the frame of the first case in each later one.
        link->clearRecording();
        ASSERT_EQ(ConfigFile::CaricaFileInCentralina(c.file, RicCaricaFile), Esito::Riuscito);
        const ByteString b3 = writtenBlock3();
        // Checked before the slices below, since substr throws when its start lies past the end.
        ASSERT_EQ(b3.size(), data("[BLK_3]").size());
        EXPECT_EQ(fake::hex(b3.substr(0, 2)), fake::hex(fake::bytes(c.coilsCylinders)));
        EXPECT_EQ(fake::hex(b3.substr(14, 8)), fake::hex(c.states ? fake::bytes(c.states) : fileStates));
        // Everything else in block 3 goes as the file has it.
        EXPECT_EQ(fake::hex(b3.substr(2, 12)), fake::hex(data("[BLK_3]").substr(2, 12)));
        EXPECT_EQ(fake::hex(b3.substr(22)), fake::hex(data("[BLK_3]").substr(22)));
    }
}

// Files from firmware before 22/02/2008 (or without a firmware line) take the petrol-contribution
// bytes 10..15 of the LPG default file's parameters, whatever their fuel.
TEST_F(WriteTest, OldFirmwareTakesTheContributionParametersOfTheLpgDefault) {
    // The two default files get patterns that cannot be confused: byte 10 is BA in the LPG file
    // and CA in the CNG file. A parameter frame therefore shows which file its bytes came from.
    auto lpg = sections;
    lpg["[BLK_5]"] = fake::unitReply(EcuLeggiParametriMappa, pattern(16, 0xB0, 1));
    writeConfig(ModMain::PathXarGpl, lpg);
    auto cng = sections;
    cng["[BLK_5]"] = fake::unitReply(EcuLeggiParametriMappa, pattern(16, 0xC0, 1));
    writeConfig(ModMain::PathXarCng, cng);

    const ByteString own = data("[BLK_5]");
    // Bytes 0 to 9 stay the file's own. The pattern starting at B0 has reached B0 + 10 = BA at
    // byte 10, so the six bytes taken over are BA to BF.
    const ByteString fromDefault = own.substr(0, 10) + pattern(6, 0xBA, 1);
    struct Case {
        const char* name;
        const char* stamp;   // first six data bytes of [FW]; nullptr: no [FW] section
        bool lpgDefaultPresent;
        bool expectDefault;
    };
    // In the stamps the last four bytes are day, month and year as decimal digits, so 21 02 20 08
    // is 21/02/2008. The cases one month and one year before keep day 22, which catches a
    // comparison that looks at the day alone. The limit date itself counts as new. Where the
    // default file is absent the load still succeeds, with the file's own parameters.
    const Case cases[] = {
        {"one day before 22/02/2008", "01 02 21 02 20 08", true, true},
        {"one month before", "01 02 22 01 20 08", true, true},
        {"one year before", "01 02 22 02 20 07", true, true},
        {"exactly 22/02/2008", "01 02 22 02 20 08", true, false},
        {"later firmware", "01 03 12 01 20 09", true, false},
        {"no firmware line", nullptr, true, true},
        {"old firmware but no LPG default file", "01 02 21 02 20 08", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sections;
        if (c.stamp) {
            ByteString fw = data("[FW]");
            fw.replace(0, 6, fake::bytes(c.stamp));
            // A new reply is built so that the changed stamp has a matching checksum.
            s["[FW]"] = fake::unitReply(EcuLeggiIdentificazione, fw);
        } else {
            s.erase("[FW]");
        }
        writeConfig(file, s);
        // The default file is moved away rather than deleted, so that it can be put back after the
        // check. It has to be away before the load starts, because the load looks for it then.
        if (!c.lpgDefaultPresent) QFile::rename(ModMain::PathXarGpl, path("lng/away.xar"));
        link->clearRecording();
        ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile), Esito::Riuscito);
        EXPECT_EQ(fake::hex(writtenParameters()),
                  fake::hex(fake::unitRequest(EcuScriviParametriMappa, c.expectDefault ? fromDefault : own)));
        if (!c.lpgDefaultPresent) QFile::rename(path("lng/away.xar"), ModMain::PathXarGpl);
    }
}

TEST_F(WriteTest, OldFirmwareWithABrokenLpgDefaultIsRefused) {
    // The line has the start of a parameter reply but ends after two data bytes. A default file
    // that is absent is passed over, while one that is present and damaged stops the load.
    writeLines(ModMain::PathXarGpl, {"[INFO]", "[BLK_5]", "42011331A0A1"});
    sections.erase("[FW]");
    writeConfig(file, sections);
    EXPECT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile), Esito::Rifiutato);
    // All requests are looked at here, not just unit frames, so not even the transfer mode command
    // may have gone out.
    EXPECT_TRUE(link->requests().empty());
    ASSERT_EQ(prompts->shown.size(), 1u);
    // The box has to name the default file, as the fault lies there and not in the file that was
    // chosen.
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("selvo.xar")));
}

// Both rules replace bytes 10 to 15, so their order decides the result. The default gives BA to BF
// first, then the parameter page puts 5A to 5F over them; in the reverse order the frame would end
// in BA to BF.
TEST_F(WriteTest, MapResetOfAnOldFileTakesTheDefaultThenTheParameterPage) {
    auto lpg = sections;
    lpg["[BLK_5]"] = fake::unitReply(EcuLeggiParametriMappa, pattern(16, 0xB0, 1));
    writeConfig(ModMain::PathXarGpl, lpg);
    sections.erase("[FW]");
    writeConfig(file, sections);
    for (int k = 0; k < 16; ++k) ModBlck::ParametriMappa[k] = uint8_t(0x50 + k);
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, RicRipristinaMappe), Esito::Riuscito);
    EXPECT_EQ(fake::hex(writtenParameters()),
              fake::hex(fake::unitRequest(EcuScriviParametriMappa, data("[BLK_5]").substr(0, 10) + pattern(6, 0x5A, 1))));
}

// Calls the reader directly, without the fixture or a link. It gives back the text of the line
// after the first matching header, not decoded, and an empty string when the header, the line or
// the file is missing.
TEST(ParametersOfTheDefaultFile, TheFirstBlockFiveLineIsTaken) {
    QTemporaryDir dir;
    const QString p = dir.path() + "/d.xar";
    struct Case {
        const char* name;
        QByteArray text;
        std::string expected;
    };
    const Case cases[] = {
        {"first of two", "[INFO]\r\n[BLK_5]\r\nAA\r\n[BLK_5]\r\nBB\r\n", "AA"},
        {"bare line feeds", "[BLK_5]\nCC\n", "CC"},
        {"header is the last line", "[INFO]\r\n[BLK_5]\r\n", ""},
        {"no such section", "[INFO]\r\n[BLK_3]\r\nDD\r\n", ""},
        // Read as every reader reads a line: without the blanks around it.
        {"header and line with blanks around them", " [BLK_5] \r\n\tEE \r\n", "EE"},
    };
    for (const Case& c : cases) {
        QFile f(p);
        // The file is opened without text mode so that the line ends are written exactly as given,
        // and truncated so that nothing of a longer earlier case is left behind.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        EXPECT_EQ(ConfigFile::LeggiBlocco5DaFile(p), c.expected) << c.name;
    }
    EXPECT_EQ(ConfigFile::LeggiBlocco5DaFile(dir.path() + "/missing.xar"), "");
}

// A unit running on gas is changed over to petrol before the writes and back to gas after them.
TEST_F(WriteTest, AUnitOnGasIsChangedOverAroundTheWrites) {
    // The fake unit and the program's image are both set to gas. The image is what makes the load
    // start a changeover, and the fake's block is what the program reads back while it waits for
    // the unit to follow.
    ByteString b2 = link->blockData(BloccoStato);
    b2[0] = b2[1] = 3;
    link->setBlockData(BloccoStato, b2);
    ModBlck::Blocchi[BloccoStato].Val[0] = 3;
    ModBlck::Blocchi[BloccoStato].Val[1] = 3;
    // The unit follows the selection at once.
    link->afterFrame = [this](const ByteString& f) {
        if (uint8_t(f[3]) != EcuScriviBlocco2) return;
        ByteString d = link->blockData(BloccoStato);
        d[1] = d[0];
        link->setBlockData(BloccoStato, d);
    };
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile), Esito::Riuscito);

    const auto frames = link->unitFrames();
    // Finds the first block 2 write with this selection that does not belong to the file. The
    // file's own block 2 also starts with zero, so a search by the first data byte alone could
    // take it for the changeover to petrol; it is ruled out by its data.
    auto selectionWrite = [&](uint8_t fuel) {
        return std::find_if(frames.begin(), frames.end(), [&](const ByteString& f) {
            return uint8_t(f[3]) == EcuScriviBlocco2 && uint8_t(f[4]) == fuel && f != fake::unitRequest(EcuScriviBlocco2, ByteString{0, 0}) &&
                   f.substr(4, f.size() - 5) != ByteString{0, 0} + data("[BLK_2]").substr(2);
        });
    };
    ByteString ownB2 = data("[BLK_2]");
    ownB2[0] = ownB2[1] = 0;
    // The positions of these two frames divide the recording: the changeover to petrol must lie
    // before the first and the return to gas after the second.
    const auto own = std::find(frames.begin(), frames.end(), fake::unitRequest(EcuScriviBlocco2, ownB2));
    const auto store = std::find(frames.begin(), frames.end(), fake::unitRequest(EcuMemorizza));
    const auto toPetrol = selectionWrite(0);
    // These checks come before the order is compared: a frame that was not found gives the end
    // iterator, which would make the comparison below meaningless.
    ASSERT_NE(own, frames.end());
    ASSERT_NE(store, frames.end());
    ASSERT_NE(toPetrol, frames.end());
    EXPECT_LT(toPetrol, own) << "changed over to petrol before the first write";
    // The search starts at the store command, so a gas selection sent earlier cannot satisfy it.
    const auto toGas = std::find_if(store, frames.end(), [](const ByteString& f) {
        return uint8_t(f[3]) == EcuScriviBlocco2 && uint8_t(f[4]) == 3;
    });
    EXPECT_NE(toGas, frames.end()) << "changed back to gas after the store command";
    // The state byte in the fake is 3 again only because the last selection was gas and afterFrame
    // copied it.
    EXPECT_EQ(uint8_t(link->blockData(BloccoStato)[1]), 3);
}

TEST_F(WriteTest, AFailedChangeoverToPetrolWritesNothing) {
    ModBlck::Blocchi[BloccoStato].Val[1] = 3;
    // The changeover depends on reading block 2 back, so a silent unit at that point leaves it
    // unconfirmed. The result is Fallito and not Rifiutato, because the file was good and the
    // exchange failed.
    link->failUnitCommand(EcuLeggiBlocco2, fake::Fault::NoReply);
    EXPECT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile), Esito::Fallito);
    // Block 3 is the frame to look for: a block 2 write may well be there, since the changeover
    // itself sends one.
    for (const ByteString& f : link->unitFrames()) EXPECT_NE(uint8_t(f[3]), EcuScriviBlocco3);
    EXPECT_EQ(link->storeCount, 0);
}

// A failed exchange stops the writes at once: no store command, the transfer mode stays set. How far
// the write got is noted: the sections the unit confirmed, and the first it did not.
TEST_F(WriteTest, AFailedWriteStopsBeforeTheStoreCommand) {
    struct Case {
        const char* name;
        uint8_t command;
        int occurrence;
        fake::Fault fault;
        size_t framesSent;   // unit frames written, the failed one included
        size_t written;      // sections the unit confirmed
        const char* lastWritten;
        const char* notConfirmed;   // the first section not written ("": all were, the store failed)
    };
    // The frame count includes the failed frame and the written count does not, so they differ by
    // one. For chunk 2 the third map write fails: block 2, block 3, parameters and chunks 0 and 1
    // make 5 confirmed, and the failed one is frame 6. When the store command fails all 18
    // sections are confirmed, it is frame 19, and the list of unwritten sections is empty.
    const Case cases[] = {
        {"map chunk 2 times out", EcuScriviMappa, 3, fake::Fault::NoReply, 6, 5, "[MAP_1]", "[MAP_2]"},
        {"pressure table: the unit is silent", EcuScriviBlocco9, 1, fake::Fault::StatusZero, 17, 16, "[COM_RID]", "[COM_PRESS]"},
        {"block 3 gets a bad reply", EcuScriviBlocco3, 1, fake::Fault::BadLength, 2, 1, "[BLK_2]", "[BLK_3]"},
        {"the store command times out", EcuMemorizza, 1, fake::Fault::NoReply, 19, 18, "[EMULA_LAMBDA]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link->clearRecording();
        link->storeCount = 0;
        link->failUnitCommand(c.command, c.fault, c.occurrence);
        ConfigFile::Avanzamento fatto;
        EXPECT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile, &fatto), Esito::Fallito);
        EXPECT_EQ(link->unitFrames().size(), c.framesSent);
        // The count stays 0 even when the store command was sent and timed out, so it stands for
        // stores that were carried out, not for frames.
        EXPECT_EQ(link->storeCount, 0);
        EXPECT_EQ(link->mode, 2);
        // The failed load left the fake in mode 2. It is put back by hand so that the next case
        // does not start in the mode it is meant to check.
        link->mode = 5;

        ASSERT_EQ(fatto.scritte.size(), c.written);
        // No section may be lost or listed twice: what was confirmed and what was not add up to
        // the 18 of a whole configuration, whatever the point of failure.
        EXPECT_EQ(fatto.scritte.size() + fatto.nonScritte.size(), 18u);
        EXPECT_EQ(fatto.scritte.back(), c.lastWritten);
        EXPECT_FALSE(fatto.memorizzata);
        if (*c.notConfirmed) {
            ASSERT_FALSE(fatto.nonScritte.empty());
            EXPECT_EQ(fatto.nonScritte.front(), c.notConfirmed);
        } else {
            EXPECT_TRUE(fatto.nonScritte.empty());
        }
    }
}

TEST_F(WriteTest, AFailedTransferModeCommandSendsNoFrame) {
    // The mode command is the first request of a load, so failing request 1 hits it. Here no
    // changeover comes before it, as the unit is not set to gas.
    link->failRequest(1, fake::Fault::NoReply);
    EXPECT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile), Esito::Fallito);
    EXPECT_TRUE(link->unitFrames().empty());
}

// Files saved by earlier versions kept the unit's block-3 checksum after patching the injector
// states; they are still accepted, and only they.
TEST_F(WriteTest, AnEarlierSaveWithTheUnpatchedBlockThreeChecksumIsAccepted) {
    ByteString b3 = sections["[BLK_3]"];
    // The patch changes the states but leaves the checksum byte alone. The assertion that follows
    // makes sure the checksum really no longer matches; if it did, the test would pass without
    // touching the exception for earlier files.
    ConfigFile::PatchBlocco3(b3, false);
    ASSERT_NE(ModBlck::CalcolaChecksum(b3), 0);
    sections["[BLK_3]"] = b3;
    writeConfig(file, sections);
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, RicCaricaFile), Esito::Riuscito);
    EXPECT_EQ(fake::hex(writtenBlock3()), fake::hex(fake::replyData(b3)));
}

// Every bad file is refused with one clear box before anything is sent: the unit (here on gas) is not
// changed over, and the program's image of the unit does not change.
TEST_F(WriteTest, ABadFileIsRefusedBeforeAnythingIsSent) {
    // With the image on gas a load would begin with a changeover. A file check that came too late
    // would therefore show up as requests on the link.
    ModBlck::Blocchi[BloccoStato].Val[1] = 3;
    const QStringList complete = readLines(file);
    // Gives the index of the data line, one below its header. For a header that is not there
    // indexOf gives -1 and the result is 0, so a mistyped name would edit the first line of the
    // file unnoticed.
    auto lineOf = [&](const char* header) { return complete.indexOf(QString::fromLatin1(header)) + 1; };
    auto edited = [&](const char* header, const std::function<void(QString&)>& edit) {
        QStringList l = complete;
        edit(l[lineOf(header)]);
        return l;
    };
    // Removes two lines at the same index: once the header is gone its data line has moved up into
    // its place.
    auto without = [&](const char* header) {
        QStringList l = complete;
        const int i = lineOf(header) - 1;
        l.removeAt(i);
        l.removeAt(i);
        return l;
    };
    auto withFrame = [&](const char* header, const ByteString& frame) {
        return edited(header, [&](QString& s) { s = QString::fromStdString(ModGlobFunct::ConvertiStringaInHex(frame)); });
    };
    ByteString badStates = data("[BLK_3]");
    // The data gets a state byte of 3, then a correct checksum with its lowest bit flipped. The
    // mismatch thus cannot come from patched injector states, the one case in which a wrong block
    // 3 checksum is accepted.
    badStates[15] = 3;
    ByteString unexplained = fake::unitReply(0x0E, badStates);
    unexplained.back() = char(unexplained.back() ^ 0x01);

    struct Case {
        const char* name;
        std::optional<QStringList> lines;   // nothing: the file does not exist
        const char* hint;                   // a word the box must hold
    };
    // The hints tie each case to the check that should refuse it. A frame under the wrong header
    // can be well formed with a good checksum, so its command has to be compared with the header,
    // and the length with the block. The list also holds a bad section that the write does not
    // use, which is refused all the same.
    const std::vector<Case> cases = {
        {"empty file", QStringList{}, "empty"},
        {"blank lines only", QStringList{"", "", ""}, "empty"},
        {"a file of another kind", QStringList{"time;rpm;lambda", "0;800;450"}, "not a configuration file"},
        {"a frame log", QStringList{"4201630C00" + QString(190, '0') + "2E"}, "not a configuration file"},
        {"the file does not exist", std::nullopt, "cannot be opened"},
        {"cut in the middle of [MAP_2]", cutInside(complete, "[MAP_2]"), "[MAP_2]"},
        {"[BLK_3] missing", without("[BLK_3]"), "[BLK_3]"},
        {"[BLK_2] missing", without("[BLK_2]"), "[BLK_2]"},
        {"empty [BLK_3] line", edited("[BLK_3]", [](QString& s) { s.clear(); }), "[BLK_3] is empty"},
        {"the block-3 reply under [BLK_2]", withFrame("[BLK_2]", sections.at("[BLK_3]")), "command 0E instead of 0D"},
        {"an [ADAT_0] line under [MAP_0]", withFrame("[MAP_0]", sections.at("[ADAT_0]")), "command 16 instead of 12"},
        {"the parameters under [MAP_4]", withFrame("[MAP_4]", sections.at("[BLK_5]")), "[MAP_4]"},
        {"a map chunk under [BLK_5]", withFrame("[BLK_5]", sections.at("[MAP_1]")), "command 12 instead of 31"},
        {"the freeze frame under [ERROR_ECU], a section the write does not use",
         withFrame("[ERROR_ECU]", sections.at("[FREEZE_FRAME]")), "[ERROR_ECU]"},
        {"block 2 one byte longer than its block",
         withFrame("[BLK_2]", fake::unitReply(0x0D, data("[BLK_2]") + ByteString(1, '\0'))), "data bytes"},
        {"delay table one byte shorter than its block",
         withFrame("[RIT_COM]", fake::unitReply(0x3C, data("[RIT_COM]").substr(1))), "[RIT_COM]"},
        {"odd number of digits", edited("[BLK_2]", [](QString& s) { s += "0"; }), "[BLK_2]"},
        {"not hex", edited("[ADAT_1]", [](QString& s) { s[20] = 'G'; }), "[ADAT_1]"},
        {"blanks between bytes", edited("[RIT_COM]", [](QString& s) { s.insert(2, "  "); }), "[RIT_COM]"},
        {"a request frame instead of a reply", edited("[RIT_COM]", [](QString& s) { s.replace(0, 4, "4102"); }), "42 01"},
        {"checksum does not match", edited("[MAP_0]", [](QString& s) { s[s.size() - 1] = s.back() == '0' ? '1' : '0'; }), "checksum"},
        {"block 3 checksum that no patch explains", withFrame("[BLK_3]", unexplained), "checksum"},
        {"map chunk of 100 bytes", withFrame("[MAP_3]", fake::unitReply(EcuLeggiMappa, pattern(100, 1))), "[MAP_3]"},
        {"parameters of 15 bytes", withFrame("[BLK_5]", fake::unitReply(EcuLeggiParametriMappa, pattern(15, 1))), "[BLK_5]"},
        {"block 3 too short for its block", withFrame("[BLK_3]", fake::unitReply(0x0E, pattern(10, 1))), "[BLK_3]"},
        {"headers in lower case",
         [&] {
             QStringList l = complete;
             l[lineOf("[BLK_2]") - 1] = "[blk_2]";
             return l;
         }(),
         "[BLK_2]"},
    };
    // Taken once, before the first case, so a change made by any refused load also shows in the
    // cases after it.
    const Image before = Image::take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path("bad.var");
        // The case without lines needs the file to be absent, and the case before it has left one
        // under the same name.
        QFile::remove(p);
        if (c.lines) writeLines(p, *c.lines);
        link->clearRecording();
        prompts->shown.clear();
        EXPECT_EQ(ConfigFile::CaricaFileInCentralina(p, RicCaricaFile), Esito::Rifiutato);
        EXPECT_TRUE(link->requests().empty()) << "nothing may reach the unit";
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_TRUE(prompts->shown[0].text.contains(QLatin1String(c.hint))) << prompts->shown[0].text.toStdString();
        EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("bad.var")));
        EXPECT_TRUE(Image::take() == before);
    }
}

// A section that is missing, or whose data line is empty, is not written; the rest of the file is,
// for every request. Only the two configuration blocks are required.
TEST_F(WriteTest, AMissingSectionIsSkippedAndTheRestIsWritten) {
    const QStringList complete = readLines(file);
    struct Case {
        const char* name;
        std::vector<const char*> missing;   // sections left out of the file
        std::vector<const char*> emptied;   // sections whose data line is empty
    };
    // A missing [BLK_5] together with a missing [FW] brings in the old-firmware rule, which must
    // not produce a parameter frame for a section the file does not have. The last case leaves a
    // whole load with blocks 2 and 3, and a map reset with block 2 alone.
    const Case cases[] = {
        {"no [BLK_5]", {"[BLK_5]"}, {}},
        {"no [BLK_5] and no firmware line (old firmware)", {"[BLK_5]", "[FW]"}, {}},
        {"no [MAP_2]", {"[MAP_2]"}, {}},
        {"no second map at all", {"[ADAT_0]", "[ADAT_1]", "[ADAT_2]", "[ADAT_3]", "[ADAT_4]"}, {}},
        {"empty [EMULA_LAMBDA] and [ADAT_3] lines", {}, {"[EMULA_LAMBDA]", "[ADAT_3]"}},
        {"only the two configuration blocks",
         {"[FW]", "[COLL]", "[BLK_1]", "[BLK_5]", "[MAP_0]", "[MAP_1]", "[MAP_2]", "[MAP_3]", "[MAP_4]", "[ADAT_0]",
          "[ADAT_1]", "[ADAT_2]", "[ADAT_3]", "[ADAT_4]", "[RIT_COM]", "[COM_GAS]", "[COM_RID]", "[COM_PRESS]",
          "[EMULA_LAMBDA]", "[ERROR_ECU]", "[FREEZE_FRAME]"},
         {}},
    };
    // The parameter frame of a file with a firmware line: the file's own bytes (request 17 puts the
    // parameter page's bytes 10..15 in place, which here are the file's too).
    for (int k = 0; k < 16; ++k) ModBlck::ParametriMappa[k] = uint8_t(data("[BLK_5]")[k]);
    for (const Case& c : cases) {
        QStringList lines = complete;
        for (const char* h : c.missing) {
            const int i = lines.indexOf(QString::fromLatin1(h));
            lines.removeAt(i);
            lines.removeAt(i);
        }
        // The header stays and its data line is cleared but not removed; otherwise the next header
        // would be read as the data.
        for (const char* h : c.emptied) lines[lines.indexOf(QString::fromLatin1(h)) + 1].clear();
        writeLines(file, lines);
        // Tells whether an expected frame belongs to a section taken out of the file. The
        // parameters are matched by their whole frame, the others by their data inside the frame,
        // which also finds map chunks behind their three-byte prefix.
        auto skipped = [&](const std::string& frame) {
            for (const auto* list : {&c.missing, &c.emptied})
                for (const char* h : *list) {
                    const std::string header = h;
                    // Headers without an entry in sections are passed over because data() would
                    // throw for them, and [FW] because it is read from the file but not sent.
                    if (!sections.count(header) || header == "[FW]") continue;
                    if (header == "[BLK_5]" ? frame == fake::frameText(ownParametersFrame())
                                            : frame.find(fake::hex(data(header))) != std::string::npos)
                        return true;
                }
            return false;
        };
        for (int32_t code : {int32_t(RicCaricaFile), int32_t(RicRipristinaMappe), int32_t(9)}) {
            SCOPED_TRACE(std::string(c.name) + ", request " + std::to_string(code));
            link->clearRecording();
            link->storeCount = 0;
            ASSERT_EQ(ConfigFile::CaricaFileInCentralina(file, code), Esito::Riuscito);
            std::vector<std::string> frames = expectedFrames(code, data("[BLK_3]"), ownParametersFrame());
            // The rest keeps its order, so the trace must be the full one with gaps: a missing
            // section neither moves the others nor stops the store command.
            frames.erase(std::remove_if(frames.begin(), frames.end(), skipped), frames.end());
            EXPECT_EQ(link->trace(), wrapped(frames));
            // A load with sections left out still counts as a success and is stored once, for each
            // of the three codes.
            EXPECT_EQ(link->storeCount, 1);
        }
    }
    EXPECT_TRUE(prompts->shown.empty());
}

// What the dispatcher's request does around a write: a whole write is followed by a reconnection that reads the
// unit again; a failed one is said by whoever runs it, once what the unit holds is known; a refused file once.
TEST_F(WriteTest, TheRequestReconnectsAfterSuccessAndLeavesAFailureToBeJudged) {
    // The flag is cleared first so that the 1 found afterwards must come from the request. Setting
    // it is how the request asks for the reconnection.
    ModMain::FlagCollegamentoPerso = 0;
    ModMain::FileDaCaricare = file;
    EXPECT_EQ(ConfigFile::EseguiRichiestaCaricamento(RicCaricaFile).esito, Esito::Riuscito);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1) << "the whole unit is read again after a write";
    EXPECT_TRUE(ModMain::FileDaCaricare.isEmpty());
    EXPECT_TRUE(prompts->shown.empty());

    ModMain::FlagCollegamentoPerso = 0;
    ModMain::FileDaCaricare = file;
    // The first write of the second map fails, so the progress handed back with the result must
    // name [ADAT_0] as the first section not confirmed.
    link->failUnitCommand(EcuScriviMappaObd, fake::Fault::BadLength);
    const ConfigFile::ScritturaFile s = ConfigFile::EseguiRichiestaCaricamento(RicCaricaFile);
    EXPECT_EQ(s.esito, Esito::Fallito);
    EXPECT_EQ(s.path, file);
    ASSERT_FALSE(s.fatto.nonScritte.empty());
    EXPECT_EQ(s.fatto.nonScritte.front(), "[ADAT_0]");
    // Only the link's own words on the bad reply: what the unit holds of the file is said once it was read again.
    for (const prompt::Box& b : prompts->shown) {
        EXPECT_FALSE(b.text.contains(QStringLiteral("OBD"))) << b.text.toStdString();
        EXPECT_FALSE(b.text.contains(QDir::toNativeSeparators(file))) << b.text.toStdString();
    }
    // The pending file is cleared after a failure as well as after a success, so the same path is
    // not left waiting for another request.
    EXPECT_TRUE(ModMain::FileDaCaricare.isEmpty());

    // The failed load may have left boxes of the link here; without clearing them the count of one
    // below would not be about the refused file.
    prompts->shown.clear();
    ModMain::FileDaCaricare = path("missing.var");
    EXPECT_EQ(ConfigFile::EseguiRichiestaCaricamento(RicCaricaFile).esito, Esito::Rifiutato);
    ASSERT_EQ(prompts->shown.size(), 1u) << "a refused file is reported once, by its reason";
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("missing.var")));
}
