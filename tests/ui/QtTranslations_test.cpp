// Qt's own texts follow the dictionary's language: the locale found by a language's name, and the
// standard buttons of a message box and the file dialog's captions in Italian, then in English again.
#include "lingue/ClsLingue.h"
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks that a language name leads to a locale, and that choosing a dictionary language switches
// Qt's own texts. The name test needs no dictionary; the second loads one into the global Lingue
// and then picks languages by index. It goes from Italian to English, so translations left
// installed would show up.
TEST(QtTranslations, TheLocaleIsFoundByTheLanguagesOwnNameOrItsEnglishOne) {
    const struct {
        const char* nome;
        const char* lingua;   // nullptr: none
    } casi[] = {
        {"Italiano", "it"}, {"italiano", "it"}, {"Italian", "it"}, {"Deutsch", "de"}, {"Français", "fr"},
        {" Español ", "es"}, {"English", "en"}, {"Klingonese", nullptr}, {"", nullptr},
    };
    for (const auto& c : casi) {
        // The table holds accented names as UTF-8 bytes, hence fromUtf8.
        const auto locale = ui::LocaleDellaLingua(QString::fromUtf8(c.nome));
        if (!c.lingua) {
            EXPECT_FALSE(locale) << c.nome;
            continue;
        }
        ASSERT_TRUE(locale) << c.nome;
        // Only the language part is compared: a name such as it_IT passes as "it", whatever the
        // territory.
        EXPECT_EQ(locale->name().left(2), QLatin1String(c.lingua)) << c.nome;
    }
}

TEST(QtTranslations, QtsOwnButtonsAndDialogsSpeakTheLanguageChosen) {
    QTemporaryDir dir;
    QFile diz(dir.filePath(QStringLiteral("Dm3.diz")));
    ASSERT_TRUE(diz.open(QIODevice::WriteOnly));
    diz.write("###\r\n#English&0&\r\nGas\r\n###\r\n#Italiano&0&\r\nGas\r\n");
    diz.close();
    Lingue.SetPathDizionario(diz.fileName());
    Lingue.SetPathAttualeLingua(dir.filePath(QStringLiteral("Dm3.con")));
    ASSERT_TRUE(Lingue.LoadDizionario());

    // A new box is built on each call, so its button texts are looked up under the translations
    // installed at that moment.
    auto testi = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return QStringList{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::Cancel)->text(),
                           QCoreApplication::translate("QFileDialog", "Look in:"),
                           QCoreApplication::translate("QFileDialog", "Save As")};
    };
    // Index 1 is Italiano, the second entry of the dictionary above.
    EXPECT_TRUE(ui::UsaTraduzioniQt(1)) << "Qt's Italian translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(testi(), (QStringList{"&Sì", "Annulla", "Cerca in:", "Salva come"}));
    // False here goes with Qt's untranslated source texts, which the next line expects.
    EXPECT_FALSE(ui::UsaTraduzioniQt(0));
    EXPECT_EQ(testi(), (QStringList{"&Yes", "Cancel", "Look in:", "Save As"}));
    EXPECT_FALSE(ui::UsaTraduzioniQt(-1));   // no language chosen yet: Qt's own English
    EXPECT_EQ(testi()[0], "&Yes");
}

}  // namespace
