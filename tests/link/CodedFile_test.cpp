// Line files in plain and coded form: recognition at its boundaries, reading, and the coder.
#include "link/ModBlck.h"
#include "support/FakeLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each content its own file in a temporary directory that goes away with the test, so the
// functions under test read real files byte for byte as the case spells them.
class CodedFile : public ::testing::Test {
protected:
    QString write(const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(++count));
        // Opened without the text flag, so line ends reach the disk unchanged on every platform.
        // The file is closed when f goes out of scope, before the caller reads the path.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QByteArray coded(const QString& line) { return ModBlck::CodificaRiga(line).toLatin1(); }

    QTemporaryDir dir;
    int count = 0;
};

}  // namespace

// Each byte is doubled and written as four digits, and then the whole line is reversed. For "abc"
// that is 0194 0196 0198, read backwards 891069104910.
TEST_F(CodedFile, CoderMatchesTheKnownExample) {
    EXPECT_EQ(ModBlck::CodificaRiga("abc"), "891069104910");
    EXPECT_EQ(ModBlck::DecodificaRiga("891069104910"), "abc");
    EXPECT_EQ(ModBlck::CodificaRiga(""), "");
    // Text beyond ASCII travels as its UTF-8 bytes and comes back whole.
    EXPECT_EQ(ModBlck::DecodificaRiga(ModBlck::CodificaRiga(QStringLiteral("20 \u00B0C"))), QStringLiteral("20 \u00B0C"));
}

TEST_F(CodedFile, Recognition) {
    // The marker is an ordinary coded line, so a group put in front of it belongs, after the
    // reversal, to the end of the decoded text. "2150" is the group 0512, whose half 256 is no
    // byte.
    const QByteArray marker = coded("PALOMBARO");
    const struct {
        const char* what;
        QByteArray content;
        bool coded;
    } cases[] = {
        {"marker alone", marker, true},
        {"marker and lines", marker + "\r\n" + coded("abc") + "\r\n", true},
        {"marker, bare LF line ends", marker + "\n" + coded("abc"), true},
        {"digits that decode to two zero bytes", "00000000\r\nabc", false},
        {"marker in lower case", coded("palombaro"), false},
        {"marker with one more character", coded("PALOMBARO!"), false},
        {"group 0512 (half is 256)", "2150" + marker, false},
        {"group 0511 (half is 255.5)", "1150" + marker, false},
        {"group that is not a number", "X130" + marker, false},
        {"plain text", "[Injectors]\r\nA|B\r\n", false},
        {"empty first line", "\r\n" + marker, false},
        {"empty file", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ModBlck::FileCodificato(write(c.content)), c.coded) << c.what;
    EXPECT_FALSE(ModBlck::FileCodificato(dir.filePath("missing.txt")));
}

// Groups are decoded from the end of the stored line, and decoding stops at the first bad one. In
// the last case 2150 is therefore met before the group of "z", and nothing of the line is left.
TEST_F(CodedFile, ReadingLines) {
    const QByteArray marker = coded("PALOMBARO");
    QByteArray abcWithBadLastGroup = coded("abc");
    abcWithBadLastGroup.replace(0, 4, "89x1");   // the group of "c": the line is stored reversed, so it comes first
    const struct {
        const char* what;
        QByteArray content;
        QStringList lines;
    } cases[] = {
        {"two lines, the second empty", marker + "\r\n" + coded("abc") + "\r\n", {"abc", ""}},
        {"header alone", marker, {}},
        {"header and a line end", marker + "\r\n", {""}},
        {"bare LF line ends", marker + "\n" + coded("x=1") + "\n" + coded("y=2"), {"x=1", "y=2"}},
        {"a bad group ends its line", marker + "\r\n" + abcWithBadLastGroup + "\r\n" + coded("ok"), {"ab", "ok"}},
        {"a group above a byte ends its line", marker + "\r\n" + coded("z") + "2150", {""}},
    };
    // Bad groups shorten a line silently; the one prompt these readers are tested for concerns the
    // header.
    auto prompts = fake::ScriptedPrompt::install();
    for (const auto& c : cases) EXPECT_EQ(ModBlck::LeggiFileCodificato(write(c.content)), c.lines) << c.what;
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(CodedFile, WrongHeaderIsReportedOnceAndGivesNoLines) {
    auto prompts = fake::ScriptedPrompt::install();
    // The header differs from the marker in its last letter, and the valid line after it must not
    // be returned.
    EXPECT_TRUE(ModBlck::LeggiFileCodificato(write(coded("PALOMBARA") + "\r\n" + coded("abc"))).isEmpty());
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text, "HEADER WRONG ");
    EXPECT_EQ(prompts->shown[0].title, "FileExist");
    EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Information);
    // A missing file is not reported.
    EXPECT_TRUE(ModBlck::LeggiFileCodificato(dir.filePath("missing.txt")).isEmpty());
    EXPECT_EQ(prompts->shown.size(), 1u);
}

TEST_F(CodedFile, WholeFileRoundTrip) {
    // The empty line in the middle and the degree sign are the parts a round trip could lose.
    const QStringList lines{"[K_Lambda]", "5", "", QStringLiteral("Probe \u00B0C|0|1000")};
    const QString path = dir.filePath("scale.ini");
    ASSERT_TRUE(ModBlck::ScriviFileCodificato(path, lines));
    ASSERT_TRUE(ModBlck::FileCodificato(path));
    EXPECT_EQ(ModBlck::LeggiFileCodificato(path), lines);
    // The general reader has to recognise the coded form by itself and give the same lines.
    EXPECT_EQ(ModBlck::LeggiFileQualsiasi(path), lines);
}

TEST_F(CodedFile, PlainLines) {
    // A final line end gives one more, empty line, while an empty file gives none. Bytes that are
    // not valid UTF-8 are taken one per character, so a lone B0 is still the degree sign. The "C"
    // stands in a literal of its own because it would otherwise be read as part of the hex escape.
    const struct {
        const char* what;
        QByteArray content;
        QStringList lines;
    } cases[] = {
        {"CR LF with a final line end", "a\r\nb\r\n", {"a", "b", ""}},
        {"bare LF, no final line end", "a\nb", {"a", "b"}},
        {"mixed line ends", "a\r\nb\nc", {"a", "b", "c"}},
        {"a lone CR stays in its line", "a\rb\r\n", {"a\rb", ""}},
        {"empty file", "", {}},
        {"UTF-8 text", "20 \xC2\xB0" "C", {QStringLiteral("20 \u00B0C")}},
        {"one byte per character when not UTF-8", "20 \xB0" "C", {QStringLiteral("20 \u00B0C")}},
    };
    for (const auto& c : cases) {
        const QString path = write(c.content);
        EXPECT_EQ(ModBlck::LeggiFileRighe(path), c.lines) << c.what;
        EXPECT_EQ(ModBlck::LeggiFileQualsiasi(path), c.lines) << c.what;
    }
    // A missing file gives the same empty list as an empty one.
    EXPECT_TRUE(ModBlck::LeggiFileRighe(dir.filePath("missing.txt")).isEmpty());
}
