// The start-up check of the dictionary against what the program reads: the installed file cut short
// at every one of its lines is named, and a language that lost texts of a section is named too.
#include "comm/OwnMessages.h"
#include "lingue/ClsLingue.h"
#include "startup/InstallationFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList InstalledLines() {
    QFile f(QStringLiteral(ROOT_DIR "/lng/Dm3.diz"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

class DictionaryCut : public ::testing::Test {
protected:
    // Loads the lines as the dictionary and returns what the start-up check says of it.
    QString Check(const QStringList& lines) {
        QFile f(dir.filePath(QStringLiteral("Dm3.diz")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("not written");
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        f.close();
        dictionary.SetPathDizionario(f.fileName());
        dictionary.SetPathAttualeLingua(dir.filePath(QStringLiteral("Dm3.con")));
        if (!dictionary.LoadDizionario()) return QStringLiteral("not loaded");
        // (Start-up names a file without any language before this check.)
        if (dictionary.UboundLingue() < 0) return QStringLiteral("no language");
        return ModMain::TestiMancanti(dictionary, SezioniMessaggiProprie());
    }

    QTemporaryDir dir;
    ClsLingue dictionary;
    const QStringList installed = InstalledLines();
};

TEST_F(DictionaryCut, TheInstalledFileHoldsEverythingTheProgramReads) {
    ASSERT_GT(installed.size(), 900);
    EXPECT_EQ(Check(installed), QString());
}

// Cut after each line: only a cut between two whole languages leaves a dictionary the program can use
// whole (it then speaks the first language). Inside one of the program's own sections, that section
// is named.
TEST_F(DictionaryCut, ACutAtAnyLineIsNamedWithTheLanguageAndWhatItLacks) {
    const qsizetype second = installed.lastIndexOf(QStringLiteral("###"));
    ASSERT_GT(second, 0);
    std::vector<SezioneLetta> own = SezioniMessaggiProprie();
    int insideOwnSections = 0;
    for (qsizetype kept = 2; kept < installed.size(); ++kept) {   // (one line, "###", holds no language)
        SCOPED_TRACE("the first " + std::to_string(kept) + " lines kept");
        const QString said = Check(installed.mid(0, kept));
        if (kept == second || kept == second + 1) {
            EXPECT_EQ(said, QString()) << "only whole languages are left";
            continue;
        }
        ASSERT_FALSE(said.isEmpty()) << "last line kept: " << installed[kept - 1].toStdString();
        const QString language = kept < second ? QStringLiteral("\"English\"") : QStringLiteral("\"Italiano\"");
        EXPECT_TRUE(said.contains(QStringLiteral("the language ") + language)) << said.toStdString();

        // In the first language, the section the cut falls in when it is one of ours (its marker and some
        // of its texts kept); a later language is shorter than the first, and said so.
        if (kept > second) {
            EXPECT_TRUE(said.contains(QStringLiteral(" of the %1 texts of the others").arg(second - 2))) << said.toStdString();
            continue;
        }
        for (const SezioneLetta& s : own) {
            const qsizetype marker = installed.lastIndexOf(s.marcatore, kept - 1);
            if (marker < 0 || kept - 1 - marker >= s.ultimo) continue;
            ++insideOwnSections;
            EXPECT_TRUE(said.contains(QStringLiteral("ends inside the section ") + s.marcatore)) << said.toStdString();
        }
    }
    EXPECT_GT(insideOwnSections, 100);   // every one of our sections, at each of its texts
}

// A language whose section lost texts (a translator's slip, another developer's text added to the code
// only) runs into the next section: named, with how many texts it holds.
TEST_F(DictionaryCut, ASectionShorterThanItsModulesTableIsNamed) {
    for (const SezioneLetta& s : SezioniMessaggiProprie()) {
        SCOPED_TRACE(s.marcatore.toStdString());
        for (const bool italian : {false, true}) {
            QStringList lines = installed;
            // The other language loses an error row, which no check counts, so that both keep one
            // numbering.
            const QString rows = QStringLiteral("[ERROR_ECU_max_255]");
            lines.removeAt((italian ? lines.indexOf(rows) : lines.lastIndexOf(rows)) + 1);
            const qsizetype marker = italian ? lines.lastIndexOf(s.marcatore) : lines.indexOf(s.marcatore);
            ASSERT_GT(marker, 0);
            const qsizetype last = marker + s.ultimo;
            const bool lastOfLanguage = last + 1 == lines.size() || lines[last + 1] == QStringLiteral("###");
            lines.removeAt(last);
            const QString said = Check(lines);
            if (lastOfLanguage) {
                // The last section of a language: it now ends inside it.
                EXPECT_TRUE(said.contains(QStringLiteral("ends inside the section ") + s.marcatore)) << said.toStdString();
                continue;
            }
            EXPECT_TRUE(said.contains(QStringLiteral("the section %1 of the language \"%2\" holds %3 texts, and the program reads %4")
                                          .arg(s.marcatore, italian ? QStringLiteral("Italiano") : QStringLiteral("English"))
                                          .arg(s.ultimo - 1)
                                          .arg(s.ultimo)))
                << said.toStdString();
        }
    }
}

}  // namespace
