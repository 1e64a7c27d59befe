// The hidden panels' key chord, Ctrl+Shift+Alt+J, read one way on every page that has one, and the
// program-wide flag that says whether a service panel is open.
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

// A key going down with Shift, Ctrl and Alt held is a key of the chord, whatever it then does to the panel:
// the page keeps it from a control that would type it (a text box takes Ctrl+Alt for AltGr).
bool isPanelKeyPress(const QKeyEvent& e);

// The program-wide flag of an open service panel (ModMain::PannelloServizioVisibile) follows `panel`, as long
// as it lives, with every other panel counted so: 1 while one of them is shown, 0 while all are hidden.
void countAsServicePanel(QWidget* panel);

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

// Before a panel is hidden: when the keyboard is in it, it goes to the panel's page, not to the control that
// follows in the window (which may lie on another page), so that the next chord still reaches the page.
void keyboardToPageBeforeHiding(QWidget* panel, QWidget* page);

// A page with a chord takes the keyboard when it is shown, unless it has it already: the keys the installer
// presses then reach the page in view, not a control of the window around it (the tab strip's button) or
// one the hidden page left the keyboard to, whichever had it before.
void takeKeyboardWhenShown(QWidget* page);

}  // namespace ui
