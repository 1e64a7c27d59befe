// The hidden panels' chord, Ctrl+Shift+Alt+J, pressed through a real X server: the program's main window
// on the xcb platform against the real communication process and the simulated unit served by ecusim, in
// an Xvfb of its own (see the main of these tests). The X server sends the letter's release with the
// three modifiers held, then each modifier's release with the others still held; a modifier may also go
// before the letter. Whatever the order, and wherever on the page the keyboard is, one chord opens or
// closes the page's panel once, and it stays so after the last key is up. What a ticked box of the
// injector page's panel changes is judged from the unit's own report.
#include "comm/FrmSchermate.h"
#include "pages/config/FrmConfig.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/injectors/FrmInjSet.h"
#include "support/LiveUnit.h"
#include "support/UnitReadings.h"
#include "support/XServer.h"
#include "ui/TwoRowTabStrip.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using xserver::xdotoolDone;

// Counts the key releases the X server delivered to the program's windows, as they arrive, before any
// page looks at them.
class RilasciConsegnati : public QObject {
public:
    RilasciConsegnati() { QCoreApplication::instance()->installEventFilter(this); }
    ~RilasciConsegnati() override { QCoreApplication::instance()->removeEventFilter(this); }
    int n = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && e->spontaneous() && o->isWindowType()) ++n;
        return false;
    }
};

// The orders in which the hand lets the four keys go (X key names).
const QStringList LetteraPrima{"j", "Alt_L", "Shift_L", "Control_L"};
const QStringList LetteraPrimaAltroOrdine{"j", "Control_L", "Shift_L", "Alt_L"};
const QStringList CtrlPrimaDellaLettera{"Control_L", "j", "Alt_L", "Shift_L"};

class PannelliNascosti : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0));
        unit.start();
        ASSERT_TRUE(unit.startError.isEmpty()) << unit.startError.toStdString();
        ASSERT_TRUE(unit.waitConnected());
        unit.mdi->activateWindow();
        ASSERT_TRUE(unit.waitFor([&] { return unit.mdi->isActiveWindow(); }, 5));
    }

    bool Clic(QWidget* w, const QRect& zona) {
        const QPoint p = w->mapToGlobal(zona.center());
        // A move to where the pointer already is brings no motion for xdotool to wait for.
        if (QCursor::pos() == p) return xdotoolDone({"click", "1"});
        return xdotoolDone({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    bool Clic(QWidget* w) { return Clic(w, w->rect()); }

    // Chooses a page on the tab strip, as the installer does, and waits for its request to be served.
    void Pagina(int32_t pagina) {
        TwoRowTabStrip* schede = unit.mdi->frmSchermate->SSTab1;
        ASSERT_TRUE(Clic(schede, schede->tabRect(FrmSchermate::SchedaDellaPagina(pagina))));
        ASSERT_TRUE(unit.waitFor(
            [&] { return ModMain::PaginaAttiva == pagina && ModMain::RichiestaPendente == RicNessuna; }, 60));
    }

    // A drop-down list takes the keyboard: clicked open, then closed with Escape.
    void Lista(QComboBox* lista) {
        ASSERT_TRUE(Clic(lista));
        ASSERT_TRUE(xdotoolDone({"key", "Escape"}));
        ASSERT_TRUE(unit.waitFor([&] { return lista->hasFocus() && !QApplication::activePopupWidget(); }, 60));
    }

    // Ctrl, Shift and Alt go down, then J; the four are let go in `ordine`. Returns once the program
    // has taken in every release (and handled it: the check runs between two rounds of its events).
    void Accordo(const QStringList& ordine) {
        RilasciConsegnati rilasci;
        QStringList tasti{"keydown", "Control_L", "keydown", "Shift_L", "keydown", "Alt_L", "keydown", "j"};
        for (const QString& t : ordine) tasti << "keyup" << t;
        ASSERT_TRUE(xdotoolDone(tasti));
        ASSERT_TRUE(unit.waitFor([&] { return rilasci.n >= 4; }, 60)) << rilasci.n << " releases";
    }

    // The chord in each order, and what the panel shows once every key is up: open, closed, open, closed.
    // The injector page and the unit-information page say in one flag whether a panel is open.
    void OgniOrdine(const QWidget* pannello, const char* dove, bool bandieraComune = true) {
        SCOPED_TRACE(dove);
        const struct {
            const QStringList& ordine;
            bool aperto;
        } passi[] = {{LetteraPrima, true},
                     {LetteraPrimaAltroOrdine, false},
                     {CtrlPrimaDellaLettera, true},
                     {LetteraPrimaAltroOrdine, false}};
        for (const auto& p : passi) {
            SCOPED_TRACE(p.ordine.join(' ').toStdString());
            ASSERT_NO_FATAL_FAILURE(Accordo(p.ordine));
            EXPECT_EQ(pannello->isVisible(), p.aperto);
            if (bandieraComune) EXPECT_EQ(ModMain::PannelloServizioVisibile, p.aperto ? 1 : 0);
        }
    }

    live::LiveUnit unit;
};

TEST_F(PannelliNascosti, TheInjectorPagesPanelOpensOnceAndStaysOpenWhereverTheKeyboardIs) {
    ASSERT_NO_FATAL_FAILURE(Pagina(PaginaIniettori));
    FrmInjSet* p = unit.mdi->frmInjSet;
    ASSERT_NO_FATAL_FAILURE(OgniOrdine(p->Frame1, "the page as its tab leaves it"));
    ASSERT_NO_FATAL_FAILURE(Lista(p->CmbSelect[1]));
    ASSERT_NO_FATAL_FAILURE(OgniOrdine(p->Frame1, "a mode list"));
    ASSERT_NO_FATAL_FAILURE(Lista(p->CmbServizi));
    ASSERT_NO_FATAL_FAILURE(OgniOrdine(p->Frame1, "the services list"));
}

// What the notice after an autotuning run asks for: the panel opened, adaptivity ticked off and on again
// with the mouse, each reaching the unit, the panel open all the while; then the chord with the keyboard
// on the ticked box closes it.
TEST_F(PannelliNascosti, AdaptivityIsSwitchedOnTheInjectorPagesPanelAsTheAutotuningNoticeSays) {
    ASSERT_NO_FATAL_FAILURE(Pagina(PaginaIniettori));
    FrmInjSet* p = unit.mdi->frmInjSet;
    ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
    ASSERT_TRUE(p->Frame1->isVisible());
    QCheckBox* adattivita = p->Check3[3];
    auto bitNellaCentralina = [&] {
        return (readings::Values(unit.unitReport().at("b2")).at(2) & 0x08) != 0;
    };
    const bool prima = bitNellaCentralina();
    for (const bool atteso : {!prima, prima}) {
        ASSERT_TRUE(Clic(adattivita));
        ASSERT_TRUE(unit.waitFor([&] { return bitNellaCentralina() == atteso; }, 60));
        ASSERT_TRUE(unit.waitFor([&] { return ModMain::RichiestaPendente == RicNessuna; }, 60));
        EXPECT_EQ(adattivita->isChecked(), atteso);
        EXPECT_TRUE(p->Frame1->isVisible());
    }
    ASSERT_TRUE(adattivita->hasFocus());
    ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrimaAltroOrdine));
    EXPECT_FALSE(p->Frame1->isVisible());
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 0);
}

TEST_F(PannelliNascosti, TheUnitInformationPagesPanelOpensOnceAndStaysOpenWhereverTheKeyboardIs) {
    ASSERT_NO_FATAL_FAILURE(Pagina(PaginaServizio));
    FrmAbout* a = unit.mdi->frmAbout;
    ASSERT_TRUE(Clic(unit.mdi->frmFirmware->CmdAbout));
    ASSERT_TRUE(unit.waitFor([&] { return a->isVisible(); }, 60));
    ASSERT_NO_FATAL_FAILURE(OgniOrdine(a->Frame1, "the page as its button leaves it"));
    ASSERT_TRUE(Clic(a->RtbAbout, QRect(QPoint(), QSize(40, 40))));
    ASSERT_NO_FATAL_FAILURE(OgniOrdine(a->Frame1, "the report"));
}

// The configuration page's chord reads the keys the same way.
TEST_F(PannelliNascosti, TheConfigurationPagesPanelOpensOnceAndStaysOpenWhereverTheKeyboardIs) {
    ASSERT_NO_FATAL_FAILURE(Pagina(PaginaConfigurazione));
    FrmConfig* c = unit.mdi->frmConfig;
    ASSERT_NO_FATAL_FAILURE(OgniOrdine(c->FrmHiddenConfig, "the page as its tab leaves it", false));
    ASSERT_NO_FATAL_FAILURE(Lista(c->CmbNumCilindri));
    ASSERT_NO_FATAL_FAILURE(OgniOrdine(c->FrmHiddenConfig, "a list", false));
}

}  // namespace
