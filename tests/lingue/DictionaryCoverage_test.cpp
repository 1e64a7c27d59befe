// Checks the installed dictionary against every text number and section offset the windows read.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <set>
#include <vector>

#include "comm/OwnMessages.h"
#include "lingue/ClsLingue.h"

namespace {

const QString kBlank = QStringLiteral("_BLANK_");
const QString kFirstErrorMarker = QStringLiteral("[ERROR_ECU_max_255]");
const QString kEndErrorMarker = QStringLiteral("[END_ERROR_ECU]");

QString installedDictionaryPath() { return QStringLiteral(ROOT_DIR "/lng/Dm3.diz"); }

// Texts read by number; the note names the window or module that shows them.
struct NumberedTexts {
    const char* user;
    std::vector<int> numbers;
};

const std::vector<NumberedTexts> kNumberedTexts = {
    {"MDIFrm", {0, 7, 9, 27, 28, 39, 40, 84, 85, 86}},
    {"ModPipe", {0, 9}},
    {"FrmLingua", {0}},
    {"FrmLogo", {0}},
    {"FrmRicercaPorta", {8, 48, 49, 50, 95}},
    {"FrmGenerale", {90}},
    {"FrmBar", {90}},
    {"FrmConfig", {13, 16, 17, 18, 19, 20, 21, 23, 24, 93}},
    {"FrmInjSet", {13, 18, 19, 22, 89}},
    {"FrmMatrix", {14, 15, 87, 88}},
    {"FrmCompensa", {87}},
    {"FrmEnterValue", {10, 11, 12, 80, 81, 82, 83}},
    {"FrmConfLambda", {18, 19, 51, 52, 53, 91, 92}},
    {"FrmEnterValueLambda", {10, 11, 12, 80, 81, 82, 83}},
    {"FrmError", {42}},
    {"FrmAbout", {57}},
    {"FrmAutotuning", {5, 9, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79}},
    {"FrmFirmware", {3, 4, 25, 26, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 41, 43, 44, 45, 46, 47, 54, 94}},
};

// Texts read through a section marker at fixed offsets after it.
struct SectionTexts {
    const char* marker;
    const char* user;
    std::vector<int> offsets;
};

const std::vector<SectionTexts> kSectionTexts = {
    {"[FrmGenerale]", "FrmGenerale", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"[FrmBar]", "FrmGenerale", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"[FrmBar]", "FrmError", {2}},
    {"[FrmBar2]", "FrmBar", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"[FrmSchermate]", "FrmSchermate", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"[Frm_AutoTuning]", "FrmAutotuning", {3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18}},
    {"[Frm_AutoTuning]", "FrmSelezAlim", {1, 2, 10, 13}},
    {"[FrmMisc]", "FrmFirmware", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {"[FrmMisc]", "FrmSelezAlim", {6}},
    {"[Frm_Config]", "FrmConfig", {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {"[Frm_Config]", "FrmInjSet", {15}},
    {"[Frm_ConfigAbil]", "FrmConfig", {1, 2, 3, 4, 11, 14, 16}},
    {"[Frm_ConfigAbil]", "FrmInjSet", {7, 15}},
    {"[FrmLevel]", "FrmConfig", {1, 2, 5}},
    {"[Frm_InjSet]", "FrmInjSet", {1, 2, 3, 4, 5, 6, 7, 9, 13}},
    {"[Frm_InjSet]", "FrmConfig", {8, 10, 11, 12}},
    {"[Frm_Param]", "FrmParam", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"[FrmCompensaTbl]", "FrmCompensa", {1, 2, 3, 4, 5, 6, 7}},
    {"[Frm_ConfLambda]", "FrmConfLambda", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"[FrmErrEcu]", "FrmError", {1, 2, 3, 4, 5, 6, 7}},
    {"[Frm_FreezeFrame]", "FrmError", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                        18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}},
    {"[ABOUT]", "FrmAbout", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {"[Msg_Firmware]", "Reflash", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                   15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}},
    {"[Frm_Logger]", "FrmLogger", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {"[Msg_Logger]", "FrmLogger", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
    {"[Msg_Taratura]", "EseguiTaratura", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"[Msg_Taratura2]", "FrmAutotuning, MDIFrm", {1, 2, 3}},
    {"[Msg_Taratura2]", "ConfigFile", {4, 5, 6, 7, 8}},
    {"[Msg_Taratura2]", "TaraturaSospesa, FrmAutotuning, EseguiTaratura",
     {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
      37, 38, 39}},
    {"[FileConfigurazione]", "ConfigFile", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                            12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
    {"[FileInstallazione]", "InstallationFiles", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                                  25, 26, 27, 28, 29, 30, 31, 32, 33, 34}},
};

std::set<QString> allMarkers() {
    std::set<QString> markers = {kFirstErrorMarker, kEndErrorMarker};
    for (const auto& s : kSectionTexts) markers.insert(QString::fromLatin1(s.marker));
    return markers;
}

// One language block as the loader sees it: the header line and the texts numbered from 0.
struct Language {
    QString header;
    QStringList texts;

    QStringList headerFields() const { return header.split(QLatin1Char('&')); }
    int indexOf(const QString& marker) const { return static_cast<int>(texts.indexOf(marker)); }
};

// The installed file, read by the dictionary's own rules: "###" opens a block whose next line is the
// header, empty lines take no number, a "###" on the last line opens nothing.
struct DictionaryFile {
    QByteArray bytes;
    bool validUtf8 = false;
    QString problem;  // why the file could not be read as a dictionary, empty when it could
    std::vector<Language> languages;
};

DictionaryFile readInstalledDictionary() {
    DictionaryFile d;
    QFile f(installedDictionaryPath());
    if (!f.open(QIODevice::ReadOnly)) {
        d.problem = QStringLiteral("cannot open ") + installedDictionaryPath();
        return d;
    }
    d.bytes = f.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(d.bytes);
    d.validUtf8 = !decoder.hasError();

    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty()) continue;
        if (line == QStringLiteral("###")) {
            if (i + 1 >= lines.size()) break;
            d.languages.push_back(Language{lines[++i], {}});
            continue;
        }
        if (d.languages.empty()) {
            d.problem = QStringLiteral("text before the first ###: ") + line;
            return d;
        }
        d.languages.back().texts.append(line);
    }
    return d;
}

class DictionaryCoverage : public ::testing::Test {
protected:
    void SetUp() override {
        dict_ = readInstalledDictionary();
        ASSERT_TRUE(dict_.problem.isEmpty()) << dict_.problem.toStdString();
        ASSERT_GE(dict_.languages.size(), 2u) << "the dictionary needs at least two languages";
    }

    // A text a window shows: present, not the placeholder of an empty text, not a section marker
    // (which would mean the offsets ran into the next section).
    static void expectShownText(const Language& lang, int index, const std::string& what) {
        SCOPED_TRACE(lang.header.toStdString() + ", " + what);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, lang.texts.size()) << "entry " << index << " does not exist";
        const QString& t = lang.texts[index];
        EXPECT_FALSE(t.trimmed().isEmpty()) << "entry " << index << " is blank";
        EXPECT_NE(t, kBlank) << "entry " << index << " is the empty-text placeholder";
        EXPECT_EQ(allMarkers().count(t), 0u) << "entry " << index << " is a section marker: " << t.toStdString();
    }

    DictionaryFile dict_;
};

TEST_F(DictionaryCoverage, FileIsUtf8WithCrLfLinesAndEnglishThenItalian) {
    EXPECT_TRUE(dict_.validUtf8);
    EXPECT_TRUE(dict_.bytes.startsWith("###\r\n")) << "the file must begin with ### and carry no byte-order mark";
    EXPECT_EQ(dict_.bytes.count("\n"), dict_.bytes.count("\r\n")) << "a line ends with a bare LF";
    EXPECT_EQ(dict_.bytes.count("\r"), dict_.bytes.count("\r\n")) << "a line ends with a bare CR";
    EXPECT_TRUE(dict_.bytes.endsWith("\r\n"));

    const std::vector<QString> expectedNames = {QStringLiteral("#English"), QStringLiteral("#Italiano")};
    for (size_t l = 0; l < dict_.languages.size(); ++l) {
        const QStringList fields = dict_.languages[l].headerFields();
        SCOPED_TRACE(dict_.languages[l].header.toStdString());
        ASSERT_GE(fields.size(), 2);
        EXPECT_LE(fields.size(), 3);
        if (l < expectedNames.size()) { EXPECT_EQ(fields[0], expectedNames[l]); }
        EXPECT_GE(fields[0].size(), 2) << "a language needs a display name after the #";
        bool isNumber = false;
        fields[1].toShort(&isNumber);
        EXPECT_TRUE(isNumber) << "the character-set field must be a number";
    }
}

TEST_F(DictionaryCoverage, EveryNumberedTextExistsInEveryLanguage) {
    for (const Language& lang : dict_.languages) {
        for (const auto& group : kNumberedTexts) {
            for (int n : group.numbers) expectShownText(lang, n, std::string(group.user) + " text " + std::to_string(n));
        }
    }
}

TEST_F(DictionaryCoverage, EverySectionTextExistsInEveryLanguage) {
    for (const Language& lang : dict_.languages) {
        for (const auto& section : kSectionTexts) {
            const QString marker = QString::fromLatin1(section.marker);
            const int at = lang.indexOf(marker);
            ASSERT_GE(at, 0) << lang.header.toStdString() << " has no " << section.marker;
            for (int offset : section.offsets) {
                expectShownText(lang, at + offset,
                                std::string(section.user) + " " + section.marker + " +" + std::to_string(offset));
            }
        }
        // The unit-information report fills its labels only when the marker's first text comes before
        // the language's last entry.
        EXPECT_LT(lang.indexOf(QStringLiteral("[ABOUT]")) + 1, lang.texts.size() - 1);
    }
}

TEST_F(DictionaryCoverage, LanguagesShareOneNumbering) {
    const Language& first = dict_.languages.front();
    for (const QString& marker : allMarkers()) {
        for (const Language& lang : dict_.languages) {
            EXPECT_EQ(lang.texts.count(marker), 1) << lang.header.toStdString() << ": " << marker.toStdString()
                                                   << " must appear exactly once";
        }
    }
    for (const Language& lang : dict_.languages) {
        SCOPED_TRACE(lang.header.toStdString());
        EXPECT_EQ(lang.texts.size(), first.texts.size());
        // Every entry that is a marker in the first language is the same marker, at the same place,
        // in every other one; the logger even finds its marker in the first language only.
        for (qsizetype i = 0; i < first.texts.size() && i < lang.texts.size(); ++i) {
            if (allMarkers().count(first.texts[i]) != 0) {
                EXPECT_EQ(lang.texts[i], first.texts[i]) << "entry " << i;
            } else {
                EXPECT_EQ(allMarkers().count(lang.texts[i]), 0u) << "entry " << i << " is a marker only here";
            }
        }
    }
}

// The code fills %1, %2 ... of some texts with a path, a section or a number; a language whose text
// lacks one of them would drop that value from its message (the code then shows the English).
TEST_F(DictionaryCoverage, EveryLanguageKeepsThePlaceholdersOfTheFirst) {
    const auto placeholders = [](const QString& text) {
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        std::set<std::string> found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) found.insert(it.next().captured().toStdString());
        return std::vector<std::string>(found.begin(), found.end());
    };
    const Language& first = dict_.languages.front();
    for (const Language& lang : dict_.languages) {
        SCOPED_TRACE(lang.header.toStdString());
        for (qsizetype i = 0; i < first.texts.size() && i < lang.texts.size(); ++i) {
            EXPECT_EQ(placeholders(lang.texts[i]), placeholders(first.texts[i]))
                << "entry " << i << ": " << lang.texts[i].toStdString();
        }
    }
}

// Each row between the two error markers is "description?state 0|state 1|state 2"; the error memory
// holds at most 32 present states, and row 21 shows an injector number before its state text 1.
TEST_F(DictionaryCoverage, ErrorRowsHaveTheErrorPageForm) {
    constexpr int kInjectorRow = 21;
    for (const Language& lang : dict_.languages) {
        SCOPED_TRACE(lang.header.toStdString());
        const int first = lang.indexOf(kFirstErrorMarker);
        const int end = lang.indexOf(kEndErrorMarker);
        ASSERT_GE(first, 0);
        ASSERT_GT(end, first);
        const int rows = end - first - 1;
        EXPECT_GE(rows, kInjectorRow);
        EXPECT_LE(rows, 32);
        for (int r = 1; r <= rows; ++r) {
            const QString entry = lang.texts[first + r];
            SCOPED_TRACE("row " + std::to_string(r) + ": " + entry.toStdString());
            const qsizetype q = entry.indexOf(QLatin1Char('?'));
            ASSERT_GT(q, 0) << "no description before the ?";
            EXPECT_FALSE(entry.left(q).trimmed().isEmpty());
            const QStringList states = entry.mid(q + 1).section(QLatin1Char('?'), 0, 0).split(QLatin1Char('|'));
            ASSERT_GE(states.size(), 3);
            for (int s = 0; s < 3; ++s) {
                EXPECT_FALSE(states[s].trimmed().isEmpty()) << "state text " << s;
                EXPECT_NE(states[s], kBlank) << "state text " << s;
            }
            if (r == kInjectorRow) {
                EXPECT_TRUE(states[1].startsWith(QLatin1Char(' '))) << "\" Inj \" & n runs into it";
            }
        }
    }
}

// Each section of our own messages holds exactly the texts of the tables in the code that read it,
// in every language: a text added to one side only is caught here, before the start-up check would
// refuse the installed dictionary (or pass one whose section runs into the next). Every marker of the
// file is a section the program reads.
TEST_F(DictionaryCoverage, OwnSectionsMatchTheTablesOfTheCode) {
    static const QRegularExpression markerForm(QStringLiteral("^\\[[A-Za-z0-9_]+\\]$"));
    const std::vector<SezioneLetta> own = SezioniMessaggiProprie();
    std::set<QString> known = allMarkers();
    for (const SezioneLetta& s : own) known.insert(s.marcatore);
    for (const Language& lang : dict_.languages) {
        SCOPED_TRACE(lang.header.toStdString());
        for (const SezioneLetta& s : own) {
            const int at = lang.indexOf(s.marcatore);
            ASSERT_GE(at, 0) << s.marcatore.toStdString();
            int texts = 0;
            while (at + texts + 1 < lang.texts.size() && !markerForm.match(lang.texts[at + texts + 1]).hasMatch()) ++texts;
            EXPECT_EQ(texts, s.ultimo) << s.marcatore.toStdString() << ": the dictionary's texts and the code's table";
        }
        for (const QString& t : lang.texts)
            if (markerForm.match(t).hasMatch()) {
                EXPECT_EQ(known.count(t), 1u) << t.toStdString() << " is read by nothing";
            }
    }
}

// A text of the second language that is the first language's own is a caption left untranslated (the
// port search's Stop, the error page's freeze-frame button were): only words Italian uses as they are
// may stay the same.
TEST_F(DictionaryCoverage, TheSecondLanguageTranslatesEveryCaption) {
    static const QRegularExpression markerForm(QStringLiteral("^\\[[A-Za-z0-9_]+\\]$"));
    const std::set<QString> sameInItalian = {
        kBlank, QStringLiteral("OK"), QStringLiteral("Gas"), QStringLiteral("Lambda"), QStringLiteral("Offset"),
        QStringLiteral("Logger"), QStringLiteral("Firmware"), QStringLiteral("mbar/rpm"), QStringLiteral("0 - 1 V"),
        QStringLiteral("0 - 5 V"), QStringLiteral("Gas (ms)"), QStringLiteral("Gas (bar)"), QStringLiteral("MAP (bar)"),
        QStringLiteral("Gas °C"), QStringLiteral("Lambda 1 (V)"), QStringLiteral("Lambda 2 (V)")};
    const Language& english = dict_.languages[0];
    const Language& italian = dict_.languages[1];
    for (qsizetype i = 0; i < english.texts.size() && i < italian.texts.size(); ++i) {
        const QString& t = italian.texts[i];
        if (t != english.texts[i] || markerForm.match(t).hasMatch() || sameInItalian.count(t)) continue;
        ADD_FAILURE() << "entry " << i << " is still English in Italian: " << t.toStdString();
    }
}

// The program's dictionary class must read the installed file to the same texts and markers.
TEST_F(DictionaryCoverage, ProgramDictionaryReadsTheInstalledFileAlike) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString con = dir.filePath(QStringLiteral("Dm3.con"));
    {
        QFile f(con);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0\r\n");
    }
    ClsLingue lingue;
    lingue.SetPathDizionario(installedDictionaryPath());
    lingue.SetPathAttualeLingua(con);
    QString error;
    ASSERT_TRUE(lingue.LoadDizionario(&error)) << error.toStdString();
    ASSERT_EQ(lingue.UboundLingue() + 1, static_cast<int>(dict_.languages.size()));
    ASSERT_EQ(lingue.UboundVoci() + 1, dict_.languages.front().texts.size());

    for (int l = 0; l < static_cast<int>(dict_.languages.size()); ++l) {
        const Language& lang = dict_.languages[l];
        SCOPED_TRACE(lang.header.toStdString());
        EXPECT_EQ(QStringLiteral("#") + lingue.NomeLingua(l), lang.headerFields()[0]);
        for (int i = 0; i < lang.texts.size(); ++i) {
            ASSERT_EQ(lingue.VoceDizionario(l, i), lang.texts[i]) << "entry " << i;
        }
        lingue.SetIdLingua(l);
        for (const QString& marker : allMarkers()) {
            EXPECT_EQ(lingue.IndiceSezione(marker), lang.indexOf(marker)) << marker.toStdString();
        }
    }
}

}  // namespace
