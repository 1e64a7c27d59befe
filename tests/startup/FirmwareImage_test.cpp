// The firmware image loader, the sector file and the firmware stamp routines.
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include "support/SRecords.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// With both deltas at 0 the record is valid. The fault table passes 1 to spoil either the checksum
// or the byte count and leave the rest as it was.
QString s2(uint32_t address, const QByteArray& data, int checksumDelta = 0, int countDelta = 0) {
    return fake::S2Record(address, data, checksumDelta, countDelta);
}

// An identification of 38 bytes, the length the loader returns: six stamp bytes, ten of text and
// 22 spaces. The default stamp reads as version 01.03 of 12/01/2009.
QByteArray stampedId(const QByteArray& stamp = QByteArray("\x01\x03\x12\x01\x20\x09", 6)) {
    return (stamp + QByteArray("TEST IMAGE")).leftJustified(38, ' ');
}

// The loader keeps its paths, sectors and image in globals of ModMain. The fixture points them at
// a temporary directory, and each test writes its own sector file and image there before loading.
class FirmwareImage : public ::testing::Test {
protected:
    // Globals outlive a test, so whatever an earlier load left has to be cleared. The fault table
    // also calls this by hand before each of its rows.
    void SetUp() override {
        // The address the loader goes by when the image has no [AdrFrmwarEcu] marker.
        ModMain::IndirizzoIdFirmware = "00FFC000";
        ModMain::SettoriFlash = {};
        ModMain::DimensioneImmagine = 0;
        ModMain::ImmagineFlash.clear();
        ModMain::PathFlash = dir.filePath("Flash.ini");
        image = dir.filePath("image.frh");
    }
    // Lines are joined with CR LF and the last one gets no line end, unless the list closes with
    // an empty string. Opening for writing empties the file, so a second call replaces the
    // content.
    void write(const QString& path, const QStringList& lines) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n").toLatin1());
    }
    // Two sectors with a gap: 0x4000..0x7FFF and 0xC000..0xFFFF; identification at 0xC100.
    void smallLayout() { write(ModMain::PathFlash, {"H00004000 H00007FFF", "", "H0000C000-H0000FFFF", ""}); }
    // The identification's default address inside one sector.
    void topLayout() { write(ModMain::PathFlash, {"H00FF8000 H00FFFFFF"}); }

    QTemporaryDir dir;
    QString image;
};

}  // namespace

TEST_F(FirmwareImage, SectorsSizeTheImageAndErasedBytesAreFF) {
    smallLayout();
    // The marker line is followed by the address of the identification. No record fills 0xC100,
    // but this test looks at the image and not at what the load returns.
    write(image, {"[AdrFrmwarEcu]", "0000C100", s2(0xC000, QByteArray(16, '\x5A'))});
    ModMain::CaricaImmagineFirmware(image);
    EXPECT_EQ(ModMain::SettoriFlash[0].Inizio, 0x4000);
    EXPECT_EQ(ModMain::SettoriFlash[1].Fine, 0xFFFF);
    // Entries after the last sector of the file stay zero.
    EXPECT_EQ(ModMain::SettoriFlash[2].Inizio, 0);
    // DimensioneImmagine is the highest index of the image, not its length: 0xBFFF here, for a
    // vector of 0xC000 bytes.
    EXPECT_EQ(ModMain::DimensioneImmagine, 0xFFFF - 0x4000);
    ASSERT_EQ(ModMain::ImmagineFlash.size(), 0xC000u);
    EXPECT_EQ(ModMain::ImmagineFlash[0], 0xFF);
    EXPECT_EQ(ModMain::ImmagineFlash[0x5000], 0xFF);   // the gap between the sectors
    EXPECT_EQ(ModMain::ImmagineFlash[0x7FFF], 0xFF);
    // Offsets count from the start of the first sector: 0xC000 - 0x4000 = 0x8000. The sixteen
    // bytes of the record end at 0x800F, and the bytes on both sides of them stay 0xFF.
    EXPECT_EQ(ModMain::ImmagineFlash[0x8000], 0x5A);
    EXPECT_EQ(ModMain::ImmagineFlash[0x800F], 0x5A);
    EXPECT_EQ(ModMain::ImmagineFlash[0x8010], 0xFF);
}

TEST_F(FirmwareImage, OnlyUpperCaseS2RecordsAreLoadedAndLaterOnesWin) {
    smallLayout();
    // A well-formed S1 record: the count 0x13 covers two address bytes, sixteen data bytes and the
    // checksum, and 0xEC is the complement of 0x13. It is passed over for its type and not for an
    // error.
    const QString s1 = QStringLiteral("S1130000") + QString(32, u'0') + QStringLiteral("EC");
    write(image, {"[AdrFrmwarEcu]", "0000C000", "S0030000FC", s1, s2(0xC000, "\x11\x22\x33\x44").toLower(),
                  QStringLiteral("S3") + s2(0xC000, "\x99").mid(2), s2(0xC000, "\x01\x02"), s2(0xC001, "\x07"),
                  "S804000000FB"});
    const ByteString id = ModMain::CaricaImmagineFirmware(image);
    ASSERT_EQ(id.size(), 38u);
    EXPECT_EQ(static_cast<uint8_t>(id[0]), 0x01);
    EXPECT_EQ(static_cast<uint8_t>(id[1]), 0x07);
    // The lower-case record would have put 0x33 here. The erased byte shows that it was skipped,
    // while 0x07 before it comes from the later of two records that overlap at 0xC001.
    EXPECT_EQ(static_cast<uint8_t>(id[2]), 0xFF);
    EXPECT_TRUE(ModMain::ImmagineFirmwareValida);
}

TEST_F(FirmwareImage, IdentificationAtTheDefaultAddressWithoutTheMarker) {
    topLayout();
    // The identification is spread over two records, 32 bytes at 0xFFC000 and six at 0xFFC020. It
    // has to be taken from the assembled image and not from a single record.
    write(image, {s2(0xFFC000, stampedId().left(32)), s2(0xFFC020, stampedId().mid(32))});
    const ByteString id = ModMain::CaricaImmagineFirmware(image);
    EXPECT_EQ(QByteArray::fromStdString(id), stampedId());
    EXPECT_EQ(ModMain::IndirizzoIdFirmware, "00FFC000");
    EXPECT_EQ(ModMain::FormattaVersioneFw(id), "01.03 - 12/01/2009");
}

TEST_F(FirmwareImage, AnImageWhoseIdentificationNoRecordFillsIsRefused) {
    // Erased flash where the identification should be: there is no firmware to offer.
    topLayout();
    // Both records are well formed and the data lie inside the sector, so the erased
    // identification is the one reason for the refusal.
    write(image, {"S0030000FC", s2(0xFF9000, "\x01\x02")});
    EXPECT_EQ(ModMain::CaricaImmagineFirmware(image), ModMain::IdFirmwareAssente);
    EXPECT_EQ(ModMain::ProblemaImmagine.difetto, ModMain::Difetto::IdentificazioneMancante);
    EXPECT_EQ(ModMain::ProblemaImmagine.valori, QStringList{"00FFC000"});
}

TEST_F(FirmwareImage, CodedImageLoadsLikeThePlainOne) {
    topLayout();
    ASSERT_TRUE(ModBlck::ScriviFileCodificato(image, {s2(0xFFC000, stampedId())}));
    // Without this check a file written in plain form would load just as well, and the test would
    // prove nothing about coded images.
    ASSERT_TRUE(ModBlck::FileCodificato(image));
    EXPECT_EQ(QByteArray::fromStdString(ModMain::CaricaImmagineFirmware(image)), stampedId());
}

TEST_F(FirmwareImage, FourteenSectorsAreAccepted) {
    QStringList sectors;
    // Sectors of 0x400 bytes that follow each other without gaps. The last starts at 0xFF8000 + 13
    // * 0x400 = 0xFFB400 and ends at 0xFFB7FF.
    for (int i = 0; i < 14; ++i) sectors << QStringLiteral("H%1 H%2").arg(0xFF8000 + i * 0x400, 8, 16, QChar('0')).arg(0xFF8000 + i * 0x400 + 0x3FF, 8, 16, QChar('0')).toUpper();
    write(ModMain::PathFlash, sectors);
    // The default address 0xFFC000 lies above the last of these sectors, so the marker has to move
    // the identification into the first one.
    write(image, {"[AdrFrmwarEcu]", "00FF8000", s2(0xFF8000, stampedId())});
    EXPECT_EQ(QByteArray::fromStdString(ModMain::CaricaImmagineFirmware(image)), stampedId());
    EXPECT_EQ(ModMain::SettoriFlash[13].Fine, 0xFFB7FF);
}

TEST_F(FirmwareImage, EveryFaultGivesTheMissingIdentificationAndNamesTheFile) {
    using ModMain::Difetto;
    const QByteArray data(8, '\x42');
    // One faulty pair of files and the report expected for it. writeImage comes last with a
    // default, so that only the row without an image has to give it.
    struct Case {
        const char* what;
        QStringList flash;   // empty: no sector file at all
        QStringList lines;
        bool faultInFlash;   // the sector file is the one named, else the image
        Difetto fault;
        QStringList values;
        bool writeImage = true;
    };
    const QStringList top{"H00FF8000 H00FFFFFF"};
    QStringList fifteen;
    // The fifteen sectors are in order, do not overlap and end at 0xFFEFFF, inside the 24-bit
    // flash. Their number is all that is wrong.
    for (int i = 0; i < 15; ++i) fifteen << QStringLiteral("H%1 H%2").arg(0xFF0000 + i * 0x1000, 8, 16, QChar('0')).arg(0xFF0FFF + i * 0x1000, 8, 16, QChar('0')).toUpper();
    // Line numbers in the values start at 1 and count every line, empty ones too. Each row breaks
    // one rule: eight bytes at 0xFFFFFC leave four past 0xFFFFFF, and an identification at
    // 0xFFFFF0 has room for 16 of its 38 bytes. The pair replaced at position 12 is the second
    // data byte, after type, count and address.
    const Case cases[] = {
        {"record checksum wrong", top, {s2(0xFFC000, data, 1)}, false, Difetto::RigaS2, {"1"}},
        {"record byte count wrong", top, {"S0030000FC", s2(0xFFC000, data, 0, 1)}, false, Difetto::RigaS2, {"2"}},
        {"record below the first sector", top, {s2(0xFF7FFF, data)}, false, Difetto::RecordFuori, {"1", "FF7FFF"}},
        {"record running past the last sector", top, {s2(0xFFFFFC, data)}, false, Difetto::RecordFuori, {"1", "FFFFFC"}},
        {"data pair not hexadecimal", top, {s2(0xFFC000, data).replace(12, 2, "ZZ")}, false, Difetto::RigaS2, {"1"}},
        {"truncated record", top, {s2(0xFFC000, data).left(15)}, false, Difetto::RigaS2, {"1"}},
        {"fifteenth sector", fifteen, {s2(0xFFC000, data)}, true, Difetto::TroppiSettori, {"14"}},
        {"sector address not hexadecimal", {"H00FF8000 H00FFFFFG"}, {s2(0xFFC000, data)}, true, Difetto::RigaSettore,
         {"1", "H00FF8000 H00FFFFFG"}},
        {"sector line without its H", {"", "000FF8000 H00FFFFFF"}, {s2(0xFFC000, data)}, true, Difetto::RigaSettore,
         {"2", "000FF8000 H00FFFFFF"}},
        {"sector file without sectors", {"", ""}, {s2(0xFFC000, data)}, true, Difetto::NessunSettore, {}},
        {"sectors in the wrong order", {"H00FFC000 H00FFFFFF", "H00FF8000 H00FFBFFF"}, {s2(0xFFC000, data)}, true,
         Difetto::SettoriDisordinati, {"2", "H00FF8000 H00FFBFFF"}},
        {"sectors overlapping", {"H00FF8000 H00FFC000", "H00FFC000 H00FFFFFF"}, {s2(0xFFC000, data)}, true,
         Difetto::SettoriDisordinati, {"2", "H00FFC000 H00FFFFFF"}},
        {"sector ending before it starts", {"H00FFFFFF H00FF8000"}, {s2(0xFFC000, data)}, true,
         Difetto::SettoreRovesciato, {"1", "H00FFFFFF H00FF8000"}},
        // Addresses past the 24-bit flash: a sector up to 0x7FFFFFFE would size a 2 GB image, one at
        // 0x80000000 or above would turn negative in 32 bits.
        {"sector of 2 GB", {"H00000000 H7FFFFFFE"}, {s2(0xFFC000, data)}, true, Difetto::SettoreFuori,
         {"1", "H00000000 H7FFFFFFE", "H00000000", "H00FFFFFF"}},
        {"sector at 0x80000000", {"H80000000 H80007FFF"}, {s2(0xFFC000, data)}, true, Difetto::SettoreFuori,
         {"1", "H80000000 H80007FFF", "H00000000", "H00FFFFFF"}},
        {"sector at 0xFFFFFFFF", {"H00FF8000 HFFFFFFFF"}, {s2(0xFFC000, data)}, true, Difetto::SettoreFuori,
         {"1", "H00FF8000 HFFFFFFFF", "H00000000", "H00FFFFFF"}},
        {"identification outside the image", top, {"[AdrFrmwarEcu]", "00FFFFF0", s2(0xFFC000, data)}, false,
         Difetto::IndirizzoId, {"00FFFFF0"}},
        {"identification address not hexadecimal", top, {"[AdrFrmwarEcu]", "00FFC0XX"}, false, Difetto::IndirizzoId,
         {"00FFC0XX"}},
        {"identification address past 32 bits", top, {"[AdrFrmwarEcu]", "1000FFC000"}, false, Difetto::IndirizzoId,
         {"1000FFC000"}},
        {"marker without an address", top, {s2(0xFFC000, data), "[AdrFrmwarEcu]"}, false, Difetto::IndirizzoSenzaValore, {"2"}},
        {"no sector file", {}, {s2(0xFFC000, data)}, true, Difetto::Manca, {}},
        {"empty image", top, {"", ""}, false, Difetto::Vuoto, {}},
        {"no image", top, {}, false, Difetto::Manca, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest calls SetUp once for the whole test, so each row has to reset the globals
        // itself.
        SetUp();
        // Both files go first, because a row with an empty flash list or without an image needs
        // the file to be absent and not left over from the row before.
        QFile::remove(ModMain::PathFlash);
        QFile::remove(image);
        if (!c.flash.isEmpty()) write(ModMain::PathFlash, c.flash);
        if (c.writeImage) write(image, c.lines);
        EXPECT_EQ(ModMain::CaricaImmagineFirmware(image), ModMain::IdFirmwareAssente);
        EXPECT_FALSE(ModMain::ImmagineFirmwareValida);
        // The report must name the file that has to be corrected, even though both are read in the
        // same load.
        EXPECT_EQ(ModMain::ProblemaImmagine.percorso, c.faultInFlash ? ModMain::PathFlash : image);
        EXPECT_EQ(ModMain::ProblemaImmagine.difetto, c.fault);
        // The sector file is named as the third value of a fault that points into it.
        EXPECT_EQ(ModMain::ProblemaImmagine.valori.mid(0, c.values.size()), c.values);
        // 0x1000000 bytes is the whole 24-bit address range. A refused sector must not have made
        // the image larger than that before the fault was found.
        EXPECT_LE(ModMain::ImmagineFlash.size(), 0x1000000u);
    }
}

TEST_F(FirmwareImage, SectorFileErrorsReachTheCaller) {
    std::array<ModMain::SettoreFlash, 14> sectors{};
    // A value that no sector file here would give, so that a change to it would show.
    int32_t size = 77;
    ModMain::CaricaFlashIni(dir.filePath("missing.ini"), sectors, size);
    EXPECT_EQ(size, 77);   // a missing file changes nothing
    write(ModMain::PathFlash, {"H00FF8000 H00FFFFFG"});
    // Called directly, the sector reader throws on a malformed line. CaricaImmagineFirmware
    // returns normally for the same line and reports it in ProblemaImmagine.
    EXPECT_THROW(ModMain::CaricaFlashIni(ModMain::PathFlash, sectors, size), std::runtime_error);
}

TEST_F(FirmwareImage, DimensionaImmagineFlash) {
    ModMain::ImmagineFlash = {1, 2, 3};
    // The first argument is the highest index, as in DimensioneImmagine. With -1 and false the
    // image stays as it is.
    ModMain::DimensionaImmagineFlash(-1, false);
    EXPECT_EQ(ModMain::ImmagineFlash, (std::vector<uint8_t>{1, 2, 3}));
    // With true the old bytes are kept and the new ones are zero: highest index 4 makes five
    // bytes.
    ModMain::DimensionaImmagineFlash(4, true);
    EXPECT_EQ(ModMain::ImmagineFlash, (std::vector<uint8_t>{1, 2, 3, 0, 0}));
    // With false the content is dropped, and two zero bytes replace the five.
    ModMain::DimensionaImmagineFlash(1, false);
    EXPECT_EQ(ModMain::ImmagineFlash, (std::vector<uint8_t>{0, 0}));
}

TEST(InstalledFirmware, ImageAndLayoutLoadWithTheirStamp) {
    ModMain::ImpostaPercorsi(QStringLiteral(ROOT_DIR));
    // This test does not use the fixture, so it sets the default address itself in case an earlier
    // test in the same process changed it.
    ModMain::IndirizzoIdFirmware = "00FFC000";
    const ByteString id = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
    ASSERT_TRUE(ModMain::ImmagineFirmwareValida);
    ASSERT_EQ(id.size(), 38u);
    EXPECT_EQ(id.substr(0, 6), ByteString("\x01\x03\x12\x01\x20\x09"));
    EXPECT_EQ(ModMain::FormattaVersioneFw(id), "01.03 - 12/01/2009");
    // The whole flash span, a multiple of the 128-byte write blocks.
    EXPECT_EQ(ModMain::ImmagineFlash.size() % 128, 0u);
}

TEST(FirmwareStamp, ReadersNeedOneCharacterMoreThanTheyRead) {
    // The length is given because the stamp ends in a zero byte, which the literal alone would
    // lose.
    const ByteString stamp("\x01\x01\x22\x02\x20\x08\x00", 7);
    const struct {
        size_t length;
        int version, revision, day, month, year;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},        {1, 0, 0, 0, 0, 0},          {2, 1, 0, 0, 0, 0},
        {3, 1, 1, 0, 0, 0},        {4, 1, 1, 0x22, 0, 0},       {5, 1, 1, 0x22, 2, 0},
        {6, 1, 1, 0x22, 2, 0},     {7, 1, 1, 0x22, 2, 2008},
    };
    // Each reader wants one character beyond its own. The version is byte 0 and needs two
    // characters; the year is bytes 4 and 5 and needs seven, so at length 6 it is still 0. The day
    // comes back as the plain byte 0x22, while the year is turned into the decimal 2008.
    for (const auto& c : cases) {
        const ByteString id = stamp.substr(0, c.length);
        EXPECT_EQ(ModMain::LeggiFwVersione(id), c.version) << c.length;
        EXPECT_EQ(ModMain::LeggiFwRevisione(id), c.revision) << c.length;
        EXPECT_EQ(ModMain::LeggiFwGiorno(id), c.day) << c.length;
        EXPECT_EQ(ModMain::LeggiFwMese(id), c.month) << c.length;
        EXPECT_EQ(ModMain::LeggiFwAnno(id), c.year) << c.length;
    }
    EXPECT_EQ(ModMain::LeggiFwAnno(ByteString("\x01\x01\x22\x02\x20\xA8\x00", 7)), 0);   // not BCD
}

TEST(FirmwareStamp, DisplayForm) {
    const ByteString stamp("\x01\x01\x22\x02\x20\x08\x00\x00\x00\x00\x00\x00", 12);
    EXPECT_EQ(ModMain::FormattaVersioneFw(stamp), "01.01 - 22/02/2008");
    // Twelve characters are the least the formatter accepts. With eleven it gives the all-zero
    // form, although the six stamp bytes are all there.
    EXPECT_EQ(ModMain::FormattaVersioneFw(stamp.substr(0, 11)), "00.00 - 00/00/0000");
    EXPECT_EQ(ModMain::FormattaVersioneFw(ByteString()), "00.00 - 00/00/0000");
    // Version and revision are shown as hexadecimal digits, so AB and 0C need not be decimal. The
    // six x fill the string up to twelve characters, and as x is no hexadecimal digit the escape
    // before them ends at 99.
    EXPECT_EQ(ModMain::FormattaVersioneFw(ByteString("\xAB\x0C\x31\x12\x19\x99xxxxxx")), "AB.0C - 31/12/1999");
}
