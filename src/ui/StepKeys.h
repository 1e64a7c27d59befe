// Keys as a person's hands meet them on the editing grids: which physical key a step key is whatever the
// keyboard layout and Shift, which key releases are real ones, and the held-key loop that steps a value
// once per period while the key stays down and hands back after the release.
#pragma once
#include <QtGlobal>
#include <qnamespace.h>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;

namespace ui {

// The model's key codes of the step keys.
namespace stepkey {
constexpr int KeypadPlus = 107, KeypadMinus = 109;   // plus and minus of the numeric keypad
constexpr int Plus = 187, Minus = 189;               // the main keyboard's plus key and minus key
}  // namespace stepkey

// How the window system numbers keys in a key event's native fields.
enum class NativeKeys {
    Windows,   // virtual-key codes: the system already names the key carrying "+" or "-" on every layout
    Xkb,       // X keycodes (evdev code + 8), as the X11 and Wayland platforms report them
};
NativeKeys platformNativeKeys();

// The step-key code of a key press or release: the keypad's plus and minus give 107 and 109; the main
// keyboard's key that carries "+" gives 187 and the one that carries "-" gives 189, with or without Shift
// (on a US keyboard the "=+" key, "-_"; on an Italian one "+*" and "-_"). 0 for every other key.
int stepKeyCode(const QKeyEvent& e, NativeKeys native = platformNativeKeys());

// Tells a key's real release from the window system's repeats: a release counts only when it is not an
// auto-repeat and the key's press was seen here since its last counted release. So a held key acts once,
// when it is let go, and a key held down before a window opened cannot act in it.
//
// The toolkit's repeat flag alone cannot be trusted under X11: a held key arrives there as release/press
// pairs, and the toolkit calls such a release real whenever the press behind it has not been read yet
// (often on a busy or single-core machine). So the first gate made asks the X server for detectable
// auto-repeat, after which a held key sends presses only and its one release is the real one; and a
// press of a key already down counts as a repeat whatever its flag says.
class KeyReleaseGate {
public:
    KeyReleaseGate();
    // Notes a press; false when it is a repeat of a key already down.
    bool pressed(const QKeyEvent& e);
    // True once for each real release of a key whose press was seen; `heldAtPress`, when given, gets the
    // modifiers that were held when the key went down.
    bool realRelease(const QKeyEvent& e, Qt::KeyboardModifiers* heldAtPress = nullptr);
    void forget() { down_.clear(); }

private:
    struct Down {
        quint32 id;
        Qt::KeyboardModifiers modifiers;
    };
    static quint32 identity(const QKeyEvent& e);
    std::vector<Down> down_;
};

// Asks the X server to report a held key as presses only, without the release of each repeat, on the
// program's own connection. True when it is on; false on every other window system (whose repeats the
// toolkit flags reliably) or when the server refuses. Done once; later calls give the first answer.
bool useDetectableAutoRepeat();

// The held-step-key loop of an editing page (one per page: one key is held at a time). A step key going
// down calls hold(): one step at once, one more after every wait of the period while the key stays down,
// and the call returns after the first wait that passed with the key up and no new press, so the page
// writes once. The waits run the message loop; the held key's own repeats that arrive meanwhile start
// nothing. Taps can come faster than the period: a press of a step key after the release, while the
// loop still waits, is counted in that loop, which steps for it at once (in that key's direction) and
// holds on while it is down; so a quick series of taps, of one key or of both in turn, is one loop
// however long it is, every tap steps, and the page writes once after the last. A press after anything
// else reached the program (another key, its release, a click, which may have moved the cell or changed
// the step) is a press of its own: it steps at once in a loop of its own inside that wait, and the loop
// it came into steps no more and does not write: the newer loop's write carries every step the page shows,
// so a page must gather what its steps touched as it steps, not when its own loop ends.
class HeldStepKey {
public:
    using Wait = std::function<void(double usec)>;
    // One step in the direction of the step key `keyCode`.
    using Step = std::function<void(int keyCode)>;
    // The wait between two steps; the program's message-serving wait unless given.
    explicit HeldStepKey(Wait wait = {});
    ~HeldStepKey();
    HeldStepKey(const HeldStepKey&) = delete;
    HeldStepKey& operator=(const HeldStepKey&) = delete;

    // Runs the loop for the step key `keyCode` and returns true once it is over: the page writes then.
    // Returns false at once, the running loop going on, for a press while a key is held (a repeat of the
    // held key, or another key) and for a press counted in the running loop, which steps it with that
    // loop's `step`; and false once it is over when a newer loop overtook it (that one writes).
    bool hold(int keyCode, double periodUsec, const Step& step);
    // A real key release on the page's grids, or the grid losing the keyboard (the release will not
    // reach it): the loop ends after the first wait that brings no new press.
    void release() { held_ = false; }
    bool held() const { return held_; }
    // A loop steps on: its page must not be redrawn under it (a loop dropped below steps no more).
    bool running() const;

    // The link to the unit is being made again (lost, or another unit on the cable): every loop of every
    // page stops where it is, steps no more and writes nothing, since its steps were made on what the last
    // unit held; a key still down steps nothing more until it is let go and pressed again. True when a loop
    // was running.
    static bool DropAll();
    // The program is closing: every loop ends as after a release, at its next wait, and writes its steps;
    // keys pressed from now on start nothing. True when a loop was running.
    static bool FinishAll();
    // Whether a loop runs on any page.
    static bool AnyRunning();

private:
    struct Loop;
    class OtherInput;
    // Whatever else reaches the program while a loop runs ends its counting of presses.
    void otherInput() { counting_ = nullptr; }

    static std::vector<HeldStepKey*>& All();

    Wait wait_;
    bool held_ = false;
    bool closing_ = false;   // the program is closing: presses start nothing
    Loop* innermost_ = nullptr;   // the loop running last started, each inside a wait of the one before
    Loop* counting_ = nullptr;    // the loop a new press of a step key is counted in, if any
    std::unique_ptr<OtherInput> watch_;
};

}  // namespace ui
