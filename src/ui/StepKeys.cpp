// Step keys by the physical key, real releases, and the held-step-key loop.
#include "ui/StepKeys.h"

#include "startup/ModLingue.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdlib>
#include <optional>

#if GASTOOL_XCB_XKB
#include <QtGui/qguiapplication_platform.h>
// The keyboard extension's C header names a field "explicit", a word C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

namespace ui {

namespace {

// Windows virtual-key codes of the four step keys.
constexpr quint32 VkAdd = 0x6B, VkSubtract = 0x6D, VkOemPlus = 0xBB, VkOemMinus = 0xBD;

// X keycodes (evdev + 8) of the keys that carry "+" or "-" on the common layouts.
constexpr quint32 XkKeypadPlus = 86, XkKeypadMinus = 82;
constexpr quint32 XkEqual = 21;        // US/UK "=+"
constexpr quint32 XkMinus = 20;        // US/UK "-_"
constexpr quint32 XkRightBrace = 35;   // Italian, German, Spanish... "+*"
constexpr quint32 XkSlash = 61;        // Italian, German, Spanish... "-_"

int stepKeyWindows(const QKeyEvent& e) {
    switch (e.nativeVirtualKey()) {
    case VkAdd: return stepkey::KeypadPlus;
    case VkSubtract: return stepkey::KeypadMinus;
    case VkOemPlus: return stepkey::Plus;
    case VkOemMinus: return stepkey::Minus;
    default: return 0;
    }
}

int stepKeyXkb(const QKeyEvent& e) {
    const quint32 scan = e.nativeScanCode();
    const int key = e.key();
    const bool keypad = (e.modifiers() & Qt::KeypadModifier) || scan == XkKeypadPlus || scan == XkKeypadMinus;
    if (keypad) {
        if (key == Qt::Key_Plus || scan == XkKeypadPlus) return stepkey::KeypadPlus;
        if (key == Qt::Key_Minus || scan == XkKeypadMinus) return stepkey::KeypadMinus;
        return 0;
    }
    // The character typed names the key when it is "+" or "-"; with the other Shift state the same key
    // types its partner, which only its position tells apart from the same character on another key.
    if (key == Qt::Key_Plus) return stepkey::Plus;
    if (key == Qt::Key_Minus) return stepkey::Minus;
    if ((key == Qt::Key_Equal && scan == XkEqual) || (key == Qt::Key_Asterisk && scan == XkRightBrace))
        return stepkey::Plus;
    if (key == Qt::Key_Underscore && (scan == XkMinus || scan == XkSlash)) return stepkey::Minus;
    return 0;
}

}  // namespace

NativeKeys platformNativeKeys() {
    return QGuiApplication::platformName() == QLatin1String("windows") ? NativeKeys::Windows : NativeKeys::Xkb;
}

int stepKeyCode(const QKeyEvent& e, NativeKeys native) {
    if (native == NativeKeys::Windows) {
        if (const int code = stepKeyWindows(e)) return code;
        // Events made by the program itself carry no virtual key: the character decides.
        if (e.nativeVirtualKey() != 0) return 0;
    }
    return stepKeyXkb(e);
}

// ---------------------------------------------------------------- real releases

namespace {

bool askDetectableAutoRepeat() {
#if GASTOOL_XCB_XKB
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // The toolkit has already opened the keyboard extension on this connection; the flag is the
    // connection's own, so it changes nothing for any other program.
    constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_generic_error_t* error = nullptr;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), &error);
    const bool granted = reply && (reply->value & flag);
    std::free(reply);
    std::free(error);
    if (!granted) qWarning("The X server does not report held keys without their repeated releases.");
    return granted;
#else
    return false;
#endif
}

}  // namespace

bool useDetectableAutoRepeat() {
    static std::optional<bool> on;
    if (!on && qGuiApp) on = askDetectableAutoRepeat();
    return on.value_or(false);
}

quint32 KeyReleaseGate::identity(const QKeyEvent& e) {
    // The physical key when the system names it (Shift pressed or let go meanwhile changes the
    // character, not the key); otherwise the key code.
    return e.nativeScanCode() != 0 ? e.nativeScanCode() | 0x80000000u : static_cast<quint32>(e.key());
}

KeyReleaseGate::KeyReleaseGate() { useDetectableAutoRepeat(); }

bool KeyReleaseGate::pressed(const QKeyEvent& e) {
    if (e.isAutoRepeat()) return false;
    const quint32 id = identity(e);
    if (std::any_of(down_.begin(), down_.end(), [id](const Down& d) { return d.id == id; })) return false;
    down_.push_back({id, e.modifiers()});
    return true;
}

bool KeyReleaseGate::realRelease(const QKeyEvent& e, Qt::KeyboardModifiers* heldAtPress) {
    if (e.isAutoRepeat()) return false;
    const quint32 id = identity(e);
    const auto it = std::find_if(down_.begin(), down_.end(), [id](const Down& d) { return d.id == id; });
    if (it == down_.end()) return false;
    if (heldAtPress) *heldAtPress = it->modifiers;
    down_.erase(it);
    return true;
}

// ---------------------------------------------------------------- held step key

struct HeldStepKey::Loop {
    int key;                         // the step key pressed last: a held step goes its way
    const Step& step;
    Loop* outer;                     // the loop this one runs inside a wait of, if any
    bool pressed = false;            // a press was counted in it during the last wait
    bool overtaken = false;          // a loop of its own ran inside its wait: its reading of the cell is old
    bool dropped = false;            // the link was made again: it steps no more and writes nothing
    bool finishing = false;          // the program closes: it ends at its next wait and writes
};


// Watches the program's input while a loop runs: a key that is not a step key going down or up (Shift,
// Ctrl), or a click, may move the cell or change the step, so a later press must read them afresh in a
// loop of its own.
class HeldStepKey::OtherInput : public QObject {
public:
    explicit OtherInput(HeldStepKey& owner) : owner_(owner) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) owner_.otherInput();
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (!k->isAutoRepeat() && stepKeyCode(*k) == 0) owner_.otherInput();
        }
        return false;
    }

private:
    HeldStepKey& owner_;
};

HeldStepKey::HeldStepKey(Wait wait) : wait_(std::move(wait)) {
    if (!wait_) wait_ = [](double usec) { ModLingue::Attesa_usec(usec); };
    All().push_back(this);
}

HeldStepKey::~HeldStepKey() { std::erase(All(), this); }

std::vector<HeldStepKey*>& HeldStepKey::All() {
    static std::vector<HeldStepKey*> all;
    return all;
}

bool HeldStepKey::running() const { return innermost_ != nullptr && !innermost_->dropped; }

bool HeldStepKey::AnyRunning() {
    return std::any_of(All().begin(), All().end(), [](const HeldStepKey* h) { return h->running(); });
}

bool HeldStepKey::DropAll() {
    bool any = false;
    for (HeldStepKey* h : All()) {
        for (Loop* l = h->innermost_; l; l = l->outer) {
            any = any || !l->dropped;
            l->dropped = true;
        }
        // A key still down stays its dropped loop's until it is let go: its repeats step nothing on the unit
        // found now. The next press starts afresh.
        h->counting_ = nullptr;
    }
    return any;
}

bool HeldStepKey::FinishAll() {
    const bool any = AnyRunning();
    for (HeldStepKey* h : All()) {
        h->closing_ = true;
        for (Loop* l = h->innermost_; l; l = l->outer) l->finishing = true;
        h->held_ = false;
        h->counting_ = nullptr;
    }
    return any;
}

bool HeldStepKey::hold(int keyCode, double periodUsec, const Step& step) {
    if (held_ || closing_) return false;
    if (counting_) {
        // A tap of either step key within the series: a step of the running loop, in its own direction.
        held_ = true;
        counting_->key = keyCode;
        counting_->pressed = true;
        counting_->step(keyCode);
        return false;
    }
    Loop loop{keyCode, step, innermost_};
    if (innermost_) innermost_->overtaken = true;
    struct Running {
        HeldStepKey& h;
        Loop& loop;
        ~Running() {
            h.innermost_ = loop.outer;
            h.counting_ = nullptr;
            if (!h.innermost_) h.watch_.reset();
        }
    } running{*this, loop};
    innermost_ = counting_ = &loop;
    if (!watch_ && QCoreApplication::instance()) {
        watch_ = std::make_unique<OtherInput>(*this);
        QCoreApplication::instance()->installEventFilter(watch_.get());
    }
    held_ = true;
    step(keyCode);
    for (;;) {
        loop.pressed = false;
        // Events posted before this loop began (a release that came in one batch with its press) are
        // delivered now: an event loop nested in the press's own delivery need not pick them up by itself.
        QCoreApplication::sendPostedEvents();
        wait_(periodUsec);
        // Its steps were made on what the last unit held: nothing of them is written to the unit found now.
        if (loop.dropped) return false;
        // A loop of its own started inside this wait and has written, or will write, what the page shows,
        // these steps included: a second write behind it would only be refused.
        if (loop.overtaken) return false;
        if (loop.finishing) break;
        // Held: one step per wait, but a press counted during the wait stepped when it came, and the
        // next step is a whole wait after it. Let go: the series of taps goes on while each wait brings
        // a new press; a whole wait without one ends it.
        if (held_) {
            if (!loop.pressed) step(loop.key);
        } else if (!loop.pressed) {
            break;
        }
    }
    return true;
}

}  // namespace ui
