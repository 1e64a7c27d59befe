// The hidden panels' key chord, Ctrl+Shift+Alt+J, read one way on every page that has one.
#pragma once
#include "ui/StepKeys.h"
#include <optional>

class QKeyEvent;
class QWidget;

namespace ui {

// What a key let go means to a hidden panel. `keyCode` is the model's key code (a letter its capital's
// code; 16 Shift, 17 Ctrl, 18 Alt), `shift` the model's modifier mask (1 Shift, 2 Ctrl, 4 Alt) held with it.
enum class PanelKey {
    None,       // not all three modifiers held, or one of the three itself let go
    Chord,      // the chord's letter with Shift, Ctrl and Alt
    OtherKey,   // any other key with Shift, Ctrl and Alt
};
PanelKey panelKeyOf(int keyCode, int shift);

// A page's keys as the chord reads them. A key acts when it is really let go, once, and only when its
// press was seen on the page; it counts with every modifier held with it, when it went down or when it
// came up. So the modifiers may be let go in any order, before the letter or after it: the letter's
// release is the chord once, and the modifiers' own releases are no keys of it.
class PageKeys {
public:
    struct Release {
        int keyCode;   // the model's key code
        int shift;     // the model's modifier mask
    };
    // Every press seen on the page, also one a control keeps for itself.
    void pressed(const QKeyEvent& e) { gate_.pressed(e); }
    // The real release of a key whose press was seen; nothing for a repeat or a key that went down elsewhere.
    std::optional<Release> released(const QKeyEvent& e);

private:
    KeyReleaseGate gate_;
};

// A page with a chord takes the keyboard when it is shown, unless it has it already: the keys the installer
// presses then reach the page in view, not a control of the window around it (the tab strip's button) or
// one the hidden page left the keyboard to, whichever had it before.
void takeKeyboardWhenShown(QWidget* page);

}  // namespace ui
