// The hidden panels' key chord, Ctrl+Shift+Alt+J, read one way on every page that has one, and the
// program-wide flag that says whether a service panel is open.
#include "ui/PanelChord.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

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

// The service panels the program-wide flag reports, each from its creation to its destruction.
std::vector<QWidget*>& servicePanels() {
    static std::vector<QWidget*> panels;
    return panels;
}

void flagFromPanels() {
    const auto& panels = servicePanels();
    const bool open = std::any_of(panels.begin(), panels.end(), [](const QWidget* p) { return !p->isHidden(); });
    ModMain::PannelloServizioVisibile = open ? 1 : 0;
}

// Shown or hidden by its page's chord or otherwise, a panel says so to the flag.
class ServicePanelWatch : public QObject {
public:
    explicit ServicePanelWatch(QWidget* panel) : QObject(panel) { panel->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == parent() && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
            flagFromPanels();
        return false;
    }
};
}  // namespace

PanelKey panelKeyOf(int keyCode, int shift) {
    if ((shift & AllThree) != AllThree) return PanelKey::None;
    if (keyCode == ChordLetter) return PanelKey::Chord;
    // Letting go of one of the three is how every chord ends, whatever order the hand takes.
    if (keyCode == flexkey::Shift || keyCode == flexkey::Control || keyCode == flexkey::Menu) return PanelKey::None;
    return PanelKey::OtherKey;
}

bool isPanelKeyPress(const QKeyEvent& e) {
    return e.type() == QEvent::KeyPress &&
           panelKeyOf(FlexGrid::keyCodeOf(e), FlexGrid::shiftOf(e.modifiers())) != PanelKey::None;
}

void countAsServicePanel(QWidget* panel) {
    servicePanels().push_back(panel);
    QObject::connect(panel, &QObject::destroyed, [panel] {
        std::erase(servicePanels(), panel);
        flagFromPanels();
    });
    new ServicePanelWatch(panel);
    flagFromPanels();
}

void keyboardToPageBeforeHiding(QWidget* panel, QWidget* page) {
    if (panel->isAncestorOf(QApplication::focusWidget())) page->setFocus(Qt::OtherFocusReason);
}

void takeKeyboardWhenShown(QWidget* page) { new KeyboardWhenShown(page); }

std::optional<PageKeys::Release> PageKeys::released(const QKeyEvent& e) {
    Qt::KeyboardModifiers atPress;
    if (!gate_.realRelease(e, &atPress)) return std::nullopt;
    return Release{FlexGrid::keyCodeOf(e), FlexGrid::shiftOf(e.modifiers() | atPress)};
}

}  // namespace ui
