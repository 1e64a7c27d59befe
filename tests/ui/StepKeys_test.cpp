// The step keys told by the physical key on Windows and X keycodes, the real-release gate, and the
// held-step-key loop's answer to repeats and re-presses while it runs.
#include "ui/StepKeys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ui::NativeKeys;

struct Caso {
    const char* what;
    NativeKeys native;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    quint32 scan, vk;
    int code;
};

TEST(StepKeys, EachLayoutsPlusAndMinusKeysWhateverShift) {
    const auto S = Qt::ShiftModifier, N = Qt::NoModifier, K = Qt::KeypadModifier;
    const NativeKeys X = NativeKeys::Xkb, W = NativeKeys::Windows;
    const Caso casi[] = {
        // X keycodes: US layout.
        {"US =", X, Qt::Key_Equal, N, 21, 0x3d, 187},
        {"US Shift+= gives +", X, Qt::Key_Plus, S, 21, 0x2b, 187},
        {"US -", X, Qt::Key_Minus, N, 20, 0x2d, 189},
        {"US Shift+- gives _", X, Qt::Key_Underscore, S, 20, 0x5f, 189},
        {"US ]", X, Qt::Key_BracketRight, N, 35, 0x5d, 0},
        {"US /", X, Qt::Key_Slash, N, 61, 0x2f, 0},
        {"US Shift+8 gives *", X, Qt::Key_Asterisk, S, 17, 0x2a, 0},
        // X keycodes: Italian layout.
        {"IT +", X, Qt::Key_Plus, N, 35, 0x2b, 187},
        {"IT Shift++ gives *", X, Qt::Key_Asterisk, S, 35, 0x2a, 187},
        {"IT -", X, Qt::Key_Minus, N, 61, 0x2d, 189},
        {"IT Shift+- gives _", X, Qt::Key_Underscore, S, 61, 0x5f, 189},
        {"IT i-grave on the US = place", X, Qt::Key_Igrave, N, 21, 0xec, 0},
        {"IT Shift+0 gives =", X, Qt::Key_Equal, S, 19, 0x3d, 0},
        // The keypad, with or without NumLock and Shift.
        {"keypad +", X, Qt::Key_Plus, K, 86, 0xffab, 107},
        {"keypad - with Shift", X, Qt::Key_Minus, K | S, 82, 0xffad, 109},
        {"keypad * is no step key", X, Qt::Key_Asterisk, K, 63, 0xffaa, 0},
        // Events made by the program: the character alone.
        {"a + without native codes", X, Qt::Key_Plus, N, 0, 0, 187},
        {"an = without native codes", X, Qt::Key_Equal, N, 0, 0, 0},
        // Windows virtual keys name the key on every layout.
        {"VK_OEM_PLUS unshifted on US", W, Qt::Key_Equal, N, 0x0d, 0xbb, 187},
        {"VK_OEM_PLUS with Shift on Italian", W, Qt::Key_Asterisk, S, 0x1b, 0xbb, 187},
        {"VK_OEM_MINUS with Shift", W, Qt::Key_Underscore, S, 0x0c, 0xbd, 189},
        {"VK_ADD", W, Qt::Key_Plus, K, 0x4e, 0x6b, 107},
        {"VK_SUBTRACT", W, Qt::Key_Minus, K, 0x4a, 0x6d, 109},
        {"VK_OEM_6 (US ])", W, Qt::Key_BracketRight, N, 0x1b, 0xdd, 0},
        {"a Windows event made by the program", W, Qt::Key_Minus, N, 0, 0, 189},
    };
    for (const Caso& c : casi) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.scan, c.vk, 0);
        EXPECT_EQ(ui::stepKeyCode(e, c.native), c.code) << c.what;
    }
}

TEST(StepKeys, OnlyTheRealReleaseOfASeenPressCounts) {
    ui::KeyReleaseGate gate;
    auto ev = [](QEvent::Type t, Qt::Key k, quint32 scan, bool rep = false) {
        return QKeyEvent(t, k, Qt::NoModifier, scan, 0, 0, QString(), rep);
    };
    EXPECT_FALSE(gate.realRelease(ev(QEvent::KeyRelease, Qt::Key_Return, 36)));   // pressed before we looked
    gate.pressed(ev(QEvent::KeyPress, Qt::Key_Return, 36));
    gate.pressed(ev(QEvent::KeyPress, Qt::Key_Return, 36, true));
    EXPECT_FALSE(gate.realRelease(ev(QEvent::KeyRelease, Qt::Key_Return, 36, true)));
    // Shift changed the character between press and release: the physical key is the same.
    gate.pressed(ev(QEvent::KeyPress, Qt::Key_Equal, 21));
    EXPECT_TRUE(gate.realRelease(ev(QEvent::KeyRelease, Qt::Key_Plus, 21)));
    EXPECT_TRUE(gate.realRelease(ev(QEvent::KeyRelease, Qt::Key_Return, 36)));
    EXPECT_FALSE(gate.realRelease(ev(QEvent::KeyRelease, Qt::Key_Return, 36)));   // once
    gate.pressed(ev(QEvent::KeyPress, Qt::Key_A, 38));
    gate.forget();
    EXPECT_FALSE(gate.realRelease(ev(QEvent::KeyRelease, Qt::Key_A, 38)));

    // With the X server's detectable auto-repeat a held key sends unflagged presses only: every press
    // after the first is a repeat, and the one release is real.
    EXPECT_TRUE(gate.pressed(ev(QEvent::KeyPress, Qt::Key_Return, 36)));
    EXPECT_FALSE(gate.pressed(ev(QEvent::KeyPress, Qt::Key_Return, 36)));
    EXPECT_FALSE(gate.pressed(ev(QEvent::KeyPress, Qt::Key_Return, 36, true)));
    EXPECT_TRUE(gate.realRelease(ev(QEvent::KeyRelease, Qt::Key_Return, 36)));
    EXPECT_TRUE(gate.pressed(ev(QEvent::KeyPress, Qt::Key_Return, 36)));   // pressed anew
}

// The loop's waits, scripted: each wait runs what the keyboard does meanwhile, also the waits of a loop
// that a new press started inside another.
TEST(StepKeys, TheHeldLoopStepsPerWaitAndEveryNewPressOnce) {
    struct Caso {
        const char* what;
        // What happens during wait i (0 = nothing; 'r' release; 'p' the held key's press repeated;
        // 'o' another step key pressed; 'a' the key let go and pressed again; 'b' the key let go and
        // another step key pressed).
        const char* durante;
        int passi, attese, annidati;
    };
    const Caso casi[] = {
        {"released in the first wait", "r", 1, 1, 0},
        {"held for two waits", "00r", 3, 3, 0},
        {"the held key's own repeated presses", "pp0r", 4, 4, 0},
        {"another key while one is held is ignored", "o0r", 3, 3, 0},
        // Each press steps at once in a loop of its own, which holds while its key is down.
        {"let go and pressed again within a wait, twice", "a0ar", 4, 4, 2},
        {"let go and another step key pressed within the wait", "br", 101, 2, 1},
    };
    for (const Caso& c : casi) {
        int passi = 0, attese = 0, annidati = 0;
        ui::HeldStepKey* tasto = nullptr;
        ui::HeldStepKey h([&](double) {
            const char a = c.durante[attese++];
            if (a == 'r' || a == 'a' || a == 'b') tasto->release();
            if (a == 'p' || a == 'a') annidati += tasto->hold(187, 1, [&] { ++passi; }) ? 1 : 0;
            if (a == 'o' || a == 'b') annidati += tasto->hold(189, 1, [&] { passi += 100; }) ? 1 : 0;
        });
        tasto = &h;
        EXPECT_TRUE(h.hold(187, 150000, [&] { ++passi; })) << c.what;
        EXPECT_EQ(passi, c.passi) << c.what;
        EXPECT_EQ(attese, c.attese) << c.what;
        EXPECT_EQ(annidati, c.annidati) << c.what;
        EXPECT_FALSE(h.running()) << c.what;
    }
}

// Presses and releases that never stop coming nest no deeper than the limit: past it they only keep
// the innermost loop going, which ends at the first wait without a press.
TEST(StepKeys, EndlessNewPressesNestNoDeeperThanTheLimit) {
    int passi = 0, annidati = 0, attese = 0;
    ui::HeldStepKey* tasto = nullptr;
    const std::function<void()> passo = [&] { ++passi; };
    ui::HeldStepKey h([&](double) {
        tasto->release();
        if (++attese <= 2 * ui::HeldStepKey::DeepestNesting && tasto->hold(187, 1, passo)) ++annidati;
    });
    tasto = &h;
    EXPECT_TRUE(h.hold(187, 1, passo));
    EXPECT_EQ(annidati, ui::HeldStepKey::DeepestNesting - 1);
    EXPECT_EQ(passi, 2 * ui::HeldStepKey::DeepestNesting + 1) << "every press stepped";
    EXPECT_FALSE(h.running());
}

}  // namespace
