// The hidden panels' chord read from a page's keys as an X server delivers them (each event carries the
// modifiers held just before it, so a modifier's own release still carries that modifier, and the keys
// of a chord are let go in any order), and the program-wide flag that says whether a service panel is open.
#include "ui/PanelChord.h"
#include "startup/ModMain.h"

#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using ui::PanelKey;

Qt::KeyboardModifier ModificatoreDi(Qt::Key k) {
    switch (k) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt:
    case Qt::Key_Meta: return Qt::AltModifier;   // the Alt key, as X names it with Shift held
    default: return Qt::NoModifier;
    }
}

// The keys go down in `giu` order and come up in `su` order; what each real release means to a panel.
std::vector<PanelKey> Rilasci(const std::vector<Qt::Key>& giu, const std::vector<Qt::Key>& su) {
    ui::PageKeys tasti;
    Qt::KeyboardModifiers tenuti;
    std::vector<PanelKey> esiti;
    for (const Qt::Key k : giu) {
        tasti.pressed(QKeyEvent(QEvent::KeyPress, k, tenuti));
        tenuti |= ModificatoreDi(k);
    }
    for (const Qt::Key k : su) {
        if (const auto r = tasti.released(QKeyEvent(QEvent::KeyRelease, k, tenuti)))
            esiti.push_back(ui::panelKeyOf(r->keyCode, r->shift));
        tenuti &= ~ModificatoreDi(k);
    }
    return esiti;
}

TEST(PanelChord, OneChordWhateverOrderItsKeysAreLetGo) {
    const Qt::Key C = Qt::Key_Control, S = Qt::Key_Shift, A = Qt::Key_Alt, J = Qt::Key_J;
    const PanelKey N = PanelKey::None, Ch = PanelKey::Chord, O = PanelKey::OtherKey;
    struct Caso {
        const char* nome;
        std::vector<Qt::Key> giu, su;
        std::vector<PanelKey> esiti;   // one per release, in order
    };
    const Caso casi[] = {
        {"J first, then Alt, Shift, Ctrl", {C, S, A, J}, {J, A, S, C}, {Ch, N, N, N}},
        {"J first, then Ctrl, Shift, Alt", {C, S, A, J}, {J, C, S, A}, {Ch, N, N, N}},
        {"Ctrl before J", {C, S, A, J}, {C, J, A, S}, {N, Ch, N, N}},
        {"Alt pressed after Shift, named Meta", {C, S, Qt::Key_Meta, J}, {J, Qt::Key_Meta, S, C}, {Ch, N, N, N}},
        {"every modifier before J", {C, S, A, J}, {S, A, C, J}, {N, N, N, Ch}},
        {"J down first, the modifiers after it", {J, C, S, A}, {J, A, S, C}, {Ch, N, N, N}},
        {"another letter with the three", {C, S, A, Qt::Key_K}, {Qt::Key_K, A, S, C}, {O, N, N, N}},
        {"J with two modifiers", {C, A, J}, {J, A, C}, {N, N, N}},
        {"J released without its press", {C, S, A}, {J, A, S, C}, {N, N, N}},
    };
    for (const Caso& c : casi) EXPECT_EQ(Rilasci(c.giu, c.su), c.esiti) << c.nome;
}

// Two pages' service panels, each shown and hidden on its own, on pages not in view (a panel's own state
// counts): the flag says whether either is open, and a page destroyed with its panel open counts no more.
TEST(PanelChord, TheServiceFlagSaysWhetherAnyPanelIsOpen) {
    ModMain::PannelloServizioVisibile = 0;
    QWidget iniettori, informazioni;
    auto pannello = [](QWidget& pagina) {
        auto* p = new QWidget(&pagina);
        p->hide();
        ui::countAsServicePanel(p);
        return p;
    };
    auto altraPagina = std::make_unique<QWidget>();
    QWidget* suoi[] = {pannello(iniettori), pannello(informazioni), pannello(*altraPagina)};
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 0);
    const struct {
        int pannello;
        bool mostra;
        int32_t bandiera;
    } passi[] = {{0, true, 1}, {1, true, 1}, {0, false, 1}, {1, false, 0}, {1, true, 1}, {1, false, 0}, {2, true, 1}};
    for (const auto& p : passi) {
        suoi[p.pannello]->setVisible(p.mostra);
        EXPECT_EQ(ModMain::PannelloServizioVisibile, p.bandiera) << p.pannello << (p.mostra ? " shown" : " hidden");
    }
    altraPagina.reset();
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 0);
}

}  // namespace
