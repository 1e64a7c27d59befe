// The hidden panels' chord read from a page's keys as an X server delivers them: each event carries the
// modifiers held just before it (so a modifier's own release still carries that modifier), and the keys
// of a chord are let go in any order.
#include "ui/PanelChord.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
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

}  // namespace
