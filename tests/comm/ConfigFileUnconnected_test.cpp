// Loading a configuration file without a unit, and the fuel change that takes its values from the
// default files.
#include "ConfigFileFixture.h"

#include "comm/FileNotices.h"
#include "startup/ModMain.h"

#include <QDir>

#include <QFile>

using namespace cfgtest;
using ConfigFile::Esito;

namespace {

// Fixture for loading without a unit: the simulated link holds the data, unitSections() turns it
// into reply frames by section, and writeConfig() puts them in a file. The link then serves as the
// reference for what the table must hold, and its request list must stay empty.
class LoadTest : public ConfigFileTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because the lines after it already read and change the link
        // it provides.
        ConfigFileTest::SetUp();
        // 3 coils, 6 cylinders, and the safety bit 0x40 of element 33 (data byte 52) clear.
        ByteString b3 = link->blockData(BloccoConfigurazione);
        // 3 and 6 differ from the 4 and 4 given to the speed constant at the end of this set-up,
        // so a load that forgets to recalculate it is noticed.
        b3[0] = 3;
        b3[1] = 6;
        // The cast to uint8_t keeps a byte above 0x7F from being sign-extended before the mask:
        // 0xFF becomes 0xBF. The bit is cleared so that a load which sets it can be told from one
        // that copies the byte.
        b3[52] = char(uint8_t(b3[52]) & ~0x40);
        link->setBlockData(BloccoConfigurazione, b3);
        ByteString errors(link->blockData(BloccoErrori).size(), 0);
        errors[2] = 1;    // error 2 present
        errors[34] = 2;   // error 2 stored
        link->setBlockData(BloccoErrori, errors);
        // The frames are built from what the link holds now, so this has to follow the block
        // changes above; a later setBlockData() needs a new call and a new file, as the display
        // test does.
        sections = unitSections();
        file = path("Kest.var");
        writeConfig(file, sections);
        // Counts the calls of the page refresh hook: one is expected after an accepted file and
        // none after a refused one.
        ConfigFile::AggiornaPagineDopoCaricamento = [this] { ++refreshes; };
        ModBlck::CostanteGiri = ModBlck::CalcolaCostanteGiri(4, 4);   // as before any contact
    }

    // Decodes a frame into a copy of the table's block, which supplies the layout, so the values
    // under test in the table itself are not overwritten by working out the expected ones.
    static std::vector<int32_t> decoded(int index, const ByteString& frame) {
        Blocco copy = ModBlck::Blocchi[index];
        EXPECT_TRUE(ModBlck::DecodificaMessaggio(frame, copy));
        return copy.Val;
    }

    // Section header to whole reply frame in raw bytes, header and checksum included; the file
    // holds the same bytes as hex digits.
    std::map<std::string, ByteString> sections;
    QString file;
    int refreshes = 0;
};

}  // namespace

TEST_F(LoadTest, FillsTheImageOfTheUnitFromTheFileWithoutAnyTraffic) {
    ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, file), Esito::Riuscito);
    EXPECT_TRUE(link->requests().empty());
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(refreshes, 1);

    const Blocco& b3 = ModBlck::Blocchi[BloccoConfigurazione];
    EXPECT_EQ(b3.Val[1], 6);
    EXPECT_EQ(b3.Val[0], 3);
    EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, 7500000.0f);   // 3 x 240,000,000 / (6 x 16)
    EXPECT_EQ(b3.Val[33] & 0x40, 0x40) << "set as after a block-3 write, although the file has it clear";
    // Apart from the forced bit 0x40, element 33 must be the file's: comparing under the mask
    // ~0x40 catches a load that replaces the whole element instead of setting one bit.
    EXPECT_EQ(b3.Val[33] & ~0x40, decoded(BloccoConfigurazione, sections["[BLK_3]"])[33] & ~0x40);
    // The stored reply stays the file's frame byte for byte, so bit 0x40 is still clear in
    // Risposta while it is set in Val. Code that needs the forced bit must take it from Val.
    EXPECT_EQ(b3.Risposta, sections["[BLK_3]"]);

    EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, fake::replyData(sections["[FW]"]))
        << "the unit's identification is kept without header and checksum";
    // Blocks kept as a whole frame, with the values decoded from it. [BLK_3] and [FW] are checked
    // apart above because the first has a bit forced and the second is kept without its frame.
    const std::map<std::string, int> blocks = {
        {"[COLL]", BloccoProduzione},           {"[BLK_2]", BloccoStato},  {"[BLK_1]", BloccoMisure},
        {"[RIT_COM]", BloccoRitardoCommutazione}, {"[COM_GAS]", BloccoCompensazioneGas},
        {"[COM_RID]", BloccoCompensazioneRiduttore}, {"[COM_PRESS]", BloccoCompensazionePressione},
        {"[EMULA_LAMBDA]", BloccoEmulazioneLambda}, {"[ERROR_ECU]", BloccoErrori},
        {"[FREEZE_FRAME]", BloccoFreezeFrame}};
    for (const auto& [header, index] : blocks) {
        EXPECT_EQ(ModBlck::Blocchi[index].Risposta, sections[header]) << header;
        EXPECT_EQ(ModBlck::Blocchi[index].Val, decoded(index, sections[header])) << header;
    }
    // The loop gets its expected values from the same decoder as the load; these two compare with
    // the numbers put into the error block in SetUp, so a decoding mistake shared by both sides
    // would show here.
    EXPECT_EQ(ModBlck::Blocchi[BloccoErrori].Val[2], 1);
    EXPECT_EQ(ModBlck::Blocchi[BloccoErrori].Val[34], 2);

    // The file's map bytes fill the storage positions in order: column i, row j at 23 i + j.
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 23; ++j) {
            // The tables are indexed row first, the link's bytes run down the columns: column 2,
            // row 5 is byte 23 x 2 + 5 = 51, and the last cell, column 23, row 22, is byte 551.
            ASSERT_EQ(ModBlck::MappaCorrezione[j][i], link->mapCorrection[23 * i + j]) << i << "," << j;
            ASSERT_EQ(ModBlck::MappaObd[j][i], link->mapObd[23 * i + j]) << i << "," << j;
        }
    for (int k = 0; k < 16; ++k) EXPECT_EQ(ModBlck::ParametriMappa[k], link->mapParameters[k]);
}

TEST_F(LoadTest, TheDisplaysShowTheFilesPressuresAndLambdaVoltagesAsTheyStand) {
    // Both are set away from the 10 restored at the end, so that any blending of new readings with
    // old ones would show in the displays' copy.
    ModMain::K_Pressure = 5;
    ModMain::K_Lambda = 5;
    // Starting from zero, a value blended with the previous one would fall short of the file's and
    // fail the comparison below.
    ModBlck::Blocco1Filtrato.Val.assign(ModBlck::Blocchi[BloccoMisure].Val.size(), 0);   // as at start-up
    // Two files with different live readings, loaded one after the other: each shows its own.
    for (char riempimento : {'\x21', '\x05'}) {
        // The whole live block is filled with one byte, 0x21 in the first pass and 0x05 in the
        // second. In the second pass the displays' copy still holds the first file's values, so a
        // remainder of them would be seen.
        link->setBlockData(BloccoMisure, ByteString(link->blockData(BloccoMisure).size(), riempimento));
        sections = unitSections();
        writeConfig(file, sections);
        ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, file), Esito::Riuscito);
        Blocco letto = ModBlck::Blocchi[BloccoMisure];
        ASSERT_TRUE(ModBlck::DecodificaValori(sections["[BLK_1]"], letto));   // leaves the displays' copy alone
        const std::vector<int32_t>& letti = letto.Val;
        for (int32_t k : ModBlck::ElementiSmussati) {
            // Rules out an empty success: if the decoded value were zero, a displays' copy left
            // untouched since the start would equal it in the first pass.
            EXPECT_NE(letti[size_t(k)], 0) << k;
            EXPECT_EQ(ModBlck::Blocco1Filtrato.Val[size_t(k)], letti[size_t(k)]) << k;
        }
    }
    // These are globals that outlive the test, so later tests would otherwise run with 5.
    ModMain::K_Pressure = ModMain::K_Lambda = 10;
}

// With a unit connected the map reset writes just a part of the file; without one, both requests
// must leave the same image. The first result is kept, the state is wiped, and the second request
// has to rebuild all of it.
TEST_F(LoadTest, RequestsSeventeenAndEighteenLoadTheSameData) {
    ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, file), Esito::Riuscito);
    const Image first = Image::take();
    // The block table is loaded afresh and the maps, parameters and speed constant are
    // overwritten. Without this the second load could do nothing and still match the first image.
    ModBlck::CaricaSetCom(installedFile("bin/SetCom.ini"));
    ModBlck::MappaCorrezione = {};
    ModBlck::MappaObd = {};
    ModBlck::ParametriMappa = {};
    ModBlck::CostanteGiri = 1;
    ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicRipristinaMappe, file), Esito::Riuscito);
    EXPECT_TRUE(Image::take() == first);
}

TEST_F(LoadTest, ABlockWhoseSectionIsMissingKeepsItsValues) {
    // 77 is a marker: should the load clear or refill a block that has no section, the marker
    // would disappear.
    ModBlck::Blocchi[BloccoFreezeFrame].Val.assign(ModBlck::Blocchi[BloccoFreezeFrame].Val.size(), 77);
    sections.erase("[FREEZE_FRAME]");
    sections.erase("[COLL]");
    writeConfig(file, sections);
    // Copied before the load, as the table itself is what the load may change.
    const auto production = ModBlck::Blocchi[BloccoProduzione].Val;
    ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, file), Esito::Riuscito);
    for (int32_t v : ModBlck::Blocchi[BloccoFreezeFrame].Val) EXPECT_EQ(v, 77);
    EXPECT_EQ(ModBlck::Blocchi[BloccoProduzione].Val, production);
}

// A missing map chunk or parameter section, or an empty data line, leaves what it would fill as it
// was; every other chunk still goes to its own cells (nothing shifts into the gap).
TEST_F(LoadTest, AFileWithoutAMapChunkOrParametersLoadsTheRest) {
    Mappa oldMap, oldObd;
    // The two maps get different markers, so a chunk that lands in the wrong map is also noticed;
    // the parameters get a third, 0x77.
    for (auto& row : oldMap) row.fill(0xEE);
    for (auto& row : oldObd) row.fill(0xDD);
    ModBlck::MappaCorrezione = oldMap;
    ModBlck::MappaObd = oldObd;
    ModBlck::ParametriMappa.fill(0x77);
    const ParametriMappaT oldParameters = ModBlck::ParametriMappa;
    sections.erase("[MAP_1]");
    sections.erase("[BLK_5]");
    writeConfig(file, sections);
    QStringList lines = readLines(file);
    // The data line is the one after its header. The header stays here, which covers a second way
    // of being missing besides [MAP_1] and [BLK_5], whose headers are gone too.
    lines[lines.indexOf(QStringLiteral("[ADAT_4]")) + 1].clear();
    writeLines(file, lines);

    ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, file), Esito::Riuscito);
    // One box names what the file had nothing for, by the names the pages give it.
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text,
              FileNotices::Messaggio(FileNotices::Testo::MancantiCaricate)
                  .arg(QDir::toNativeSeparators(file),
                       ConfigFile::NomiSezioniMancanti({"[BLK_5]", "[MAP_1]", "[ADAT_4]"}).join(QStringLiteral(", "))));
    // Chunks count from 0 in the headers and from 1 in the text: [MAP_1] is part 2 and [ADAT_4] is
    // part 5.
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("Correction map (part 2 of 5)"))) << prompts->shown[0].text.toStdString();
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("OBD map (part 5 of 5)"))) << prompts->shown[0].text.toStdString();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ModBlck::ParametriMappa, oldParameters);
    // Wire offset k is row k mod 23, column k div 23; chunk 1 is offsets 110..219, chunk 4 440..551.
    for (int k = 0; k < 552; ++k) {
        // The chunk edges fall inside columns: offset 110 is row 18 of column 4 (4 x 23 + 18) and
        // offset 219 is row 12 of column 9. Chunks 0 to 3 have 110 bytes and chunk 4 has 112,
        // which makes 552.
        const bool inChunk1 = k >= 110 && k < 220, inChunk4 = k >= 440;
        EXPECT_EQ(ModBlck::MappaCorrezione[k % 23][k / 23], inChunk1 ? 0xEE : link->mapCorrection[k]) << k;
        EXPECT_EQ(ModBlck::MappaObd[k % 23][k / 23], inChunk4 ? 0xDD : link->mapObd[k]) << k;
    }
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Risposta, sections.at("[BLK_3]"));
}

// A header or a data line with blanks around it, typed or copied by hand, is still its line: the section
// loads whole and nothing is said missing.
TEST_F(LoadTest, ASectionWithBlanksAroundItsLinesIsStillRead) {
    const QStringList intere = readLines(file);
    const int riga = int(intere.indexOf(QStringLiteral("[MAP_2]")));
    // indexOf() gives -1 when the header is absent, and the edits below would then use a wrong
    // index.
    ASSERT_GE(riga, 0);
    struct Caso {
        const char* nome;
        QString intestazione, dati;   // %1: the line as saved
    };
    // The no-break space is a case of its own because it is no ASCII blank: trimming that knows
    // just spaces and tabs would leave it in front of the header.
    const Caso casi[] = {
        {"a blank before the header", QStringLiteral(" %1"), QStringLiteral("%1")},
        {"a tab before and blanks after the header", QStringLiteral("\t%1  "), QStringLiteral("%1")},
        {"a no-break space before the header", QStringLiteral("\u00A0%1"), QStringLiteral("%1")},
        {"the data line indented", QStringLiteral("%1"), QStringLiteral("   %1 ")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QStringList righe = intere;
        righe[riga] = c.intestazione.arg(intere[riga]);
        righe[riga + 1] = c.dati.arg(intere[riga + 1]);
        writeLines(file, righe);
        // Wipes what the previous case loaded; otherwise a section skipped in this case would
        // still show the right values.
        for (auto& r : ModBlck::MappaCorrezione) r.fill(0xEE);
        prompts->shown.clear();
        ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, file), Esito::Riuscito);
        EXPECT_TRUE(prompts->shown.empty());
        // Chunk 2 covers offsets 220 to 329, starting at row 13 of column 9 (9 x 23 + 13 = 220).
        for (int k = 220; k < 330; ++k) EXPECT_EQ(ModBlck::MappaCorrezione[k % 23][k / 23], link->mapCorrection[k]) << k;
    }
}

TEST_F(LoadTest, AnEarlierSaveWithTheUnpatchedBlockThreeChecksumLoads) {
    ByteString b3 = sections["[BLK_3]"];
    // The frame as it stands after this call is both what the file holds and what must come back
    // in Risposta, so the load has to accept this checksum and keep the frame unchanged.
    ConfigFile::PatchBlocco3(b3, false);
    sections["[BLK_3]"] = b3;
    writeConfig(file, sections);
    ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, file), Esito::Riuscito);
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Risposta, b3);
}

TEST_F(LoadTest, ABadFileIsRefusedAndChangesNothing) {
    const QStringList complete = readLines(file);
    // Index of the data line under a header. The header must be in the saved file: for an absent
    // one the result would be 0, the first line.
    auto lineOf = [&](const char* header) { return complete.indexOf(QString::fromLatin1(header)) + 1; };
    // Works on a copy of the saved lines, so a case has its own single defect and no trace of the
    // others.
    auto edited = [&](const char* header, const std::function<void(QString&)>& edit) {
        QStringList l = complete;
        edit(l[lineOf(header)]);
        return l;
    };
    struct Case {
        const char* name;
        // Without a value no file is written at all; an empty list writes a file with no lines.
        // The two are refused with different texts.
        std::optional<QStringList> lines;
        const char* hint;
    };
    // Each defect is built to be the sole one. The checksum case swaps digit 11 for another valid
    // hex digit, so the line still parses; the short live block is a well-formed reply with 20
    // data bytes, so its length is what is wrong; the exchanged lines are intact frames that
    // belong to another section.
    const std::vector<Case> cases = {
        {"empty file", QStringList{}, "empty"},
        {"a file of another kind", QStringList{"[Trace]", "Giri=1"}, "not a configuration file"},
        {"the file does not exist", std::nullopt, "cannot be opened"},
        {"cut in the middle of [MAP_2]", cutInside(complete, "[MAP_2]"), "[MAP_2]"},
        {"an [ADAT_0] line under [MAP_0]", edited("[MAP_0]", [&](QString& s) { s = complete[lineOf("[ADAT_0]")]; }),
         "command 16 instead of 12"},
        {"the block-2 reply under [BLK_3]", edited("[BLK_3]", [&](QString& s) { s = complete[lineOf("[BLK_2]")]; }),
         "[BLK_3]"},
        {"the live block under [FREEZE_FRAME]", edited("[FREEZE_FRAME]", [&](QString& s) { s = complete[lineOf("[BLK_1]")]; }),
         "[FREEZE_FRAME]"},
        {"odd number of digits", edited("[COM_RID]", [](QString& s) { s.chop(1); }), "[COM_RID]"},
        {"not hex", edited("[FW]", [](QString& s) { s[12] = 'x'; }), "[FW]"},
        {"checksum does not match", edited("[ERROR_ECU]", [](QString& s) { s[11] = s[11] == 'F' ? 'E' : 'F'; }), "[ERROR_ECU]"},
        {"live block too short for its block",
         edited("[BLK_1]",
                [](QString& s) { s = QString::fromStdString(ModGlobFunct::ConvertiStringaInHex(fake::unitReply(0x0C, pattern(20, 1)))); }),
         "[BLK_1]"},
    };
    // Taken once, before the first case: any change a refused file leaves behind also fails the
    // cases after it.
    const Image before = Image::take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path("bad.var");
        // Removes the previous case's file, which the case of the absent file would otherwise
        // open.
        QFile::remove(p);
        if (c.lines) writeLines(p, *c.lines);
        prompts->shown.clear();
        EXPECT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, p), Esito::Rifiutato);
        // Asserted, not just expected, because the next line reads the first box.
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_TRUE(prompts->shown[0].text.contains(QLatin1String(c.hint))) << prompts->shown[0].text.toStdString();
        EXPECT_TRUE(Image::take() == before);
        EXPECT_EQ(refreshes, 0);
    }
    EXPECT_TRUE(link->requests().empty());
}

// ---- Fuel change

namespace {

// Fixture for the fuel change: a unit set to LPG and two default files whose block 3 and tables
// differ from the unit's and from each other's, so the origin of a value can be told from the
// value.
class FuelTest : public ConfigFileTest {
protected:
    void SetUp() override {
        ConfigFileTest::SetUp();
        // The unit: LPG (bit 0x20 of element 33, data byte 52, clear).
        ByteString b3 = link->blockData(BloccoConfigurazione);
        b3[52] = char(uint8_t(b3[52]) & ~0x20);
        link->setBlockData(BloccoConfigurazione, b3);
        // Must be set before defaults() is called, which takes the length of block 3 from it. The
        // tests also use it as the starting point for the expected block and to put the unit back.
        unitBlock3 = b3;
        ModBlck::Blocchi[BloccoConfigurazione].Val[1] = 4;
        ModBlck::Blocchi[BloccoConfigurazione].Val[0] = 4;
        cng = defaults(15, 1200, 0x60);
        lpg = defaults(30, 800, 0x70);
        writeConfig(ModMain::PathXarCng, cng);
        writeConfig(ModMain::PathXarGpl, lpg);
    }

    // A default file whose block 3 has its own changeover temperature (element 2, data byte 2),
    // end-of-gas pressure (element 39, data bytes 62 and 63) and fuel bit, and tables of its own.
    std::map<std::string, ByteString> defaults(int temperature, int pressure, int seed) {
        // Starts from the unit's own sections and replaces three of them. The different seeds give
        // the block and the two tables contents that cannot be mistaken for one another.
        auto s = unitSections();
        ByteString b3 = pattern(unitBlock3.size(), seed);
        b3[2] = char(temperature);
        // Low byte first: 1200 is 0x04B0, so data byte 62 gets 0xB0 and data byte 63 gets 0x04.
        b3[62] = char(pressure & 0xFF);
        b3[63] = char(pressure >> 8);
        // The reply is built after the edits so that its checksum covers them; editing the
        // finished frame would make the file be refused.
        s["[BLK_3]"] = fake::unitReply(0x0E, b3);
        s["[RIT_COM]"] = fake::unitReply(0x3C, pattern(link->blockData(BloccoRitardoCommutazione).size(), seed + 1));
        s["[COM_PRESS]"] = fake::unitReply(0x38, pattern(link->blockData(BloccoCompensazionePressione).size(), seed + 2));
        return s;
    }

    ByteString unitBlock3;
    std::map<std::string, ByteString> cng, lpg;
};

}  // namespace

TEST_F(FuelTest, ToCngChangesOnlyTheFuelValuesOfBlockThreeAndWritesTheTables) {
    // Everything not set below must remain the unit's: four data bytes are touched, and in byte 52
    // just the bit 0x20. Copying the default's whole block 3 would fail here.
    ByteString expected = unitBlock3;
    expected[2] = 15;
    expected[62] = char(1200 & 0xFF);
    expected[63] = char(1200 >> 8);
    expected[52] = char(uint8_t(expected[52]) | 0x20);

    ASSERT_EQ(ConfigFile::CambiaAlimentazione(RicAlimentazioneCng), Esito::Riuscito);
    // Block 3 is read first because the unchanged bytes have to come from the unit. A write is
    // followed by a read of the same block, which fills the table, and the mode the unit had, 5,
    // is sent back at the end.
    const std::vector<std::string> trace = {
        fake::modeText(2),
        blockRead(BloccoConfigurazione),
        fake::frameText(EcuScriviBlocco3, expected),
        blockRead(BloccoConfigurazione),
        fake::frameText(EcuScriviBlocco6, fake::replyData(cng["[RIT_COM]"])),
        blockRead(BloccoRitardoCommutazione),
        fake::frameText(EcuScriviBlocco9, fake::replyData(cng["[COM_PRESS]"])),
        blockRead(BloccoCompensazionePressione),
        fake::modeText(5),
    };
    EXPECT_EQ(link->trace(), trace);
    // The change must not cause a store on the unit.
    EXPECT_EQ(link->storeCount, 0);

    // The table holds what the unit reported back.
    const Blocco& b3 = ModBlck::Blocchi[BloccoConfigurazione];
    EXPECT_EQ(fake::replyData(b3.Risposta), expected);
    EXPECT_EQ(b3.Val[2], 15);
    // Decoded from the two bytes as 0xB0 + 256 x 4 = 176 + 1024.
    EXPECT_EQ(b3.Val[39], 1200);
    EXPECT_EQ(b3.Val[33] & 0x20, 0x20);
    EXPECT_EQ(fake::replyData(ModBlck::Blocchi[BloccoRitardoCommutazione].Risposta), fake::replyData(cng["[RIT_COM]"]));
    EXPECT_EQ(fake::replyData(ModBlck::Blocchi[BloccoCompensazionePressione].Risposta), fake::replyData(cng["[COM_PRESS]"]));
    // The constant depends on elements 1 and 0 of block 3, so it has to follow the values just
    // read from the unit and not the 4 and 4 of the set-up.
    EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, ModBlck::CalcolaCostanteGiri(b3.Val[1], b3.Val[0]));
}

TEST_F(FuelTest, ToLpgClearsTheFuelBitAndTakesTheLpgValues) {
    ByteString b3 = link->blockData(BloccoConfigurazione);
    // SetUp leaves the unit on LPG; the bit is set first, as clearing it could not be seen
    // otherwise.
    b3[52] = char(uint8_t(b3[52]) | 0x20);
    link->setBlockData(BloccoConfigurazione, b3);
    ASSERT_EQ(ConfigFile::CambiaAlimentazione(RicAlimentazioneGpl), Esito::Riuscito);
    const ByteString now = link->blockData(BloccoConfigurazione);
    EXPECT_EQ(uint8_t(now[52]) & 0x20, 0);
    EXPECT_EQ(now[2], 30);
    // 800 is 0x0320: 32 + 256 x 3. The casts keep a byte above 127 from counting as negative where
    // char is signed.
    EXPECT_EQ(uint8_t(now[62]) + 256 * uint8_t(now[63]), 800);
    EXPECT_EQ(link->blockData(BloccoRitardoCommutazione), fake::replyData(lpg["[RIT_COM]"]));
}

// The two tables are optional in a default file, unlike block 3, whose absence refuses the change
// in the last test.
TEST_F(FuelTest, ADefaultWithoutDelayOrPressureTablesStillChangesTheFuel) {
    cng.erase("[RIT_COM]");
    cng.erase("[COM_PRESS]");
    writeConfig(ModMain::PathXarCng, cng);
    const ByteString delays = link->blockData(BloccoRitardoCommutazione);
    ASSERT_EQ(ConfigFile::CambiaAlimentazione(RicAlimentazioneCng), Esito::Riuscito);
    // The full change has nine entries; a write and a read drop out for each of the two absent
    // tables.
    EXPECT_EQ(link->trace().size(), 5u);   // mode, read, write, read, mode
    EXPECT_EQ(uint8_t(link->blockData(BloccoConfigurazione)[52]) & 0x20, 0x20);
    EXPECT_EQ(link->blockData(BloccoRitardoCommutazione), delays);
}

// Any failed exchange ends the change with the saved mode sent back; the table keeps showing what
// the unit holds, not values it never received.
TEST_F(FuelTest, AFailureRestoresTheModeAndTheTableShowsTheUnit) {
    struct Case {
        const char* name;
        uint8_t command;
        // Which use of the command fails, counted from 1. Block 3 is read twice with the same
        // command, so 2 selects the read-back after the write.
        int occurrence;
        // True where both the write and the read-back of block 3 come before the failure, so the
        // table already shows the new fuel bit.
        bool block3Written;
    };
    const Case cases[] = {
        {"first read of block 3", EcuLeggiBlocco3, 1, false},
        {"write of block 3", EcuScriviBlocco3, 1, false},
        {"read-back of block 3", EcuLeggiBlocco3, 2, false},
        {"write of the delay table", EcuScriviBlocco6, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left the unit with the new block 3. The unit and the table are
        // both put back so that a case does not depend on the ones before it.
        link->setBlockData(BloccoConfigurazione, unitBlock3);
        ModBlck::CaricaSetCom(installedFile("bin/SetCom.ini"));
        const std::vector<int32_t> before = ModBlck::Blocchi[BloccoConfigurazione].Val;
        // Empties the trace, so that the last entry checked below belongs to this case.
        link->clearRecording();
        link->failUnitCommand(c.command, fake::Fault::StatusZero, c.occurrence);
        EXPECT_EQ(ConfigFile::CambiaAlimentazione(RicAlimentazioneCng), Esito::Fallito);
        // Holds even when the first read fails: by then the mode has been changed, and the unit
        // must not be left in it.
        EXPECT_EQ(link->trace().back(), fake::modeText(5));
        const Blocco& b3 = ModBlck::Blocchi[BloccoConfigurazione];
        // The table takes block 3 from a successful read, not from the bytes sent. When the
        // read-back fails, the write has gone through but the table still keeps its earlier
        // values.
        if (c.block3Written)
            EXPECT_EQ(b3.Val[33] & 0x20, 0x20);
        else
            EXPECT_EQ(b3.Val, before);
    }
}

TEST_F(FuelTest, AMissingOrBadDefaultFileIsRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        // Run inside the loop, just before the change. The later cases start from the intact
        // sections in cng and write the file anew, so the removal in the first case does not
        // affect them.
        std::function<void()> prepare;
        const char* hint;
    };
    const std::vector<Case> cases = {
        {"no CNG default file", [&] { QFile::remove(ModMain::PathXarCng); }, "cannot be opened"},
        {"default without block 3",
         [&] {
             auto s = cng;
             s.erase("[BLK_3]");
             writeConfig(ModMain::PathXarCng, s);
         },
         "[BLK_3]"},
        {"default with a broken pressure table",
         [&] {
             auto s = cng;
             // Changing the last byte breaks the match between frame and checksum. The pressure
             // table is the last to be sent, so refusing here without traffic shows that all the
             // needed sections are checked before the first request.
             s["[COM_PRESS]"].back() = char(s["[COM_PRESS]"].back() ^ 0x55);
             writeConfig(ModMain::PathXarCng, s);
         },
         "[COM_PRESS]"},
    };
    const Image before = Image::take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        prompts->shown.clear();
        EXPECT_EQ(ConfigFile::CambiaAlimentazione(RicAlimentazioneCng), Esito::Rifiutato);
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_TRUE(prompts->shown[0].text.contains(QLatin1String(c.hint))) << prompts->shown[0].text.toStdString();
    }
    // Checked once after the loop, as the recording covers all the cases together.
    EXPECT_TRUE(link->requests().empty());
    EXPECT_TRUE(Image::take() == before);
}
