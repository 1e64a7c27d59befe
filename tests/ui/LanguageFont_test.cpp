// Tests of applying a language's font and character set to the controls of a window.
#include "lingue/ClsLingue.h"
#include "ui/LanguageFont.h"

#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Checks how a language's face and character set reach a window's controls. Finestra builds a
// window with direct children, a nested label, a timer that is no widget, and a dialog with its
// own label. The tests pass the font explicitly, ask for a missing face, or let the language
// current in the global Lingue decide. The child objects belong to the window, which deletes them,
// so it must be declared first.
struct Finestra {
    QWidget window;
    QTimer* timer = new QTimer(&window);
    QFrame* shape = new QFrame(&window);
    QLabel* label = new QLabel("text", &window);
    QGroupBox* frame = new QGroupBox("frame", &window);
    QLabel* nested = new QLabel("inner", frame);
    QDialog* dialog = new QDialog(&window);  // a window of its own, not a control of this one
    QLabel* inDialog = new QLabel("dialog", dialog);
    Finestra() {
        // Size 11 and bold are set apart from the face, so that a test can tell a changed family
        // from a wholly replaced font.
        QFont f("DejaVu Sans Mono", 11);
        f.setBold(true);
        label->setFont(f);
    }
};

TEST(LanguageFont, EveryControlTakesTheFaceAndCharacterSetButNotTheWindow) {
    Finestra w;
    const QFont finestraPrima = w.window.font();
    ModMain::ImpostaFontForm(&w.window, 161, "DejaVu Serif");
    for (QWidget* c : {static_cast<QWidget*>(w.label), static_cast<QWidget*>(w.nested),
                       static_cast<QWidget*>(w.frame), static_cast<QWidget*>(w.shape)}) {
        SCOPED_TRACE(c->metaObject()->className());
        EXPECT_EQ(c->font().family(), "DejaVu Serif");
        EXPECT_EQ(c->property("Charset").toInt(), 161);
    }
    EXPECT_EQ(w.label->font().pointSize(), 11);  // size and weight are the control's own
    EXPECT_TRUE(w.label->font().bold());
    EXPECT_EQ(w.window.font(), finestraPrima);
    EXPECT_FALSE(w.window.property("Charset").isValid());
    // The walk must stop at a nested window: the label inside the dialog is a descendant too, yet
    // keeps its font.
    EXPECT_NE(w.inDialog->font().family(), "DejaVu Serif");
    EXPECT_FALSE(w.inDialog->property("Charset").isValid());
}

TEST(LanguageFont, AFaceTheMachineLacksFallsBackToAnInstalledSansSerif) {
    ASSERT_FALSE(QFontDatabase::hasFamily("MS Sans Serif")) << "this machine has the face; the case cannot show";
    Finestra w;
    ModMain::ImpostaFontForm(&w.window, 1, "MS Sans Serif");
    const QString usato = w.label->font().family();
    EXPECT_NE(usato, "MS Sans Serif");
    EXPECT_TRUE(QFontDatabase::hasFamily(usato)) << usato.toStdString();
    // An empty name takes the same fallback as a missing face, while an installed name comes back
    // unchanged.
    EXPECT_EQ(ModMain::FontDisponibile(""), usato);
    EXPECT_EQ(ModMain::FontDisponibile("DejaVu Serif"), "DejaVu Serif");
}

TEST(LanguageFont, TheCurrentLanguageDecides) {
    QTemporaryDir dir;
    {
        // The inner block ends before loading, so both files are flushed and closed by their
        // destructors.
        QFile f(dir.filePath("Dm3.diz"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The English entry names no face, and the 1 in Dm3.con selects Greek, the second entry
        // counted from 0.
        f.write("###\r\n#English&0&\r\nx\r\n###\r\n#Greek&161&DejaVu Serif\r\ny\r\n");
        QFile c(dir.filePath("Dm3.con"));
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write("1\r\n");
    }
    Lingue.SetPathDizionario(dir.filePath("Dm3.diz"));
    Lingue.SetPathAttualeLingua(dir.filePath("Dm3.con"));
    ASSERT_TRUE(Lingue.LoadDizionario());

    Finestra w;
    ModMain::ImpostaFontForm(&w.window);
    EXPECT_EQ(w.label->font().family(), "DejaVu Serif");
    EXPECT_EQ(w.label->property("Charset").toInt(), 161);

    // The same window is used again, so 161 and DejaVu Serif must really be overwritten.
    Lingue.SetIdLingua(0);
    ModMain::ImpostaFontForm(&w.window);
    EXPECT_EQ(w.label->font().family(), ModMain::FontDisponibile("MS Sans Serif"));
    EXPECT_EQ(w.label->property("Charset").toInt(), 0);
}

}  // namespace
