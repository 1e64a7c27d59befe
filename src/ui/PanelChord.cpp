// The hidden panels' key chord, Ctrl+Shift+Alt+J, read one way on every page that has one.
#include "ui/PanelChord.h"
#include "ui/FlexGrid.h"
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {
constexpr int ChordLetter = 'J';
constexpr int AllThree = 1 | 2 | 4;

class KeyboardWhenShown : public QObject {
public:
    explicit KeyboardWhenShown(QWidget* page) : QObject(page), page_(page) { page->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == page_ && e->type() == QEvent::Show) {
            QWidget* focus = QApplication::focusWidget();
            if (focus != page_ && !page_->isAncestorOf(focus)) page_->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    QWidget* page_;
};
}  // namespace

PanelKey panelKeyOf(int keyCode, int shift) {
    if ((shift & AllThree) != AllThree) return PanelKey::None;
    if (keyCode == ChordLetter) return PanelKey::Chord;
    // Letting go of one of the three is how every chord ends, whatever order the hand takes.
    if (keyCode == flexkey::Shift || keyCode == flexkey::Control || keyCode == flexkey::Menu) return PanelKey::None;
    return PanelKey::OtherKey;
}

void takeKeyboardWhenShown(QWidget* page) { new KeyboardWhenShown(page); }

std::optional<PageKeys::Release> PageKeys::released(const QKeyEvent& e) {
    Qt::KeyboardModifiers atPress;
    if (!gate_.realRelease(e, &atPress)) return std::nullopt;
    return Release{FlexGrid::keyCodeOf(e), FlexGrid::shiftOf(e.modifiers() | atPress)};
}

}  // namespace ui
