// The hidden panels' chord, Ctrl+Shift+Alt+J, pressed through a real X server: the program's main window
// on the xcb platform against the real communication process and the simulated unit served by ecusim, in
// an Xvfb of its own (see the main of these tests). The X server sends the letter's release with the
// three modifiers held, then each modifier's release with the others still held; a modifier may also go
// before the letter. Whatever the order, and wherever on the page the keyboard is, one chord opens or
// closes the page's panel once, and it stays so after the last key is up; pressed in a text box, it types
// nothing there. Each page's chord opens and closes that page's own panel, whatever the other page's panel
// shows. What a ticked box of the injector page's panel changes, and what a production-data box writes, is
// judged from the unit's own report.
#include "comm/FrmSchermate.h"
#include "pages/config/FrmConfig.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/injectors/FrmInjSet.h"
#include "support/ProgramInFront.h"
#include "support/UnitReadings.h"
#include "support/XServer.h"
#include "ui/FlexGrid.h"
#include "ui/TwoRowTabStrip.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>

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
// Another key with the three modifiers, which closes a panel: one that would type a character ("!").
const QStringList AltroTasto{"1", "Alt_L", "Shift_L", "Control_L"};

class PannelliNascosti : public xserver::ProgramInFront {
protected:
    // The unit-information page, brought up with the service page's button.
    void PaginaInformazioni() {
        ASSERT_NO_FATAL_FAILURE(Pagina(PaginaServizio));
        ASSERT_TRUE(Clic(unit.mdi->frmFirmware->CmdAbout));
        ASSERT_TRUE(unit.waitFor([&] { return unit.mdi->frmAbout->isVisible(); }, 60));
    }

    // A production-data box clicked: it has the keyboard.
    void Casella(QLineEdit* box) {
        ASSERT_TRUE(Clic(box));
        ASSERT_TRUE(unit.waitFor([&] { return box->hasFocus(); }, 60));
    }

    std::vector<int32_t> Blocco5() { return readings::Values(unit.unitReport().at("b5")); }

    // A drop-down list takes the keyboard: clicked open, then closed with Escape.
    void Lista(QComboBox* lista) {
        ASSERT_TRUE(Clic(lista));
        ASSERT_TRUE(xdotoolDone({"key", "Escape"}));
        ASSERT_TRUE(unit.waitFor([&] { return lista->hasFocus() && !QApplication::activePopupWidget(); }, 60));
    }

    // Ctrl, Shift and Alt go down, then the key of `ordine` that is none of them (J for the chord); the
    // four are let go in `ordine`. Returns once the program has taken in every release (and handled it:
    // the check runs between two rounds of its events).
    void Accordo(const QStringList& ordine) {
        RilasciConsegnati rilasci;
        const QString tasto =
            *std::find_if(ordine.begin(), ordine.end(), [](const QString& t) { return !t.endsWith("_L"); });
        QStringList tasti{"keydown", "Control_L", "keydown", "Shift_L", "keydown", "Alt_L", "keydown", tasto};
        for (const QString& t : ordine) tasti << "keyup" << t;
        ASSERT_TRUE(xdotoolDone(tasti));
        ASSERT_TRUE(unit.waitFor([&] { return rilasci.n >= 4; }, 60)) << rilasci.n << " releases";
    }

    // The chord in each order, and what the panel shows once every key is up: open, closed, open, closed.
    // The program-wide flag says whether the injector page's or the unit-information page's panel is open.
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
            if (bandieraComune) {
                EXPECT_EQ(ModMain::PannelloServizioVisibile, p.aperto ? 1 : 0);
            }
        }
    }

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
    // The chord with the keyboard on the panel's grid closes it; the chord again opens it.
    ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
    ASSERT_TRUE(Clic(c->GrdTemp));
    ASSERT_TRUE(unit.waitFor([&] { return c->GrdTemp->hasFocus(); }, 60));
    ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
    EXPECT_FALSE(c->FrmHiddenConfig->isVisible());
    ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
    EXPECT_TRUE(c->FrmHiddenConfig->isVisible());
}

// The chord with the keyboard in a text box of a page's panel, in each order, or another key with the three
// modifiers: the panel closes at once, the box types nothing of it; the chord, wherever the keyboard went,
// opens it again.
TEST_F(PannelliNascosti, TheChordInATextBoxOfAPanelTogglesThePanelAndTypesNothing) {
    auto inUnaCasella = [&](QLineEdit* box, const QWidget* pannello) {
        ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
        ASSERT_TRUE(pannello->isVisible());
        const QString prima = box->text();
        for (const QStringList& ordine : {LetteraPrima, LetteraPrimaAltroOrdine, CtrlPrimaDellaLettera, AltroTasto}) {
            SCOPED_TRACE(ordine.join(' ').toStdString());
            ASSERT_NO_FATAL_FAILURE(Casella(box));
            int digitato = 0;
            QObject ascolto;
            QObject::connect(box, &QLineEdit::textEdited, &ascolto, [&] { ++digitato; });
            ASSERT_NO_FATAL_FAILURE(Accordo(ordine));
            EXPECT_FALSE(pannello->isVisible());
            EXPECT_EQ(ModMain::PannelloServizioVisibile, 0);
            EXPECT_EQ(digitato, 0) << box->text().toStdString();
            EXPECT_EQ(box->text(), prima);
            ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
            EXPECT_TRUE(pannello->isVisible());
            EXPECT_EQ(ModMain::PannelloServizioVisibile, 1);
        }
        ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
    };
    {
        SCOPED_TRACE("the week of the production data");
        ASSERT_NO_FATAL_FAILURE(PaginaInformazioni());
        ASSERT_NO_FATAL_FAILURE(inUnaCasella(unit.mdi->frmAbout->Text1[2], unit.mdi->frmAbout->Frame1));
        ASSERT_TRUE(Clic(unit.mdi->frmAbout->CmdExitfromAbout));
    }
    {
        SCOPED_TRACE("the injector page's PwmOn");
        ASSERT_NO_FATAL_FAILURE(Pagina(PaginaIniettori));
        ASSERT_NO_FATAL_FAILURE(inUnaCasella(unit.mdi->frmInjSet->TxtPwmOn, unit.mdi->frmInjSet->Frame1));
    }
}

// The two pages' chords in turn, the pages changed with the mouse: each chord shows its effect on its own
// page at once, and the program-wide flag says whether either panel is open.
TEST_F(PannelliNascosti, EachPagesChordTogglesItsOwnPanel) {
    FrmAbout* a = unit.mdi->frmAbout;
    FrmInjSet* p = unit.mdi->frmInjSet;
    const struct {
        bool informazioni;   // the chord on the unit-information page, else on the injector page
        bool aperto;         // that page's panel afterwards
    } passi[] = {{true, true}, {false, true}, {true, false}, {false, false}, {false, true}, {true, true}};
    for (const auto& passo : passi) {
        SCOPED_TRACE(passo.informazioni ? "unit information" : "injectors");
        if (passo.informazioni) {
            ASSERT_NO_FATAL_FAILURE(PaginaInformazioni());
        } else {
            if (a->isVisible()) {
                ASSERT_TRUE(Clic(a->CmdExitfromAbout));
            }
            ASSERT_NO_FATAL_FAILURE(Pagina(PaginaIniettori));
        }
        const QGroupBox* suo = passo.informazioni ? a->Frame1 : p->Frame1;
        const QGroupBox* altro = passo.informazioni ? p->Frame1 : a->Frame1;
        const bool altroAperto = !altro->isHidden();
        ASSERT_NE(suo->isVisible(), passo.aperto);
        ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
        EXPECT_EQ(suo->isVisible(), passo.aperto);
        EXPECT_EQ(!altro->isHidden(), altroAperto);
        EXPECT_EQ(ModMain::PannelloServizioVisibile, passo.aperto || altroAperto ? 1 : 0);
    }
}

// Keys typed over the selected year and Enter, judged from the unit's block 5: a minus sign begins a
// negative number, which the year refuses in words; a key the box refuses (a letter, also held down, or
// emptying it) is undone with the selection it replaced, so the next key replaces it as meant, and what is
// written is only what the box shows.
TEST_F(PannelliNascosti, OnlyWhatWasTypedOverTheSelectedYearIsWritten) {
    ASSERT_NO_FATAL_FAILURE(PaginaInformazioni());
    FrmAbout* a = unit.mdi->frmAbout;
    ASSERT_NO_FATAL_FAILURE(Accordo(LetteraPrima));
    QLineEdit* anno = a->Text1[3];
    std::vector<int32_t> atteso = Blocco5();
    ASSERT_EQ(atteso.at(3), 9) << "a year of one digit, which a leftover would lead";
    const struct {
        const char* nome;
        QStringList tasti;   // xdotool's keys after Ctrl+A
        QString mostrato;    // what the box shows before Enter
        std::optional<int32_t> scritto;
    } casi[] = {
        {"a minus sign then 1", {"key", "minus", "1"}, "-1", std::nullopt},
        {"a letter then 7", {"key", "x", "7"}, "7", 7},
        {"emptied, then 1 and 2", {"key", "BackSpace", "1", "2"}, "12", 12},
        {"a letter held, then 4", {"keydown", "x", "sleep", "0.6", "keyup", "x", "key", "4"}, "4", 4},
        {"a plain year", {"key", "2", "5"}, "25", 25},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const size_t scritture = unit.unitFrames(EcuScriviBlocco5), avvisi = unit.prompts->shown.size();
        ASSERT_NO_FATAL_FAILURE(Casella(anno));
        ASSERT_TRUE(xdotoolDone(QStringList{"key", "ctrl+a"} + c.tasti));
        ASSERT_TRUE(unit.waitFor([&] { return anno->text() == c.mostrato; }, 60)) << anno->text().toStdString();
        ASSERT_TRUE(xdotoolDone({"key", "Return"}));
        if (c.scritto) {
            atteso[3] = *c.scritto;
            ASSERT_TRUE(unit.waitFor([&] { return Blocco5() == atteso; }, 60));
        } else {
            ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() > avvisi; }, 60));
            const QString testo = unit.prompts->shown.back().text;
            EXPECT_TRUE(testo.contains(QLatin1String("\"Year\""))) << testo.toStdString();
            EXPECT_TRUE(testo.contains(QLatin1String("from 0 to 255"))) << testo.toStdString();
        }
        ASSERT_TRUE(unit.waitFor([&] { return ModMain::RichiestaPendente == RicNessuna; }, 60));
        EXPECT_EQ(Blocco5(), atteso);
        EXPECT_EQ(unit.unitFrames(EcuScriviBlocco5) - scritture, c.scritto ? 1u : 0u);
        EXPECT_EQ(unit.prompts->shown.size() - avvisi, c.scritto ? 0u : 1u);
        EXPECT_EQ(anno->text(), QString::number(atteso[3]));
    }
}

}  // namespace
