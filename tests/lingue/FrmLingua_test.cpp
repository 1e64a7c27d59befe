// Tests of the language chooser: its layout for one to several languages and how a choice is made.
#include "lingue/ClsLingue.h"
#include "lingue/FrmLingua.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests share the global Lingue and only the directory is new for each test, so
// preparaDizionario has to run before a FrmLingua is built.
class LanguageWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString con() const { return dir.filePath("Dm3.con"); }
    // A file that can't be opened reads as empty, so a comparison with a stored choice fails
    // instead of passing when nothing was written.
    QByteArray leggiCon() const {
        QFile f(con());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A dictionary of `n` languages named L0, L1, ... (no file at all when n is 0); none chosen yet.
    void preparaDizionario(int n) {
        QByteArray testo;
        for (int i = 0; i < n; ++i) testo += "###\r\n#L" + QByteArray::number(i) + "&1&\r\nTitle " + QByteArray::number(i) + "\r\n";
        if (n > 0) {
            QFile f(dir.filePath("Dm3.diz"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(testo);
        }
        // Some tests call this several times in one directory; removing the file keeps leggiCon
        // from returning the choice of an earlier pass.
        QFile::remove(con());
        // Assigning a new object drops the languages and the choice of the previous pass. It comes
        // before the two paths because it would overwrite them.
        Lingue = ClsLingue();
        Lingue.SetPathDizionario(dir.filePath("Dm3.diz"));
        Lingue.SetPathAttualeLingua(con());
        ASSERT_TRUE(Lingue.LoadDizionario());
        ASSERT_EQ(Lingue.IdLingua(), -1);
    }
    // Sends a press and a release at the centre of the widget. The release carries Qt::NoButton as
    // its button state, since that state describes what is still held after the event. sendEvent
    // delivers directly, so the effects can be checked on return without running an event loop.
    static void rilascioMouse(QWidget* w, Qt::MouseButton b) {
        const QPointF p(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), b, b, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), b, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
};

TEST_F(LanguageWindowTest, OptionsFillTwoColumnsRowByRow) {
    const int passoX = geom::px(FrmLingua::OptionWidth + FrmLingua::Spazio);
    const int passoY = geom::px(FrmLingua::OptionHeight + FrmLingua::Spazio);
    // Odd and even counts are both needed: with 5 options the last row holds one, with 6 it is
    // full.
    for (int n : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(n);
        preparaDizionario(n);
        FrmLingua f;
        ASSERT_EQ(static_cast<int>(f.Option1.size()), n);
        const QPoint origine = f.Option1[0]->pos();
        EXPECT_EQ(origine, QPoint(geom::px(FrmLingua::Option0Left), geom::px(FrmLingua::Option0Top)));
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const QRadioButton* o = f.Option1[i];
            // The remainder gives the column and the quotient the row: option 5 lies in column 1,
            // row 2, at (passoX, 2 * passoY) from option 0.
            EXPECT_EQ(o->pos(), origine + QPoint((i % 2) * passoX, (i / 2) * passoY));
            EXPECT_EQ(o->text(), QStringLiteral("L%1").arg(i));
            EXPECT_FALSE(o->isChecked());
            // The form is never shown here, so isVisible() would be false for every option;
            // isHidden() tells only whether one was hidden explicitly.
            EXPECT_FALSE(o->isHidden());
        }
        const QRadioButton* ultima = f.Option1.back();
        EXPECT_EQ(f.height(), ultima->y() + ultima->height() + geom::px(FrmLingua::MargineInferiore));
        // Both columns lie inside the window's width.
        const QRadioButton* destra = f.Option1[n > 1 ? 1 : 0];
        // With one language option 0 is the rightmost; from two on, option 1 marks the right edge
        // of the second column.
        EXPECT_LE(destra->x() + destra->width(), f.width());
    }
}

// The caption is the title (dictionary text 0) and the version; without a title the version alone, as the
// splash shows it, with no dash left before it.
TEST_F(LanguageWindowTest, CaptionIsTheTitleFollowedByTheVersion) {
    const struct {
        const char* nome;
        int lingue;             // languages in the dictionary (0: no dictionary at all)
        int scelta;             // the language chosen (-1: none yet, as on a first start)
        const char* titolo;     // the chosen language's text 0 in place of its own (nullptr: as it is)
        QString atteso;
    } casi[] = {
        {"first start, no language chosen", 2, -1, nullptr, NumeroVersioneProgramma},
        {"no dictionary", 0, -1, nullptr, NumeroVersioneProgramma},
        {"a language chosen", 2, 1, nullptr, QStringLiteral("Title 1 - ") + NumeroVersioneProgramma},
        {"a language chosen whose title is empty", 2, 1, "", NumeroVersioneProgramma},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        preparaDizionario(c.lingue);
        if (c.scelta >= 0) Lingue.SetIdLingua(c.scelta);
        // The pointer decides, not the text: nullptr keeps the dictionary's own title, while any
        // string replaces it. This has to happen before the form is built, because the caption is
        // checked straight after construction.
        if (c.titolo) Lingue.SetVoceDizionario(c.scelta, 0, QString::fromUtf8(c.titolo));
        FrmLingua f;
        EXPECT_EQ(f.windowTitle().toStdString(), c.atteso.toStdString());
    }
}

TEST_F(LanguageWindowTest, MouseReleaseOnAnOptionStoresItAndCloses) {
    // A radio button by itself reacts only to the left button, so the right-button pass shows that
    // the choice hangs on the mouse release and not on an ordinary click.
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(static_cast<int>(b));
        preparaDizionario(3);
        FrmLingua f;
        f.show();
        rilascioMouse(f.Option1[2], b);
        // The file holds the zero-based index and a line end, so the third option gives 2.
        EXPECT_EQ(leggiCon(), "2\r\n");
        EXPECT_EQ(Lingue.IdLingua(), 2);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
}

TEST_F(LanguageWindowTest, KeyboardAndCloseBoxDoNotEndTheChoice) {
    preparaDizionario(3);
    FrmLingua f;
    f.show();
    f.Option1[0]->setFocus();
    // Arrows and Space would normally check a radio button, and Escape would reject a QDialog;
    // none of them may store a language here.
    for (int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Space, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // The focus is looked up again for each event because a key may move it; option 0 stands
        // in when no widget has the focus.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : f.Option1[0], &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : f.Option1[0], &release);
    }
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Lingue.IdLingua(), -1);
    // preparaDizionario deleted the file, so this -1 was written afterwards and not by a choice.
    EXPECT_EQ(leggiCon(), "-1\r\n");
}

TEST_F(LanguageWindowTest, WithoutADictionaryOneUnnamedOptionStoresZero) {
    preparaDizionario(0);
    FrmLingua f;
    ASSERT_EQ(f.Option1.size(), 1u);
    EXPECT_EQ(f.Option1[0]->text(), "");
    f.show();
    rilascioMouse(f.Option1[0], Qt::LeftButton);
    // The single option stores index 0, which differs from the -1 of a choice not yet made.
    EXPECT_EQ(Lingue.IdLingua(), 0);
}

}  // namespace
