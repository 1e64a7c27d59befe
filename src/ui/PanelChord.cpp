// The hidden panels' key chord, Ctrl+Shift+Alt+J, read one way on every page that has one.
#include "ui/PanelChord.h"
#include "ui/FlexGrid.h"
#include <QKeyEvent>

namespace ui {

namespace {
constexpr int ChordLetter = 'J';
constexpr int AllThree = 1 | 2 | 4;
}  // namespace

PanelKey panelKeyOf(int keyCode, int shift) {
    if ((shift & AllThree) != AllThree) return PanelKey::None;
    if (keyCode == ChordLetter) return PanelKey::Chord;
    // Letting go of one of the three is how every chord ends, whatever order the hand takes.
    if (keyCode == flexkey::Shift || keyCode == flexkey::Control || keyCode == flexkey::Menu) return PanelKey::None;
    return PanelKey::OtherKey;
}

std::optional<PageKeys::Release> PageKeys::released(const QKeyEvent& e) {
    Qt::KeyboardModifiers atPress;
    if (!gate_.realRelease(e, &atPress)) return std::nullopt;
    return Release{FlexGrid::keyCodeOf(e), FlexGrid::shiftOf(e.modifiers() | atPress)};
}

}  // namespace ui
