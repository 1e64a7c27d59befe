// Saving the unit to a configuration file: the exact file, the traffic, and that a failure never
// leaves a cut or missing file behind.
#include "ConfigFileFixture.h"

#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <csignal>
#include <sys/resource.h>

using namespace cfgtest;
using ConfigFile::Esito;

namespace {

// Saves the fake unit to files and checks the bytes written, the requests sent and what remains
// after a failure. A save switches the link to mode 2, reads the unit, restores the earlier mode
// and only then writes the file, so a failed exchange can never touch an existing file.
// expectedTrace lists those requests in order, and the failure tests pick theirs by position in
// it. A failed exchange gives Esito::Fallito, while a file that cannot be written gives
// Esito::Rifiutato and a box.
class SaveTest : public ConfigFileTest {
protected:
    // The traffic of a whole save, the saved mode being 5.
    std::vector<std::string> expectedTrace() const {
        // A whole save takes 25 requests: the mode is 1, the identification 2, four blocks 3 to 6,
        // the map 7 to 11, the parameters 12, the OBD map 13 to 17, seven blocks 18 to 24 and the
        // closing mode 25. A change of order here also moves the numbers used by the failure
        // tests.
        std::vector<std::string> t = {fake::modeText(2), fake::frameText(EcuLeggiIdentificazione),
                                      blockRead(BloccoMisure), blockRead(BloccoStato),
                                      blockRead(BloccoConfigurazione), blockRead(BloccoProduzione)};
        // Each entry is an offset, low byte first, and a length: "4A 01 6E" is offset 0x014A = 330
        // with 110 bytes, and "B8 01 70" is offset 440 with 112.
        const char* chunks[5] = {"00 00 6E", "6E 00 6E", "DC 00 6E", "4A 01 6E", "B8 01 70"};
        for (const char* c : chunks) t.push_back(fake::frameText(EcuLeggiMappa, fake::bytes(c)));
        t.push_back(fake::frameText(EcuLeggiParametriMappa));
        for (const char* c : chunks) t.push_back(fake::frameText(EcuLeggiMappaObd, fake::bytes(c)));
        for (int b : {BloccoRitardoCommutazione, BloccoCompensazioneRiduttore, BloccoCompensazioneGas,
                      BloccoCompensazionePressione, BloccoEmulazioneLambda, BloccoErrori, BloccoFreezeFrame})
            t.push_back(blockRead(b));
        t.push_back(fake::modeText(5));
        return t;
    }
};

// Returns the raw bytes, line ends included. A missing file and an empty one both give an empty
// array, so tests of absence use QFile::exists instead.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(SaveTest, WritesTheKnownUnitStateAsTheGoldenFile) {
    // The unit's replies are set one by one, and the blocks have no variables to fill, so that the
    // file does not depend on the block layout.
    for (Blocco& b : ModBlck::Blocchi) {
        // With its layout in place a block refuses a reply that is too short for it, and the
        // replies below are short: "1E 05 00" for the changeover delays is a failed read in a
        // later test.
        b.Tipi.clear();
        b.Posizioni.clear();
        b.Fattori.clear();
        b.Val.clear();
    }
    // Block index, then the command byte of the reply and its data.
    const std::map<int, std::pair<uint8_t, const char*>> replies = {
        {BloccoFirmware, {0x21, "01 03 12 01 20 09 47 54"}},
        {BloccoProduzione, {0x2B, "00 01 02 03"}},
        {BloccoMisure, {0x0C, "10 11 12 13 14"}},
        {BloccoStato, {0x0D, "00 00 41 00 00 00 02"}},
        {BloccoConfigurazione, {0x0E, "04 04 1E FF FF 05 00 00 00 00 00 00 00 00 00 03 00 04 00 00 04 03 00 00"}},
        {BloccoRitardoCommutazione, {0x3C, "1E 05 00"}},
        {BloccoCompensazioneGas, {0x37, "88"}},
        {BloccoCompensazioneRiduttore, {0x36, "77"}},
        {BloccoCompensazionePressione, {0x38, "99 99"}},
        {BloccoEmulazioneLambda, {0x41, "BB"}},
        {BloccoErrori, {0x0F, "E0 E1"}},
        {BloccoFreezeFrame, {0x1A, "F0"}},
    };
    for (const auto& [block, reply] : replies)
        link->setReply(blockReadFrame(block), fake::unitReply(reply.first, fake::bytes(reply.second)));
    // The save asks for the firmware with the identification command, so that request needs the
    // same answer.
    link->setReply(fake::unitRequest(EcuLeggiIdentificazione),
                   fake::unitReply(0x21, fake::bytes(replies.at(BloccoFirmware).second)));
    // Taken after the variables were cleared above; an earlier copy would differ whatever the save
    // did.
    const Image before = Image::take();

    const QString file = path("Kest.var");
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Riuscito);

    QStringList golden = readLines(QStringLiteral(TEST_SOURCE_DIR "/comm/fixtures/saved_unit.var"));
    QStringList saved = readLines(file);
    // The [INFO] line and the title, then a header and a data line for each of 23 sections: 2 + 46
    // = 48.
    ASSERT_EQ(saved.size(), 48);
    ASSERT_EQ(golden.size(), 48);
    const QString title = saved[1];
    // The date may change between the save and this check, so yesterday's title is accepted too.
    EXPECT_TRUE(title == ConfigFile::RigaTitolo(QDate::currentDate()) ||
                title == ConfigFile::RigaTitolo(QDate::currentDate().addDays(-1)))
        << title.toStdString();
    // The title carries the day of the save, so it is taken out of both lists before they are
    // compared.
    saved.removeAt(1);
    golden.removeAt(1);
    EXPECT_EQ(saved, golden);
    EXPECT_TRUE(contents(file).endsWith("\r\n"));
    EXPECT_EQ(contents(file).count("\r\n"), 48);
    EXPECT_EQ(contents(file).count('\n'), 48);   // no bare line feeds

    EXPECT_EQ(link->trace(), expectedTrace());
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_TRUE(Image::take() == before) << "a save only reads: the program's image stays as it was";
}

TEST_F(SaveTest, TitleLineCarriesTheProgramNameVersionAndDate) {
    const QDate day(2024, 3, 7);
    const QString title = ConfigFile::RigaTitolo(day);
    // The date is formatted with the system locale on both sides, so the test does not depend on
    // the settings of the machine.
    EXPECT_EQ(title, Lingue.Voce(0) + QStringLiteral(" - 1.03.68 - 12/01/2009 , file created ") +
                         QLocale::system().toString(day, QLocale::ShortFormat));
}

TEST(BlockThreePatch, TurnsInjectorStatesIntoOnOffAndKeepsTheChecksumRight) {
    struct Case {
        const char* states;     // data bytes 14..21
        const char* expected;   // after the patch
    };
    // Any state other than 0 becomes 01, bytes above 7F included, and the last byte becomes 01
    // even from 0. So 00 03 00 04 turns into 00 01 00 01.
    const Case cases[] = {
        {"00 03 00 04 00 00 04 03", "00 01 00 01 00 00 01 01"},
        {"00 00 00 00 00 00 00 00", "00 00 00 00 00 00 00 01"},   // injector 0 is always on
        {"FF 01 02 80 00 00 00 00", "01 01 01 01 00 00 00 01"},
        {"01 01 01 01 01 01 01 01", "01 01 01 01 01 01 01 01"},
    };
    for (const Case& c : cases) {
        ByteString data = cfgtest::pattern(30, 0x11);
        const ByteString states = fake::bytes(c.states);
        data.replace(14, 8, states);
        ByteString frame = fake::unitReply(0x0E, data);
        ConfigFile::PatchBlocco3(frame, true);
        ByteString expectedData = data;
        expectedData.replace(14, 8, fake::bytes(c.expected));
        // The expected frame gets its checksum from unitReply, so one comparison covers the
        // states, the untouched bytes around them and the new checksum.
        EXPECT_EQ(fake::hex(frame), fake::hex(fake::unitReply(0x0E, expectedData))) << c.states;
    }
    // Saved as the unit sent its checksum, the patched frame no longer adds up.
    ByteString data = cfgtest::pattern(30, 0x11);
    // The checksum is an XOR, as in 41 02 03 0E 4E. These states XOR to 02 and their patched form
    // to 01, so the old checksum no longer fits. The first case of the table would not show this:
    // its states give 00 both before and after.
    data.replace(14, 8, fake::bytes("00 03 00 04 00 02 04 03"));
    ByteString asOld = fake::unitReply(0x0E, data);
    ConfigFile::PatchBlocco3(asOld, false);
    EXPECT_NE(ModBlck::CalcolaChecksum(asOld), 0);
}

TEST(BlockThreePatch, LeavesAReplyShorterThan28BytesAsReceived) {
    // A frame has six bytes besides its data, so 21 data bytes make 27. The eight states end at
    // data byte 21 and need 22 data bytes, which is where the limit of 28 comes from.
    for (size_t dataBytes : {0u, 10u, 21u}) {
        const ByteString frame = fake::unitReply(0x0E, cfgtest::pattern(dataBytes, 3));
        ByteString patched = frame;
        ConfigFile::PatchBlocco3(patched, true);
        EXPECT_EQ(patched, frame) << dataBytes << " data bytes";
    }
    // With seed 3 the states run from 65 to 96 in hex, none of them 00 or 01, so a patch is bound
    // to change the frame.
    ByteString frame28 = fake::unitReply(0x0E, cfgtest::pattern(22, 3));   // 28 bytes: patched
    ByteString patched = frame28;
    ConfigFile::PatchBlocco3(patched, true);
    EXPECT_NE(patched, frame28);
}

TEST_F(SaveTest, SavingTwiceLeavesOnlyTheSecondFile) {
    const QString file = path("twice.var");
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Riuscito);
    const QByteArray first = contents(file);
    ByteString b6 = link->blockData(BloccoRitardoCommutazione);
    // Flipping every bit guarantees a different byte whatever the pattern put there.
    b6[0] = char(b6[0] ^ 0xFF);
    link->setBlockData(BloccoRitardoCommutazione, b6);
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Riuscito);
    const QByteArray second = contents(file);
    EXPECT_NE(first, second);
    // Still 48 lines, so the second save replaced the first file and did not append to it.
    EXPECT_EQ(second.count("\r\n"), 48);
    EXPECT_TRUE(second.contains(QByteArray::fromStdString(ModGlobFunct::ConvertiStringaInHex(
        fake::unitReply(uint8_t(blockReadFrame(BloccoRitardoCommutazione)[3]), b6)))));
}

// A read that fails at any point ends the save: no file is created, an existing one stays as it
// was, and the transfer mode is left set (no mode command after the failure).
TEST_F(SaveTest, AFailedReadLeavesThePreviousFileUntouched) {
    struct Case {
        const char* name;
        int request;   // 1-based number of the request that fails
        fake::Fault fault;
    };
    // The numbers are positions in expectedTrace. Map chunk 2, counted from 0, is request 9
    // because the map starts at 7.
    const Case cases[] = {
        {"identification times out", 2, fake::Fault::NoReply},
        {"block 3 unit silent", 5, fake::Fault::StatusZero},
        {"map chunk 2 cut short", 9, fake::Fault::ShortFrame},
        {"parameters bad reply", 12, fake::Fault::BadLength},
        {"freeze frame unit silent", 24, fake::Fault::StatusZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("kept.var");
        writeLines(file, {QStringLiteral("previous contents")});
        const QByteArray previous = contents(file);
        link->clearRecording();
        // failRequest takes a running number, so the position within this save is added to the
        // requests already counted.
        const int base = link->requestCount();
        link->failRequest(base + c.request, c.fault);
        EXPECT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Fallito);
        EXPECT_EQ(contents(file), previous);
        // The failed request is the last one sent: nothing is read or restored after it.
        EXPECT_EQ(int(link->requests().size()), c.request);
        EXPECT_EQ(link->mode, 2) << "the transfer mode stays set after a failed read";
        EXPECT_FALSE(QFile::exists(path("new.var")));
        // The failed save left mode 2 behind; the next case has to start from a different mode
        // again.
        link->mode = 5;
    }
}

TEST_F(SaveTest, AWellFormedReplyTooShortForItsBlockIsAFailedRead) {
    const QString file = path("short.var");
    // The reply frame itself is sound, with a matching checksum, but holds fewer data bytes than
    // the block's variables need.
    link->setBlockData(BloccoRitardoCommutazione, fake::bytes("1E 05 00"));
    EXPECT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Fallito);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SaveTest, NoFileIsCreatedWhenAReadFails) {
    const QString file = path("never.var");
    // By the time the OBD map is asked for, the blocks before it and the whole correction map have
    // been read, so a file begun early would be visible here.
    link->failUnitCommand(EcuLeggiMappaObd, fake::Fault::StatusZero, 3);
    EXPECT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Fallito);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SaveTest, AFailedModeRestoreCountsAsAFailure) {
    const QString file = path("mode.var");
    // All the data have arrived by then, yet no file appears, because the mode is restored before
    // anything is written.
    link->failRequest(25, fake::Fault::NoReply);   // the closing mode command
    EXPECT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Fallito);
    EXPECT_FALSE(QFile::exists(file));
}

// The file system refuses the write half way: the previous file must survive whole, and the
// installer is told.
TEST_F(SaveTest, AWriteThatFailsHalfWayKeepsThePreviousFileAndSaysSo) {
    const QString file = path("full.var");
    writeLines(file, {QStringLiteral("previous contents")});
    const QByteArray previous = contents(file);

    // By default this signal ends the process. Ignored, it lets the write over the limit fail with
    // an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again below. Ten map chunk lines of 232
    // digits or more already exceed it, while the short previous file was written before it
    // applied.
    small.rlim_cur = 1024;   // far less than a whole configuration file
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Esito e = ConfigFile::SalvaCentralinaSuFile(file);
    // The limit holds for the whole process, so it is lifted before the checks, which could
    // otherwise fail to write their own output.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(e, Esito::Rifiutato);
    EXPECT_EQ(contents(file), previous);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("full.var"))) << prompts->shown[0].text.toStdString();
    EXPECT_EQ(link->mode, 5) << "the reads were over and the mode was restored before writing";
}

TEST_F(SaveTest, AFolderThatDoesNotExistIsReported) {
    const QString file = path("no/such/folder/x.var");
    EXPECT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Rifiutato);
    EXPECT_EQ(prompts->shown.size(), 1u);
    EXPECT_FALSE(QFile::exists(file));
}

// What the dispatcher shows around a save: the file it wrote, or every file of the log it was saved
// beside (never the configuration file the installer opened last, nor a log whose save was not this one).
TEST_F(SaveTest, TheRequestNamesWhatItWroteOnSuccessAndShowsOneBoxOnFailure) {
    const QString folder = QDir::toNativeSeparators(QFileInfo(path("run.vfl")).absolutePath());
    const QString nl = QStringLiteral("\n");
    const struct {
        const char* name;
        QString file;                                     // FileDaSalvare
        // The flag tells whether the log has a table of samples, which adds the .csv line to the
        // box. The note counts only when the saved file is the log's name plus ".var": run.vfl
        // goes with run.vfl.var but not with other.var.
        std::optional<ConfigFile::LogSalvato> log;        // the log page's note
        bool fails;
        QString box;
    } cases[] = {
        {"a configuration file", path("ok.var"), std::nullopt, false,
         QStringLiteral(" [ok.var]  ") + Lingue.Voce(84)},
        {"a log with its table", path("run.vfl.var"), ConfigFile::LogSalvato{path("run.vfl"), true}, false,
         QStringLiteral("The recording has been saved in ") + folder + QStringLiteral(":") + nl +
             QStringLiteral("run.vfl: the recorded frames") + nl + QStringLiteral("run.vfl.csv: the table of samples") +
             nl + QStringLiteral("run.vfl.var: the configuration of the control unit")},
        {"a log without samples", path("one.vfl.var"), ConfigFile::LogSalvato{path("one.vfl"), false}, false,
         QStringLiteral("The recording has been saved in ") + folder + QStringLiteral(":") + nl +
             QStringLiteral("one.vfl: the recorded frames") + nl +
             QStringLiteral("one.vfl.var: the configuration of the control unit")},
        {"another page's file in the slot", path("other.var"), ConfigFile::LogSalvato{path("run.vfl"), true}, false,
         QStringLiteral(" [other.var]  ") + Lingue.Voce(84)},
        {"a failed exchange", path("bad.var"), ConfigFile::LogSalvato{path("bad"), true}, true, Lingue.Voce(9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        // The failing case is the last in the table, so its fault cannot reach another case.
        if (c.fails) link->failUnitCommand(EcuLeggiMappa, fake::Fault::StatusZero);
        ModMain::FileDaSalvare = c.file;
        ConfigFile::LogDaNominare = c.log;
        ConfigFile::EseguiRichiestaSalvataggio();
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text, c.box);
        EXPECT_EQ(QFile::exists(c.file), !c.fails);
        // The slot is emptied after a failure as well as after a success, so a later request
        // cannot write to an old name.
        EXPECT_TRUE(ModMain::FileDaSalvare.isEmpty());
        EXPECT_FALSE(ConfigFile::LogDaNominare) << "a note is for one save only";
    }
}
