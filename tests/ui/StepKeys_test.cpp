// The step keys told by the physical key on Windows and X keycodes, the real-release gate, and the
// held-step-key loop's answer to repeats and re-presses while it runs.
#include "ui/StepKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <string>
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
        // 'o' another step key pressed; 'a' the key let go and pressed again; 't' the key let go, then
        // tapped (pressed and let go), 'T' tapped three times; 'b' the key let go and another step key
        // pressed; 'x' the key let go, another key (no step key) pressed, and the step key pressed again).
        std::string durante;
        int passi, attese, annidati;
        bool scrive = true;   // the loop first started writes: no newer loop overtook it
    };
    const Caso casi[] = {
        {"released in the first wait", "r", 1, 1, 0},
        {"held for two waits", "00r", 3, 3, 0},
        {"the held key's own repeated presses", "pp0r", 4, 4, 0},
        {"another key while one is held is ignored", "o0r", 3, 3, 0},
        // A new press of the key is counted in the running loop: it steps at once, the loop holds on
        // while it is down, and its next step comes a whole wait later.
        {"let go and pressed again within a wait, twice", "a0ar", 4, 4, 0},
        // Taps: the series goes on while each wait brings one, and ends after a whole wait without.
        {"three taps within one wait", "T", 4, 2, 0},
        {"a hundred quick taps, one a wait", std::string(100, 't'), 101, 101, 0},
        // The other step key tapped within the series is counted in it too, and steps its own way, also
        // held; the same key after another key reached the program steps in a loop of its own.
        {"let go and another step key pressed within the wait", "br", 101, 2, 0},
        {"let go and another step key pressed and held for a wait", "b0r", 201, 3, 0},
        // ... and that loop writes for both: a second write behind it would only be refused.
        {"the step key again after another key", "xr", 2, 2, 1, false},
    };
    for (const Caso& c : casi) {
        int passi = 0, attese = 0, annidati = 0;
        // A step of plus counts 1, one of minus 100.
        const ui::HeldStepKey::Step passo = [&](int codice) { passi += codice == 189 ? 100 : 1; };
        ui::HeldStepKey* tasto = nullptr;
        QObject altro;
        ui::HeldStepKey h([&](double) {
            const char a = attese < static_cast<int>(c.durante.size()) ? c.durante[static_cast<size_t>(attese)] : '0';
            ++attese;
            auto premi = [&](int codice) { annidati += tasto->hold(codice, 1, passo) ? 1 : 0; };
            if (std::string("ratTbx").find(a) != std::string::npos) tasto->release();
            if (a == 'x') {
                QKeyEvent tastoA(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0x61, 0, QStringLiteral("a"));
                QCoreApplication::sendEvent(&altro, &tastoA);
            }
            for (int n = 0; n < (a == 'T' ? 3 : 1); ++n) {
                if (a == 'p' || a == 'a' || a == 't' || a == 'T' || a == 'x') premi(187);
                if (a == 't' || a == 'T') tasto->release();
            }
            if (a == 'o' || a == 'b') premi(189);
        });
        tasto = &h;
        EXPECT_EQ(h.hold(187, 150000, passo), c.scrive) << c.what;
        EXPECT_EQ(passi, c.passi) << c.what;
        EXPECT_EQ(attese, c.attese) << c.what;
        EXPECT_EQ(annidati, c.annidati) << c.what;
        EXPECT_FALSE(h.running()) << c.what;
    }
}

// A cell of an editing grid as the pages handle it: the real-release gate and the loop, the value read
// when a step key goes down, stepped, and written once the loop hands back. Its waits deliver the keys
// the test posted for them, as a wait that serves the message loop does.
class Cella : public QWidget {
public:
    Cella() {
        setFocusPolicy(Qt::StrongFocus);
    }
    int valore = 0, passi = 0, scritture = 0, valoreScritto = 0;
    // Per wait (from 1), the batches of keys posted during it, each delivered before the next is posted:
    // '+' and '-' a tap of the keypad's plus or minus, 'P' plus pressed, 'R' plus let go, 'x' a tap of
    // a letter key, which makes the step 10.
    std::map<int, std::vector<const char*>> durante;

    static void Posta(QWidget* w, const char* tasti) {
        for (const char* k = tasti; *k; ++k) {
            const bool piu = *k == '+' || *k == 'P' || *k == 'R';
            const Qt::Key key = *k == 'x' ? Qt::Key_A : piu ? Qt::Key_Plus : Qt::Key_Minus;
            const Qt::KeyboardModifiers mods = *k == 'x' ? Qt::NoModifier : Qt::KeypadModifier;
            const quint32 scan = *k == 'x' ? 38 : piu ? 86 : 82;
            const QString testo = *k == 'x' ? QStringLiteral("a") : piu ? QStringLiteral("+") : QStringLiteral("-");
            if (*k != 'R')
                QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods, scan, 0, 0, testo));
            if (*k != 'P')
                QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods, scan, 0, 0, testo));
        }
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!gate_.pressed(*e)) return;
        if (e->key() == Qt::Key_A) passo_ = 10;   // the letter changes the step, as Shift does on the pages
        const int codice = ui::stepKeyCode(*e);
        if (codice == 0) return;
        const int passo = passo_;
        int v = valore;
        if (tasto_.hold(codice, 150000, [&](int tasto) {
                v += tasto == ui::stepkey::KeypadPlus ? passo : -passo;
                valore = v;
                ++passi;
            })) {
            ++scritture;
            valoreScritto = valore;
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (gate_.realRelease(*e)) tasto_.release();
    }

private:
    ui::KeyReleaseGate gate_;
    int attese_ = 0, passo_ = 1;
    ui::HeldStepKey tasto_{[this](double) {
        for (const char* lotto : durante[++attese_]) {
            Posta(this, lotto);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }};
};

// Real key events, press and release close together, many in one batch: every tap steps once, of one
// key or of both in turn, in one series written once, however long (a loop per tap, or per change of
// key, would nest one inside the other: a depth cap would drop taps, no cap would overflow the stack);
// the value written is the one the steps made, also when the other key's taps come while the first
// key's series is still being served. A key that changes the step begins a series of its own, inside the
// first one's wait, and its write carries the first one's steps too: one write, not one behind another.
TEST(StepKeys, EveryQuickTapStepsOnceAndTheLastWriteHoldsThemAll) {
    struct Caso {
        const char* what;
        std::string primo;                               // the batch that starts it
        std::map<int, std::vector<const char*>> durante;   // what comes during the waits
        int valore, passi, scritture;
    };
    std::string alterni;
    for (int i = 0; i < 4000; ++i) alterni += "+-";
    const Caso casi[] = {
        {"65 taps of plus in one batch", std::string(65, '+'), {}, 65, 65, 1},
        {"200 taps of plus in one batch", std::string(200, '+'), {}, 200, 200, 1},
        {"plus and minus taps mixed in one batch", "+++--+--+", {}, 1, 9, 1},
        {"8001 taps of plus and minus in turn in one batch", alterni + "+", {}, 1, 8001, 1},
        {"minus tapped while plus is served, then plus again", "++", {{1, {"-", "+"}}}, 2, 4, 1},
        {"a letter that changes the step between two taps", "+x+", {}, 11, 2, 1},
        {"held for three waits, tapped in the fourth", "P", {{4, {"R+"}}}, 5, 5, 1},
    };
    for (const Caso& c : casi) {
        Cella cella;
        cella.durante = c.durante;
        Cella::Posta(&cella, c.primo.c_str());
        QCoreApplication::processEvents();
        EXPECT_EQ(cella.passi, c.passi) << c.what;
        EXPECT_EQ(cella.valore, c.valore) << c.what;
        EXPECT_EQ(cella.scritture, c.scritture) << c.what;
        EXPECT_EQ(cella.valoreScritto, c.valore) << c.what << ": the last write holds every step";
    }
}

}  // namespace
