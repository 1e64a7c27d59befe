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
    if (std::find(down_.begin(), down_.end(), id) != down_.end()) return false;
    down_.push_back(id);
    return true;
}

bool KeyReleaseGate::realRelease(const QKeyEvent& e) {
    if (e.isAutoRepeat()) return false;
    const auto it = std::find(down_.begin(), down_.end(), identity(e));
    if (it == down_.end()) return false;
    down_.erase(it);
    return true;
}

// ---------------------------------------------------------------- held step key

HeldStepKey::HeldStepKey(Wait wait) : wait_(std::move(wait)) {
    if (!wait_) wait_ = [](double usec) { ModLingue::Attesa_usec(usec); };
}

bool HeldStepKey::hold(int keyCode, double periodUsec, const std::function<void()>& step) {
    if (held_ || loops_ >= DeepestNesting) {
        if (!held_ && keyCode == key_) held_ = true;
        return false;
    }
    struct Running {
        int& loops;
        ~Running() { --loops; }
    } running{loops_};
    ++loops_;
    held_ = true;
    key_ = keyCode;
    do {
        step();
        // Events posted before this loop began (a release that came in one batch with its press) are
        // delivered now: an event loop nested in the press's own delivery need not pick them up by itself.
        QCoreApplication::sendPostedEvents();
        wait_(periodUsec);
    } while (held_);
    return true;
}

}  // namespace ui
