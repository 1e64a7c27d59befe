// The scale file: its record sections, the petrol-time offset, the filter constants, reading it
// plain or coded, and the installed file.
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ScaleFile : public ::testing::Test {
protected:
    void SetUp() override { prompts = fake::ScriptedPrompt::install(); }
    // The presenter and the decimal separator belong to the whole process. Left as a test set
    // them, they would change how later tests show boxes and read numbers.
    void TearDown() override {
        prompt::setPresenter(nullptr);
        ModMain::SeparatoreDecimale = ".";
    }
    // The boxes the reader showed, by text.
    std::vector<QString> boxes() const {
        std::vector<QString> out;
        // Checks title and icon of each box on the way, so calling this is itself an assertion,
        // even where only the count is used.
        for (const prompt::Box& b : prompts->shown) {
            EXPECT_EQ(b.title, "Config sensor error");
            EXPECT_EQ(b.icon, prompt::Icon::Critical);
            out.push_back(b.text);
        }
        return out;
    }
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The file object closes when the function returns, which flushes the content to disk
        // before the caller opens the path.
        f.write(content);
        return path;
    }

    std::shared_ptr<fake::ScriptedPrompt> prompts;
    QTemporaryDir dir;
};

// A header, a name and seven values. The values all differ, so two swapped fields show up, and the
// blanks around the name test that it is trimmed.
QStringList injector(const QString& header) { return {header, " Name ", "1", "2", "3", "4", "5", "6", "7"}; }
// A header, a name and six values; the second value is the maximum and the last one is BassoPost.
QStringList lambda(const QString& header) { return {header, "Probe", "0", "1000", "800", "200", "700", "100"}; }
// The code is a line of its own here, followed by six thresholds, the direction and the fuel.
QStringList gasLevel(const QString& header, const QString& code) {
    return {header, "Sensor", code, "10", "20", "30", "40", "50", "60", "1", "0"};
}

TEST_F(ScaleFile, HeaderCodeIsTheTwoCharactersBeforeTheBracket) {
    struct Case {
        QStringList lines;
        int32_t code;
        size_t boxCount;
    };
    // Exactly two characters count: "07" gives 7, "123" gives 23 because the 1 is ignored, and "
    // 5" gives 5 because a leading blank is accepted. "[InjType_7]" yields "_7", which is no
    // number, so the code becomes -1 and one box appears.
    for (const Case& c : {Case{injector("[InjType_07]"), 7, 0}, Case{injector("[InjType_123]"), 23, 0},
                          Case{lambda("[Lambda_ 5]"), 5, 0}, Case{injector("[InjType_7]"), -1, 1}}) {
        prompts->shown.clear();
        ModBlck::LeggiTipo_Inj_SensLevel_Lambda(c.lines);
        // Row 0 is the record just read, because each call builds the tables anew instead of
        // adding to the rows of the previous case.
        const int32_t code = c.lines[0].startsWith("[Lambda_") ? ModBlck::SondeLambda[0].Codice
                                                                : ModBlck::TipiIniettore[0].Codice;
        EXPECT_EQ(code, c.code) << c.lines[0].toStdString();
        EXPECT_EQ(boxes().size(), c.boxCount) << c.lines[0].toStdString();
    }
}

TEST_F(ScaleFile, RecordFieldsInTheirLineOrder) {
    // Three kinds of section in one list; each must end up in its own table without disturbing the
    // others.
    ModBlck::LeggiTipo_Inj_SensLevel_Lambda(injector("[InjType_02]") + gasLevel("[GasLevel_03]", "20") +
                                            lambda("[Lambda_04]"));
    ASSERT_EQ(ModBlck::TipiIniettore.size(), 1u);
    const TipoIniettore& t = ModBlck::TipiIniettore[0];
    EXPECT_EQ(t.Nome, "Name");
    EXPECT_EQ(t.ValEl6, 1);
    EXPECT_EQ(t.ValEl8, 2) << "line +3 feeds element 8";
    EXPECT_EQ(t.ValEl7, 3) << "line +4 feeds element 7";
    EXPECT_EQ(t.Riserva, 4);
    EXPECT_EQ(t.ValEl36, 5);
    EXPECT_EQ(t.LimiteTaratura1, 6);
    EXPECT_EQ(t.LimiteTaratura2, 7);
    const SensoreLivello& s = ModBlck::SensoriLivello[0];
    EXPECT_EQ(s.Codice, 20) << "a sensor's code comes from its line +2, not its header";
    EXPECT_EQ(s.Soglie, (std::array<int32_t, 6>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(s.Direzione, 1);
    EXPECT_EQ(s.Carburante, 0);
    // The search returns the row in the table, not the code, and -1 when no row has that code. The
    // 3 from the sensor's header therefore finds nothing.
    EXPECT_EQ(ModBlck::CercaSensoreLivello(20), 0);
    EXPECT_EQ(ModBlck::CercaSensoreLivello(3), -1);
    const SondaLambda& p = ModBlck::SondeLambda[0];
    EXPECT_EQ(p.Codice, 4);
    EXPECT_EQ(p.Massimo, 1000);
    EXPECT_EQ(p.BassoPost, 100);
    EXPECT_EQ(ModBlck::CercaSondaLambda(4), 0);
    EXPECT_EQ(ModBlck::CercaSondaLambda(1), -1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ScaleFile, TablesWithoutSectionsKeepOneEmptyRow) {
    ModBlck::LeggiTipo_Inj_SensLevel_Lambda(injector("[InjType_01]") + injector("[InjType_02]") +
                                            lambda("[Lambda_00]"));
    EXPECT_EQ(ModBlck::TipiIniettore.size(), 2u);
    EXPECT_EQ(ModBlck::TipiIniettore[1].Codice, 2);
    // Row 0 exists even when the file has no section of that kind. A size of 1 thus does not prove
    // that a record was read; the empty name tells the difference.
    ASSERT_EQ(ModBlck::SensoriLivello.size(), 1u);
    EXPECT_TRUE(ModBlck::SensoriLivello[0].Nome.isEmpty());
    EXPECT_EQ(ModBlck::SondeLambda.size(), 1u);
}

TEST_F(ScaleFile, FaultsAreReportedOneBoxEachAndReadingGoesOn) {
    struct Case {
        const char* what;
        QStringList lines;
        size_t boxCount;
    };
    // A probe record needs seven lines after its header. With only the name present, lines +2 to
    // +7 are missing, and each of them brings its own box. The offset key lacks its value line,
    // and the "x" stands where ValEl6 is read.
    const std::vector<Case> cases = {
        {"a probe cut off after its name: six missing lines", {"[Lambda_01]", "Cut"}, 6},
        {"an offset key on the last line", {"[SommaTempoInj_usec]"}, 1},
        {"a value that is not a number", {"[InjType_01]", "A", "x", "2", "3", "4", "5", "6", "7"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts->shown.clear();
        // A known value beforehand shows that a faulty or absent offset leaves the previous one in
        // force.
        ModBlck::SommaTempoInj_usec = 3.0f;
        ModBlck::LeggiTipo_Inj_SensLevel_Lambda(c.lines);
        const std::vector<QString> shown = boxes();
        EXPECT_EQ(shown.size(), c.boxCount);
        for (const QString& t : shown) EXPECT_TRUE(t.startsWith("LeggiTipo_Inj_SensLevel_Lambda: ")) << t.toStdString();
        EXPECT_EQ(ModBlck::SommaTempoInj_usec, 3.0f);
    }
    // The tables still hold the last case. The unreadable "x" leaves ValEl6 at 0, and the lines
    // after it keep their places.
    EXPECT_EQ(ModBlck::TipiIniettore[0].Nome, "A");
    EXPECT_EQ(ModBlck::TipiIniettore[0].ValEl6, 0);
    EXPECT_EQ(ModBlck::TipiIniettore[0].ValEl8, 2) << "the rest of the record is still read";
}

TEST_F(ScaleFile, OffsetWithEitherDecimalSeparator) {
    struct Case {
        const char* separator;
        const char* text;
        float value;
    };
    // With a comma as separator both "12,5" and "12.5" are understood, and blanks around the
    // number do no harm. The order matters: the last case leaves -3, which the check after the
    // loop relies on.
    for (const Case c : {Case{",", "12,5", 12.5f}, Case{",", "12.5", 12.5f}, Case{".", "12.5", 12.5f},
                         Case{".", " -3 ", -3.0f}}) {
        ModMain::SeparatoreDecimale = c.separator;
        ModBlck::LeggiTipo_Inj_SensLevel_Lambda({"[SommaTempoInj_usec]", c.text});
        EXPECT_FLOAT_EQ(ModBlck::SommaTempoInj_usec, c.value) << c.text;
    }
    EXPECT_TRUE(boxes().empty());
    // Neither key matches: one is in lower case, the other has a trailing blank. The offset stays
    // at -3, so a call without a valid key does not reset it.
    ModBlck::LeggiTipo_Inj_SensLevel_Lambda({"[sommatempoinj_usec]", "99", "[SommaTempoInj_usec] ", "99"});
    EXPECT_FLOAT_EQ(ModBlck::SommaTempoInj_usec, -3.0f) << "keys are exact: case and blanks count";
}

TEST_F(ScaleFile, FilterConstantsLimitedToOneToTen) {
    struct Case {
        QStringList lines;
        int32_t lambda, pressure, bars;
    };
    // 25 is cut to 10, while 0 and -4 are raised to 1. A constant that is missing, unreadable or
    // without a value line becomes 10, whatever the previous call had set. When a key occurs twice
    // the later one wins, here 7 over 3.
    for (const Case& c : {Case{{"[K_Lambda]", "25"}, 10, 10, 10}, Case{{"[K_Lambda]", "0", "[K_Barre]", "-4"}, 1, 10, 1},
                          Case{{}, 10, 10, 10}, Case{{"[K_Pressure]", "3", "[K_Pressure]", "7"}, 10, 7, 10},
                          Case{{"[K_Lambda]", "abc", "[K_Pressure]"}, 10, 10, 10},
                          Case{{"[K_LAMBDA]", "4"}, 10, 10, 10}}) {
        ModMain::LeggiCostantiFiltro(c.lines);
        EXPECT_EQ(ModMain::K_Lambda, c.lambda) << c.lines.join("/").toStdString();
        EXPECT_EQ(ModMain::K_Pressure, c.pressure) << c.lines.join("/").toStdString();
        EXPECT_EQ(ModMain::K_Barre, c.bars) << c.lines.join("/").toStdString();
    }
}

TEST_F(ScaleFile, FilterConstantsGiveTheDisplaysAFirstCopy) {
    // Block 1 needs values before the call, since reading the constants also copies it into the
    // filtered block. That happens even with an empty list of lines.
    ModBlck::Blocchi.assign(2, Blocco());
    ModBlck::Blocchi[1].Id = 1;
    ModBlck::Blocchi[1].Val = {1, 2, 3};
    ModMain::LeggiCostantiFiltro({});
    EXPECT_EQ(ModBlck::Blocco1Filtrato.Val, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ScaleFile, LinesFromPlainOrCodedFile) {
    const QStringList lines = {"[K_Lambda]", "5", "", "last"};
    // A file that cannot be opened must leave the caller's list as it is, not empty it.
    QStringList got = {"untouched"};
    ModMain::CaricaFileRighe(dir.path() + "/missing.ini", got);
    EXPECT_EQ(got, QStringList{"untouched"});

    // Loading replaces the old content, and the blank third line survives. It has to, because
    // records are read by their distance from the header.
    ModMain::CaricaFileRighe(write("plain.ini", lines.join("\r\n").toLatin1()), got);
    EXPECT_EQ(got, lines);
    // Emptied first, or the lines left by the plain file would let a failed load of the coded one
    // pass.
    got.clear();
    ModMain::CaricaFileRighe(write("coded.ini", ModBlck::CodificaFile(lines)), got);
    EXPECT_EQ(got, lines);
}

TEST_F(ScaleFile, InstalledFileReadsCleanly) {
    QStringList lines;
    ModMain::CaricaFileRighe(fake::LinkTest::installedFile("lng/ConfigScale.ini"), lines);
    ASSERT_FALSE(lines.isEmpty());
    ModBlck::LeggiTipo_Inj_SensLevel_Lambda(lines);
    EXPECT_TRUE(boxes().empty());

    ASSERT_GE(ModBlck::SondeLambda.size(), 7u);
    for (size_t p = 0; p < ModBlck::SondeLambda.size(); ++p) {
        const SondaLambda& s = ModBlck::SondeLambda[p];
        // Position and code must agree for each probe, so inserting or reordering probe sections
        // in the installed file breaks this rule.
        EXPECT_EQ(s.Codice, static_cast<int32_t>(p)) << "the lambda page identifies a probe by its position";
        EXPECT_GT(s.Massimo, s.Minimo) << s.Nome.toStdString();
    }
    EXPECT_EQ(ModBlck::SondeLambda[0].Nome, "No probe");
    EXPECT_GE(ModBlck::CercaSensoreLivello(20), 0) << "the default sensor code of a new unit";
    EXPECT_GE(ModBlck::TipiIniettore.size(), 2u);
    for (const TipoIniettore& t : ModBlck::TipiIniettore) {
        EXPECT_FALSE(t.Nome.isEmpty());
        // The first calibration limit is the upper one and must lie strictly above the second.
        EXPECT_GT(t.LimiteTaratura1, t.LimiteTaratura2);
    }
    for (const SensoreLivello& s : ModBlck::SensoriLivello) EXPECT_FALSE(s.Nome.isEmpty());

    ModMain::LeggiCostantiFiltro(lines);
    // Differs from the 10 used when the key is absent, so this also proves that the installed
    // file's own value was found.
    EXPECT_EQ(ModMain::K_Lambda, 5);
    // A key takes its value from the line after it, so a key at the very end would have none.
    EXPECT_FALSE(lines.last().startsWith('[')) << "no key may stand on the last line";
}

}  // namespace
