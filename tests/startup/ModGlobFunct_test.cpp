// The general helpers: hex and byte strings, formatting, dates, folders, files, the error box, rounding.
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <gtest/gtest.h>

using namespace ModGlobFunct;

// A lone digit is completed with a leading zero, and that padding is written back into the
// caller's string: "ABC" becomes "0ABC" and yields the bytes 0A BC. "G" also comes back padded, as
// "0G", although it is no hex digit and yields nothing.
TEST(HexText, ToBytes) {
    const struct {
        const char* hex;
        ByteString bytes;
        const char* leftInVariable;
    } cases[] = {
        {"ABC", ByteString("\x0A\xBC"), "0ABC"},
        {"4G", ByteString(), "4G"},
        {"", ByteString(), ""},
        {"0aff", ByteString("\x0A\xFF"), "0aff"},
        {"41", ByteString("A"), "41"},
        {"00", ByteString(1, '\0'), "00"},
        {"G", ByteString(), "0G"},
    };
    for (const auto& c : cases) {
        // Each row needs its own modifiable copy, since the conversion may change its argument.
        std::string variable = c.hex;
        EXPECT_EQ(ConvertiHexInStringa(variable), c.bytes) << c.hex;
        EXPECT_EQ(variable, c.leftInVariable) << c.hex;
    }
}

TEST(HexText, FromBytesIsUpperCaseWithLeadingZeros) {
    EXPECT_EQ(ConvertiStringaInHex("A"), "41");
    EXPECT_EQ(ConvertiStringaInHex(ByteString("\x02\xAF")), "02AF");
    // The count constructor is needed for a zero byte: a plain literal would end at it and give an
    // empty string.
    EXPECT_EQ(ConvertiStringaInHex(ByteString(1, '\0')), "00");
    EXPECT_EQ(ConvertiStringaInHex(""), "");
}

TEST(ByteArrays, EmptyInputsReportFalse) {
    // The two sevens are markers: they tell an output left untouched from one that was cleared.
    std::vector<uint8_t> arr{7, 7};
    EXPECT_FALSE(ConvertiStringaInByte("", arr));
    EXPECT_EQ(arr, (std::vector<uint8_t>{7, 7}));   // left as it was
    EXPECT_TRUE(ConvertiStringaInByte(ByteString("\x01\xFF"), arr));
    EXPECT_EQ(arr, (std::vector<uint8_t>{1, 255}));

    ByteString s = "old";
    // On empty input this direction clears its output, unlike the opposite one above, which leaves
    // the old content in place.
    EXPECT_FALSE(ConvertiByteInStringa({}, s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(ConvertiByteInStringa({0x41, 0x00, 0xC8}, s));
    // The explicit length of 3 keeps the bytes from the zero onwards in the expected value.
    EXPECT_EQ(s, ByteString("A\0\xC8", 3));
}

TEST(FormattaDecimali, ThousandthsWithTheLocaleSeparator) {
    ModMain::SeparatoreDecimale = ",";
    // The value counts thousandths, and surplus digits are cut, not rounded: 1239 with 2 decimals
    // is 1,23. At most three decimals come out (5 with 9 gives 0,005), a negative count acts as
    // none, and the sign survives even when only zeros remain, as in -0,00. INT_MIN is there
    // because its magnitude does not fit in an int32_t.
    const struct {
        int32_t value;
        int32_t decimals;
        const char* text;
    } cases[] = {
        {25000, 3, "25,000"}, {0, 0, "0"},          {-1500, 1, "-1,5"},        {1234567, 3, "1234,567"},
        {1239, 2, "1,23"},    {-5, 2, "-0,00"},     {5, 9, "0,005"},           {999, -1, "0"},
        {1000, 0, "1"},       {12, 3, "0,012"},     {INT_MIN, 3, "-2147483,648"}, {INT_MAX, 2, "2147483,64"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormattaDecimali(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " " << c.decimals;
    ModMain::SeparatoreDecimale = ".";
    EXPECT_EQ(FormattaDecimali(1500, 2), "1.50");
}

TEST(DataFwPiuRecente, ComparesYearThenMonthThenDay) {
    // Stamp bytes: major, minor, day, month, century, year.
    auto id = [](int day, int month, int century, int year) {
        // The casts are required: braces do not accept a narrowing from int to char.
        return ByteString{1, 2, static_cast<char>(day), static_cast<char>(month), static_cast<char>(century),
                          static_cast<char>(year)};
    };
    // The first two rows are one pair in both orders; false each way shows that the century takes
    // no part. In the row with missing bytes, year 08 is compared with 0, so the first stamp is
    // later.
    const struct {
        ByteString a, b;
        bool later;
    } cases[] = {
        {id(0x10, 0x05, 0x20, 0x08), id(0x10, 0x05, 0x19, 0x08), false},   // only the century differs
        {id(0x10, 0x05, 0x19, 0x08), id(0x10, 0x05, 0x20, 0x08), false},
        {id(0x15, 0x05, 0x20, 0x08), id(0x14, 0x05, 0x20, 0x08), true},    // greater day
        {id(0x15, 0x04, 0x20, 0x08), id(0x14, 0x05, 0x20, 0x08), false},   // greater day, smaller month
        {id(0x01, 0x01, 0x20, 0x09), id(0x31, 0x12, 0x20, 0x08), true},    // greater year wins
        {id(0x10, 0x05, 0x20, 0x08), id(0x10, 0x05, 0x20, 0x08), false},   // equal
        {ByteString("\x01\x01\x22\x02\x20\x08"), ByteString("\x01"), true}, // missing bytes are 0
        {ByteString(), ByteString(), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(DataFwPiuRecente(cases[i].a, cases[i].b), cases[i].later) << i;
}

TEST(CartellaSuperiore, ParentWhenTwoOrMoreSeparators) {
    // The cut falls at the last separator, so a trailing one merely disappears: "/a/b/" gives
    // "/a/b". With a single separator the result is empty, not "/".
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"/opt/gas/bin", "/opt/gas"}, {"/opt/bin", "/opt"}, {"/bin", ""}, {"bin", ""}, {"", ""}, {"/a/b/", "/a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(CartellaSuperiore(c.path), QString::fromLatin1(c.parent)) << c.path;
}

TEST(FileEsiste, OnlyReadableFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath("present.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Nothing was written, so a file of zero length must count as existing.
    f.close();
    EXPECT_TRUE(FileEsiste(file));
    EXPECT_FALSE(FileEsiste(dir.filePath("missing.ini")));
    EXPECT_FALSE(FileEsiste(dir.path()));
    EXPECT_FALSE(FileEsiste(QString()));
}

TEST(VisualizzaErrore, PromptLinesTitleAndIcon) {
    auto prompts = fake::ScriptedPrompt::install();
    prompt::setApplicationTitle("Gas");
    // Numbers 0 and 3146 suppress the detail line. From 0 to 99999 the number is shown in decimal;
    // beyond that, or below zero, as eight hex digits, so 100000 reads 000186A0 and -1 reads
    // FFFFFFFF.
    const struct {
        long number;
        bool platformError;
        const char* expected;
    } cases[] = {
        {3146, false, "Config errorErrorRiempiCmbSwtch_Err:\n"},
        {0, false, "Config errorErrorRiempiCmbSwtch_Err:\n"},
        {53, false, "Config errorErrorRiempiCmbSwtch_Err:\n\n53 - File not found"},
        {100000, false, "Config errorErrorRiempiCmbSwtch_Err:\n\n = &H000186A0 - File not found"},
        {-1, false, "Config errorErrorRiempiCmbSwtch_Err:\n\n = &HFFFFFFFF - File not found"},
        {99999, false, "Config errorErrorRiempiCmbSwtch_Err:\n\n99999 - File not found"},
    };
    for (const auto& c : cases) {
        // Emptying the record lets the size check prove that this call showed exactly one box.
        prompts->shown.clear();
        VisualizzaErrore("RiempiCmbSwtch_Err", "Config error", c.platformError, c.number, "File not found");
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text, QString::fromLatin1(c.expected)) << c.number;
        EXPECT_EQ(prompts->shown[0].title, "Gas: Error");
        EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Warning);
        EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::Ok);
    }
    // The platform's error: its number, no description, and 3146 is not hidden.
    for (const int err : {ENOENT, 3146}) {
        prompts->shown.clear();
        // Set immediately before the call, because other library calls in between could overwrite
        // errno.
        errno = err;
        // The number argument is 0, which would hide the detail line if it were used; seeing the
        // line proves that errno was read instead.
        VisualizzaErrore("X_Err", "X_Err", true, 0, "ignored");
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text, QStringLiteral("X_ErrErrorX_Err:\n\n%1 - ").arg(err));
    }
}

TEST(Arrotonda, HalvesGoToTheEvenNeighbour) {
    // Exact halves go to the even side for both signs: 1.5 and 2.5 both give 2, where rounding
    // away from zero would give 3 for the latter. The other rows check that ordinary fractions go
    // to the nearest integer.
    const struct {
        double v;
        int64_t r;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {1.4999, 1}, {2.6, 3}, {-2.6, -3}, {7, 7}};
    for (const auto& c : cases) EXPECT_EQ(Arrotonda(c.v), c.r) << c.v;
}

TEST(LeggiInfoLocale, DecimalSeparatorIsOneCharacterAndUnknownTypesAreEmpty) {
    // Only the length is checked, because the separator itself varies with the locale.
    EXPECT_EQ(LeggiInfoLocale(0, 14).size(), 1);
    EXPECT_EQ(LeggiInfoLocale(0, 9999), QString());
}
