// A notice said while the installer steps a grid with the keyboard, under a real X server: it shows over
// the window and, said again at the next key, is brought up to date rather than piled up, while the keys
// go on reaching the grid.
#include "support/XServer.h"
#include "ui/FlexGrid.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

bool Aspetta(const std::function<bool()>& fatto, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!fatto()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts the key presses that reach the grid.
class TastiDellaGriglia : public QObject {
public:
    int n = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++n;
        return false;
    }
};

TEST(NoticeUnderX, ANoticeSaidAgainAtEveryKeyLeavesTheKeysWithTheGrid) {
    QWidget finestra;
    finestra.resize(600, 300);
    auto* griglia = new FlexGrid(&finestra);
    griglia->setGeometry(10, 10, 500, 200);
    TastiDellaGriglia tasti;
    griglia->installEventFilter(&tasti);
    finestra.show();
    finestra.activateWindow();
    ASSERT_TRUE(Aspetta([&] { return finestra.isActiveWindow(); }));
    griglia->setFocus();
    ASSERT_TRUE(Aspetta([&] { return griglia->hasFocus(); }));

    for (int volta = 1; volta <= 3; ++volta) {
        SCOPED_TRACE(volta);
        ui::showNotice({QStringLiteral("This change was not stored (%1).").arg(volta), QStringLiteral("GasTool"),
                        prompt::Buttons::Ok, prompt::Icon::Warning, prompt::Answer::Ok, QString(),
                        QStringLiteral("change not stored")});
        ASSERT_TRUE(Aspetta([] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return true;
            return false;
        }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(xserver::xdotoolDone({"key", "KP_Add"}));
        EXPECT_TRUE(Aspetta([&] { return tasti.n >= volta; }, 5000)) << "the key went to the notice, not the grid";
        EXPECT_TRUE(griglia->hasFocus());
    }
    int aperti = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* mb = qobject_cast<QMessageBox*>(w); mb && mb->isVisible()) {
            ++aperti;
            EXPECT_TRUE(mb->text().contains(QStringLiteral("(3)"))) << "brought up to date";
            mb->close();
        }
    EXPECT_EQ(aperti, 1) << "one notice, not a pile";
}

}  // namespace
