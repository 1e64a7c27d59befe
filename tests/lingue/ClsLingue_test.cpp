// Tests of the dictionary: loading, malformed files, the current-language file, section lookup, editing.
#include "lingue/ClsLingue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// One language as a test expects it after loading, compared field by field in verifica. An empty
// header field is expected here as its default, charset 1 or font "MS Sans Serif", not as an empty
// value.
struct Lang {
    QString nome;  // as NomeLingua reports it
    int charset;
    QString font;
    QStringList voci;
};

// GoogleTest builds a new fixture for each test, so the directory and d start empty. Tests that
// loop over cases keep the same directory, so files from one case are still there in the next
// unless they are overwritten or removed.
class DictionaryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ClsLingue d;

    QString diz() const { return dir.filePath("Dm3.diz"); }
    QString con() const { return dir.filePath("Dm3.con"); }

    // Opening with WriteOnly truncates, so the file ends up holding exactly these bytes. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    static void scrivi(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker text for a file that cannot be opened keeps it distinct from an existing empty
    // file in comparisons.
    static QByteArray leggi(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Loads `dizionario` with `corrente` as the current-language file (no file when nullopt).
    bool carica(const QByteArray& dizionario, std::optional<QByteArray> corrente = QByteArray("0\r\n"),
                QString* errore = nullptr) {
        scrivi(diz(), dizionario);
        // With nullopt a file left by an earlier call stays in place, so a caller who wants it
        // missing must delete it first.
        if (corrente) scrivi(con(), *corrente);
        d.SetPathDizionario(diz());
        d.SetPathAttualeLingua(con());
        return d.LoadDizionario(errore);
    }
    // Checks the language count first, because the loop indexes by the expected count. The Ubound
    // members give the last index, not the count: two languages give 1, and a language with one
    // text gives 0.
    void verifica(const std::vector<Lang>& attese) {
        ASSERT_EQ(d.UboundLingue(), static_cast<int>(attese.size()) - 1);
        for (int i = 0; i < static_cast<int>(attese.size()); ++i) {
            SCOPED_TRACE(i);
            const Lang& a = attese[i];
            EXPECT_EQ(d.NomeLingua(i), a.nome);
            EXPECT_EQ(d.CharsetLingua(i), a.charset);
            EXPECT_EQ(d.FontLingua(i), a.font);
            EXPECT_EQ(d.UboundVociLingua(i), a.voci.size() - 1);
            for (int v = 0; v < a.voci.size(); ++v) EXPECT_EQ(d.VoceDizionario(i, v), a.voci[v]) << "entry " << v;
        }
    }
};

// Here "World" is entry 1 of English although an empty line stands between the texts. The second
// header has both separators but nothing after them, so it exercises the defaults.
const QByteArray DueLingue =
    "###\r\n#English&0&DejaVu Serif\r\nHello\r\n\r\nWorld\r\n###\r\n#Italiano&&\r\nCiao\r\nMondo\r\n";

struct LoadCase {
    const char* name;
    QByteArray file;
    std::vector<Lang> lingue;
};

TEST_F(DictionaryTest, LoadsWellFormedFiles) {
    const QString ms = "MS Sans Serif";
    // String literals are split after \xA7 because a hex escape takes in every following hex
    // digit, and the "a" of "ais" is one. The bare LF row works on a copy of DueLingue because
    // replace changes the array in place.
    const std::vector<LoadCase> casi = {
        {"two languages; empty line takes no number; empty fields default", DueLingue,
         {{"English", 0, "DejaVu Serif", {"Hello", "World"}}, {"Italiano", 1, ms, {"Ciao", "Mondo"}}}},
        {"bare LF line ends", QByteArray(DueLingue).replace("\r\n", "\n"),
         {{"English", 0, "DejaVu Serif", {"Hello", "World"}}, {"Italiano", 1, ms, {"Ciao", "Mondo"}}}},
        {"leading empty lines, byte-order mark, UTF-8 text",
         "\xEF\xBB\xBF\r\n\r\n###\r\n#Fran\xC3\xA7" "ais&1&\r\nD\xC3\xA9marrer\r\n",
         {{QString::fromUtf8("Fran\xC3\xA7" "ais"), 1, ms, {QString::fromUtf8("D\xC3\xA9marrer")}}}},
        {"a closing ### on the last line opens nothing", "###\r\n#A&2&F\r\nx\r\n###\r\n",
         {{"A", 2, "F", {"x"}}}},
        {"_BLANK_ is kept; blanks are text, not empty lines", "###\r\n#A\r\n_BLANK_\r\n   \r\n y \r\n",
         {{"A", 1, ms, {"_BLANK_", "   ", " y "}}}},
        {"name without # or # alone gives no display name; fields past the third ignored",
         "###\r\nNoHash&3&F&extra&more\r\na\r\n###\r\n#\r\nb\r\n",
         {{"", 3, "F", {"a"}}, {"", 1, ms, {"b"}}}},
        {"a language without texts keeps one empty entry", "###\r\n#A&1&F\r\n###\r\n#B&1&F\r\nb\r\n",
         {{"A", 1, "F", {""}}, {"B", 1, "F", {"b"}}}},
        {"character set with blanks and a fraction rounds to nearest", "###\r\n#A& 178.4 &F\r\na\r\n",
         {{"A", 178, "F", {"a"}}}},
    };
    for (const LoadCase& c : casi) {
        SCOPED_TRACE(c.name);
        ClsLingue fresco;
        // Gives d the state of a new object, so a case cannot pass on texts left by the one
        // before. The paths go with the old object, and carica sets them again.
        std::swap(d, fresco);
        // Starts non-empty so that the check after loading proves a successful load clears the
        // reason.
        QString errore = "unchanged";
        ASSERT_TRUE(carica(c.file, QByteArray("0\r\n"), &errore));
        EXPECT_TRUE(errore.isEmpty());
        verifica(c.lingue);
    }
}

// The last language index is -1 while the last entry index is 0: no language is counted, yet
// record 0 exists with one empty text.
TEST_F(DictionaryTest, FileWithoutLinesHasNoLanguageButKeepsOneEmptyRecord) {
    ASSERT_TRUE(carica(""));
    EXPECT_EQ(d.UboundLingue(), -1);
    EXPECT_EQ(d.UboundVoci(), 0);
    EXPECT_EQ(d.VoceDizionario(0, 0), "");
    EXPECT_EQ(d.NomeLingua(0), "");
}

TEST_F(DictionaryTest, MalformedFilesFailWithAReasonAndLeaveAnEmptyTable) {
    struct Caso {
        const char* name;
        QByteArray file;
        const char* inReason;
    };
    const std::vector<Caso> casi = {
        {"text before the first ###", "\r\nstray\r\n###\r\n#A&1&F\r\nx\r\n", "line 2"},
        {"character set not a number", "###\r\n#A&1&F\r\nx\r\n###\r\n#B&abc&F\r\ny\r\n", "abc"},
        {"character set of blanks only", "###\r\n#A& &F\r\nx\r\n", "line 2"},
        {"character set out of the 16-bit range", "###\r\n#A&70000&F\r\nx\r\n", "70000"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.name);
        ClsLingue fresco;
        std::swap(d, fresco);
        QString errore;
        EXPECT_FALSE(carica(c.file, QByteArray("0\r\n"), &errore));
        EXPECT_TRUE(errore.contains(c.inReason)) << errore.toStdString();
        EXPECT_TRUE(errore.startsWith("line ")) << errore.toStdString();
        // A failed load gives 0 here, unlike the -1 of a file without lines. In the row with the
        // bad second header, the empty entry 0 shows that the "x" already read is discarded.
        EXPECT_EQ(d.UboundLingue(), 0);
        EXPECT_EQ(d.VoceDizionario(0, 0), "");
        EXPECT_EQ(d.VoceDizionario(1, 0), "");
    }
}

TEST_F(DictionaryTest, MissingDictionaryReadsEmptyAndCreatesTheLanguageFileBesideIt) {
    d.SetPathDizionario(dir.filePath("Dm3.diz"));
    // This path must differ from the one beside the dictionary, since the test checks that loading
    // replaces it with Dm3.con in the dictionary's directory.
    d.SetPathAttualeLingua(dir.filePath("elsewhere/other.con"));
    ASSERT_TRUE(d.LoadDizionario());
    EXPECT_EQ(d.VoceDizionario(0, 0), "");
    // Charset 0 and an empty font show a blank record 0; an index out of range would give 1 and
    // "MS Sans Serif".
    EXPECT_EQ(d.CharsetLingua(0), 0);
    EXPECT_EQ(d.FontLingua(0), "");
    EXPECT_EQ(d.UboundLingue(), 0);
    EXPECT_EQ(d.PathAttualeLingua(), con());
    EXPECT_EQ(leggi(con()), "-1\r\n");
    EXPECT_EQ(d.IdLingua(), -1);
}

// Each case pairs the file's bytes before loading with the number read and the bytes afterwards.
// Of the existing files, only the one naming a language past the last is rewritten: 5 with two
// languages becomes 0. Others keep their bytes even when the number read differs, as 0.6 reads as
// 1 and -7 as -1.
TEST_F(DictionaryTest, CurrentLanguageFileIsCheckedAtLoad) {
    struct Caso {
        const char* name;
        std::optional<QByteArray> prima;
        int id;
        QByteArray dopo;
    };
    const std::vector<Caso> casi = {
        {"a language that disappeared falls back to the first", QByteArray("5\r\n"), 0, "0\r\n"},
        {"none chosen stays none", QByteArray("-1\r\n"), -1, "-1\r\n"},
        {"valid choice untouched", QByteArray("1\r\n"), 1, "1\r\n"},
        {"blank first line, number on the second", QByteArray(" \r\n1\r\n"), 1, " \r\n1\r\n"},
        {"bare LF and text before the number", QByteArray("lang\n1\n"), 1, "lang\n1\n"},
        {"a fraction is rounded", QByteArray("0.6\r\n"), 1, "0.6\r\n"},
        {"no number at all reads as none chosen", QByteArray("abc\r\n"), -1, "abc\r\n"},
        {"any negative number means none chosen", QByteArray("-7\r\n"), -1, "-7\r\n"},
        {"a number past the 16-bit range means none chosen", QByteArray("99999\r\n"), -1, "99999\r\n"},
        {"missing file is created holding -1", std::nullopt, -1, "-1\r\n"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.name);
        // Needed for the case without a file: carica would otherwise leave the previous case's
        // file there.
        QFile::remove(con());
        ClsLingue fresco;
        std::swap(d, fresco);
        ASSERT_TRUE(carica(DueLingue, c.prima));
        EXPECT_EQ(d.IdLingua(), c.id);
        EXPECT_EQ(leggi(con()), c.dopo);
    }
}

TEST_F(DictionaryTest, CurrentLanguageIsReadFromTheFileAtEveryAccess) {
    ASSERT_TRUE(carica(DueLingue, QByteArray("0\r\n")));
    EXPECT_EQ(d.Voce(0), "Hello");
    d.SetIdLingua(1);
    EXPECT_EQ(leggi(con()), "1\r\n");
    EXPECT_EQ(d.Voce(0), "Ciao");

    // Another program (or another object) rewriting the file is seen by the next reader.
    scrivi(con(), "0\r\n");
    EXPECT_EQ(d.IdLingua(), 0);
    // This object loads no dictionary; the path alone is enough for it to change the current
    // language.
    ClsLingue altro;
    altro.SetPathAttualeLingua(con());
    altro.SetIdLingua(1);
    EXPECT_EQ(d.IdLingua(), 1);

    // Once the file is gone, reading gives -1 and writing does not bring it back.
    QFile::remove(con());
    EXPECT_EQ(d.IdLingua(), -1);
    d.SetIdLingua(0);
    EXPECT_FALSE(QFile::exists(con()));
    // With no current language the text is empty, although the dictionary is still loaded.
    EXPECT_EQ(d.Voce(0), "");
}

TEST_F(DictionaryTest, OutOfRangeReadsGiveDefaults) {
    // Both languages have charset 0 and fonts other than the default, so a default returned below
    // cannot have come from a real record.
    ASSERT_TRUE(carica("###\r\n#A&0&F\r\na0\r\na1\r\na2\r\n###\r\n#B&0&G\r\nb0\r\n"));
    EXPECT_EQ(d.VoceDizionario(-1, 0), "");
    EXPECT_EQ(d.VoceDizionario(0, -1), "");
    EXPECT_EQ(d.VoceDizionario(2, 0), "");
    EXPECT_EQ(d.VoceDizionario(1, 1), "");  // past the language's last entry
    EXPECT_EQ(d.CharsetLingua(-1), 1);
    EXPECT_EQ(d.CharsetLingua(2), 1);
    EXPECT_EQ(d.FontLingua(-1), "MS Sans Serif");
    EXPECT_EQ(d.NomeLingua(-1), "");
    EXPECT_EQ(d.NomeLingua(2), "");
    EXPECT_EQ(d.UboundVociLingua(-1), -1);
    EXPECT_EQ(d.UboundVociLingua(2), -1);
    // The scan bound follows language 0 whatever the current language.
    d.SetIdLingua(1);
    EXPECT_EQ(d.UboundVoci(), 2);
    EXPECT_EQ(d.UboundVociLingua(1), 0);
}

TEST_F(DictionaryTest, SectionLookupRunsInTheCurrentLanguage) {
    // Language 1 has its marker elsewhere, a duplicate marker, and entries past language 0's last one.
    const QByteArray file =
        "###\r\n#A\r\n[One]\r\nfirst\r\nsecond\r\n[Two]\r\nt1\r\n[One]\r\nlate\r\n"
        "###\r\n#B\r\nx\r\n[One]\r\nprimo\r\nsecondo\r\n[Two]\r\nu1\r\n[one]\r\n[Three]\r\nextra\r\n";
    // Language 0 has entries 0 to 6, which sets the scan bound. In language 1 "[One]" is entry 1,
    // "[Two]" entry 4 and "[Three]" entry 7, one past that bound.
    ASSERT_TRUE(carica(file, QByteArray("0\r\n")));
    EXPECT_EQ(d.IndiceSezione("[One]"), 0);  // first occurrence wins
    // The offset is added to the marker's index: 0 + 2 reads entry 2.
    EXPECT_EQ(d.VoceSezione("[One]", 2), "second");
    EXPECT_EQ(d.VoceSezione("[Two]", 1), "t1");
    EXPECT_EQ(d.VoceSezione("[One]", 50), "");  // offset past the end

    d.SetIdLingua(1);
    EXPECT_EQ(d.IndiceSezione("[One]"), 1);
    EXPECT_EQ(d.VoceSezione("[One]", 1), "primo");
    EXPECT_EQ(d.VoceSezione("[Two]", 1), "u1");
    EXPECT_EQ(d.IndiceSezione("[ONE]"), -1);  // case counts
    EXPECT_EQ(d.IndiceSezione(" [One]"), -1);  // blanks count
    // A marker beyond the entries that language 0 has is not found, and a missing marker yields
    // empty texts rather than whatever lies past the scanned entries.
    EXPECT_EQ(d.IndiceSezione("[Three]"), -1);
    EXPECT_EQ(d.VoceSezione("[Missing]", 0), "");
    // Adding offset 1 to the not-found index -1 would give 0 and return "x", so a missing marker
    // has to be handled before the addition.
    EXPECT_EQ(d.VoceSezione("[Missing]", 1), "");
}

TEST_F(DictionaryTest, EditingMembersKeepEveryLanguageNumberedAlike) {
    ASSERT_TRUE(carica("###\r\n#A&0&F\r\na0\r\na1\r\na2\r\n###\r\n#B&2&G\r\nb0\r\nb1\r\n"));

    // Inserts an empty entry at index 1 in both languages and drops the given text. Language 0
    // becomes a0, empty, a1, a2, and language 1 becomes b0, empty, b1.
    d.NuovaVoce("ignored", 1);
    EXPECT_EQ(d.VoceDizionario(0, 1), "");
    EXPECT_EQ(d.VoceDizionario(0, 2), "a1");
    EXPECT_EQ(d.VoceDizionario(1, 2), "b1");
    d.NuovaVoce("", 6);  // past the end of every language: each grows to reach it
    EXPECT_EQ(d.UboundVociLingua(0), 6);
    EXPECT_EQ(d.UboundVociLingua(1), 6);

    // Later entries move down one place in both languages: the empty entry goes from 1 to 0 and a1
    // from 2 to 1.
    d.EliminaVoce(0);
    EXPECT_EQ(d.VoceDizionario(0, 0), "");
    EXPECT_EQ(d.VoceDizionario(0, 1), "a1");
    EXPECT_EQ(d.UboundVociLingua(0), 6);  // the count stays, the last entry is empty
    EXPECT_EQ(d.VoceDizionario(1, 1), "b1");

    // Writing past the end extends the language, from last index 6 to at least 9. The three writes
    // after it have a negative or unknown index and are ignored.
    d.SetVoceDizionario(1, 9, "b9");
    EXPECT_EQ(d.VoceDizionario(1, 9), "b9");
    d.SetVoceDizionario(-1, 0, "nothing");
    d.SetVoceDizionario(5, 0, "nothing");
    d.SetVoceDizionario(0, -1, "nothing");
    EXPECT_EQ(d.VoceDizionario(0, 0), "");

    d.NuovaLingua("#A");  // already there: nothing
    EXPECT_EQ(d.VoceDizionario(0, 1), "a1");
    d.NuovaLingua("#C");
    EXPECT_EQ(d.NomeLingua(2), "C");
    // A new language starts with one entry; it is not extended to the length of the others.
    EXPECT_EQ(d.UboundVociLingua(2), 0);
    EXPECT_EQ(d.UboundLingue(), 1);  // the loaded count is not changed by editing

    // Later languages move down one number, so a language number kept from before the removal then
    // names another language.
    d.EliminaLingua(0);
    EXPECT_EQ(d.NomeLingua(0), "B");
    EXPECT_EQ(d.NomeLingua(1), "C");
    EXPECT_EQ(d.NomeLingua(2), "");
    d.EliminaLingua(7);  // no such language: nothing
    EXPECT_EQ(d.NomeLingua(1), "C");
}

TEST_F(DictionaryTest, NewLanguageReusesAnUnnamedRecordWithoutDroppingTheOthers) {
    // The line after "###" is the header even when empty, so record 1 has no name but does have a
    // text. The new language takes that record and keeps its text, and "#C" stays at 2.
    ASSERT_TRUE(carica("###\r\n#A\r\na0\r\n###\r\n\r\nnoname\r\n###\r\n#C\r\nc0\r\n"));
    d.NuovaLingua("#B");
    EXPECT_EQ(d.NomeLingua(1), "B");
    EXPECT_EQ(d.VoceDizionario(1, 0), "noname");
    EXPECT_EQ(d.NomeLingua(2), "C");
    EXPECT_EQ(d.VoceDizionario(2, 0), "c0");
}

TEST_F(DictionaryTest, SaveWritesEveryLanguageAndLoadsBackTheSame) {
    ASSERT_TRUE(carica("###\n#English&0&DejaVu Serif\nHello\nWorld\n###\n#Italiano\nCiao\n"));
    // Italian has only entry 0, so writing entry 3 leaves 1 and 2 empty. They are saved as _BLANK_
    // because empty lines take no number on loading, which would bring this text back as entry 1.
    d.SetVoceDizionario(1, 3, QString::fromUtf8("Perch\xC3\xA9"));
    ASSERT_TRUE(d.SaveDizionario());
    EXPECT_EQ(leggi(diz()),
              "###\r\n#English&0&DejaVu Serif\r\nHello\r\nWorld\r\n"
              "###\r\n#Italiano&1&MS Sans Serif\r\nCiao\r\n_BLANK_\r\n_BLANK_\r\nPerch\xC3\xA9\r\n");

    ClsLingue ricaricato;
    ricaricato.SetPathDizionario(diz());
    ricaricato.SetPathAttualeLingua(con());
    ASSERT_TRUE(ricaricato.LoadDizionario());
    // verifica reads d, so the reloaded object has to take its place. The placeholders come back
    // as literal _BLANK_ texts, not as empty entries.
    std::swap(d, ricaricato);
    verifica({{"English", 0, "DejaVu Serif", {"Hello", "World"}},
              {"Italiano", 1, "MS Sans Serif", {"Ciao", "_BLANK_", "_BLANK_", QString::fromUtf8("Perch\xC3\xA9")}}});
}

TEST_F(DictionaryTest, SaveDoesNothingWhenTheFileDoesNotExist) {
    ASSERT_TRUE(carica(DueLingue));
    // The table is still in memory at this point, so it is the missing file alone that makes
    // saving fail.
    QFile::remove(diz());
    EXPECT_FALSE(d.SaveDizionario());
    EXPECT_FALSE(QFile::exists(diz()));
}

}  // namespace
