// Notices under a real X server (see the main of these tests) with a window manager, as on an installer's
// desktop, where a window shown may take the keyboard: a notice shows over the window and, said again at the next key, is brought up to date rather than
// piled up, while the keys go on reaching the grid or the box they were typed into; also when it comes up in
// the middle of a series of taps. On the lambda page, a level typed into its box and taken by a bound is said
// in such a notice, judged with the unit's block 11 from its own report.
#include "pages/lambda/FrmConfLambda.h"
#include "support/ProgramInFront.h"
#include "support/UnitReadings.h"
#include "support/XServer.h"
#include "ui/FlexGrid.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <functional>

namespace {

using xserver::xdotoolDone;

bool Aspetta(const std::function<bool()>& fatto, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!fatto()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts the key presses that reach the grid, and does what the program does with one, if anything.
class TastiDellaGriglia : public QObject {
public:
    int n = 0;
    std::function<void(int)> allaPressione;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        ++n;
        if (allaPressione) allaPressione(n);
        return false;
    }
};

// The notices open now: the program's own boxes that hold nothing up.
std::vector<QMessageBox*> AvvisiAperti() {
    std::vector<QMessageBox*> aperti;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* mb = qobject_cast<QMessageBox*>(w); mb && mb->isVisible() && !mb->isModal()) aperti.push_back(mb);
    return aperti;
}

prompt::Box Avviso(int volta) {
    return {QStringLiteral("This change was not stored (%1).").arg(volta), QStringLiteral("GasTool"), prompt::Buttons::Ok,
            prompt::Icon::Warning, prompt::Answer::Ok, QString(), QStringLiteral("change not stored")};
}

// A window with a grid that has the keyboard, under a window manager.
class NoticeUnderX : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gestore.start(qgetenv("DISPLAY").toStdString())) << "openbox could not be started";
        ASSERT_TRUE(xserver::keyRepeatOff());
        finestra.resize(600, 300);
        griglia = new FlexGrid(&finestra);
        griglia->setGeometry(10, 10, 500, 200);
        griglia->installEventFilter(&tasti);
        finestra.show();
        finestra.activateWindow();
        ASSERT_TRUE(Aspetta([&] { return finestra.isActiveWindow(); }));
        griglia->setFocus();
        ASSERT_TRUE(Aspetta([&] { return griglia->hasFocus(); }));
    }
    void TearDown() override {
        for (QMessageBox* mb : AvvisiAperti()) mb->close();
    }

    xserver::WindowManager gestore;   // before the window, which it manages from its first showing
    QWidget finestra;
    FlexGrid* griglia = nullptr;
    TastiDellaGriglia tasti;
};

TEST_F(NoticeUnderX, ANoticeSaidAgainAtEveryKeyLeavesTheKeysWithTheGrid) {
    for (int volta = 1; volta <= 3; ++volta) {
        SCOPED_TRACE(volta);
        ui::showNotice(Avviso(volta));
        ASSERT_TRUE(Aspetta([] { return !AvvisiAperti().empty(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(xserver::xdotoolDone({"key", "KP_Add"}));
        EXPECT_TRUE(Aspetta([&] { return tasti.n >= volta; }, 5000)) << "the key went to the notice, not the grid";
        EXPECT_TRUE(griglia->hasFocus());
    }
    const std::vector<QMessageBox*> aperti = AvvisiAperti();
    ASSERT_EQ(aperti.size(), 1u) << "one notice, not a pile";
    EXPECT_TRUE(aperti[0]->text().contains(QStringLiteral("(3)"))) << "brought up to date";
}

// The notice comes up at the first key of a series of taps and is brought up to date at each of the others:
// every tap reaches the grid.
TEST_F(NoticeUnderX, ANoticeThatComesUpWhileKeysAreTappedLeavesEveryKeyWithTheGrid) {
    tasti.allaPressione = [](int n) { ui::showNotice(Avviso(n)); };
    ASSERT_TRUE(xserver::xdotoolDone({"key", "--delay", "60", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add"}));
    EXPECT_TRUE(Aspetta([&] { return tasti.n >= 6; }, 5000)) << tasti.n << " of 6 keys reached the grid";
    EXPECT_TRUE(griglia->hasFocus());
    const std::vector<QMessageBox*> aperti = AvvisiAperti();
    ASSERT_EQ(aperti.size(), 1u) << "one notice, not a pile";
    EXPECT_TRUE(aperti[0]->text().contains(QStringLiteral("(6)"))) << aperti[0]->text().toStdString();
}

// Offset emulation holds the downstream low level at 0.98 V, its probe type's default. The installer clicks
// into the downstream boxes, types levels and presses Enter: a bound that takes the place of the value typed
// (the low level under a high one, 0 V under any level) is said in a notice naming the level, what it now is,
// what was typed, the bound and why, while the keyboard stays in the box; a value taken as typed says nothing,
// and takes away the notice that spoke of that level.
class LivelliDiEmulazione : public xserver::ProgramInFront {
protected:
    void SetUp() override {
        ASSERT_TRUE(gestore.start(qgetenv("DISPLAY").toStdString())) << "openbox could not be started";
        ASSERT_TRUE(xserver::keyRepeatOff());   // each digit typed is one digit, however busy the machine
        ProgramInFront::SetUp();
    }
    xserver::WindowManager gestore;
};

TEST_F(LivelliDiEmulazione, ABoundThatTakesTheLevelTypedIsSaidWhileTheKeysStayInTheBox) {
    ui::installNoticePresenter();
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    ASSERT_NO_FATAL_FAILURE(Pagina(PaginaLambda));
    FrmConfLambda* pagina = unit.mdi->frmConfLambda;
    auto libero = [] { return ModMain::RichiestaPendente == RicNessuna; };
    pagina->CmbSondaSel->setCurrentIndex(pagina->CmbSondaSel->findText(QStringLiteral("Offset emulation")));
    ASSERT_TRUE(unit.waitFor(libero, 60));
    pagina->CmbAbilEmula->setCurrentIndex(1);   // the emulation on: the level boxes take input
    ASSERT_TRUE(unit.waitFor([&] { return pagina->TxtEmulLevAltoPost->isEnabled() && libero(); }, 60));
    auto livello = [&](int el) { return readings::Values(unit.unitReport().at("b11")).at(size_t(el)); };
    ASSERT_EQ(livello(68), 50) << "0.98 V";

    struct Passo {
        const char* cosa;
        QLineEdit* box;
        QStringList tasti;   // what is typed over the box's text, as X key names
        int elemento;
        int32_t conteggi;    // what the unit then holds for the level
        const char* avviso;  // the notice open afterwards, empty for none
    };
    const char* sottoIlBasso =
        "The downstream high level is 0.98 V, not 0.9 V as typed: a high level is never below the low level of its "
        "probe, which is 0.98 V. To set it lower, lower the low level first.";
    const char* sottoZero = "The downstream low level is 0 V, not -0.2 V as typed: a level is never below 0 V.";
    const Passo passi[] = {
        {"a high level below the low level", pagina->TxtEmulLevAltoPost, {"0", "period", "9"}, 67, 50, sottoIlBasso},
        {"the high level taken as typed: the notice about it goes", pagina->TxtEmulLevAltoPost,
         {"1", "period", "5"}, 67, 77, ""},
        {"a low level below 0 V", pagina->TxtEmulLevBassoPost, {"minus", "0", "period", "2"}, 68, 0, sottoZero},
        {"the high level taken as typed: the notice about the low level stays", pagina->TxtEmulLevAltoPost,
         {"0", "period", "9"}, 67, 46, sottoZero},
        {"the low level taken as typed", pagina->TxtEmulLevBassoPost, {"0", "period", "5"}, 68, 26, ""},
    };
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.cosa);
        ASSERT_TRUE(Clic(p.box));
        ASSERT_TRUE(unit.waitFor([&] { return p.box->hasFocus(); }, 60));
        const int32_t prima = livello(p.elemento);
        ASSERT_TRUE(xdotoolDone(QStringList{"key", "ctrl+a"} + p.tasti + QStringList{"Return"}));
        ASSERT_TRUE(unit.waitFor([&] { return livello(p.elemento) != prima && libero(); }, 60));
        EXPECT_EQ(livello(p.elemento), p.conteggi);
        const std::vector<QMessageBox*> aperti = AvvisiAperti();
        EXPECT_EQ(aperti.empty() ? std::string() : aperti[0]->text().toStdString(), p.avviso);
        EXPECT_LE(aperti.size(), 1u) << "one notice, not a pile";
        EXPECT_TRUE(p.box->hasFocus()) << "the keyboard left the box";
    }
}

}  // namespace
