// QMessageBox presenter for the core's boxes.
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <map>
#include <utility>
#include <vector>

namespace ui {

namespace {

struct ButtonMap {
    QMessageBox::StandardButton button;
    prompt::Answer answer;
};

std::vector<ButtonMap> buttonsOf(prompt::Buttons b) {
    using SB = QMessageBox::StandardButton;
    using A = prompt::Answer;
    switch (b) {
    case prompt::Buttons::OkCancel: return {{SB::Ok, A::Ok}, {SB::Cancel, A::Cancel}};
    case prompt::Buttons::RetryCancel: return {{SB::Retry, A::Retry}, {SB::Cancel, A::Cancel}};
    case prompt::Buttons::YesNo: return {{SB::Yes, A::Yes}, {SB::No, A::No}};
    case prompt::Buttons::YesNoCancel: return {{SB::Yes, A::Yes}, {SB::No, A::No}, {SB::Cancel, A::Cancel}};
    case prompt::Buttons::AbortRetryIgnore: return {{SB::Abort, A::Abort}, {SB::Retry, A::Retry}, {SB::Ignore, A::Ignore}};
    case prompt::Buttons::YesNoForget: return {{SB::Yes, A::Yes}, {SB::No, A::No}};   // and the box's own third
    case prompt::Buttons::Ok:
    case prompt::Buttons::OkForget: break;   // and the box's own forget button
    }
    return {{SB::Ok, A::Ok}};
}

QMessageBox::Icon iconOf(prompt::Icon i) {
    switch (i) {
    case prompt::Icon::Critical: return QMessageBox::Critical;
    case prompt::Icon::Warning: return QMessageBox::Warning;
    case prompt::Icon::Information: return QMessageBox::Information;
    case prompt::Icon::Question: return QMessageBox::Question;
    case prompt::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// While a box is up the normal pointer shows, whatever pointer the caller had set.
class NormalPointer {
public:
    NormalPointer() : active_(QApplication::overrideCursor() != nullptr) {
        if (active_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalPointer() {
        if (active_) QApplication::restoreOverrideCursor();
    }
    NormalPointer(const NormalPointer&) = delete;
    NormalPointer& operator=(const NormalPointer&) = delete;

private:
    bool active_;
};

}  // namespace

prompt::Answer showMessageBox(const prompt::Box& box) {
    const std::vector<ButtonMap> map = buttonsOf(box.buttons);
    QMessageBox mb(iconOf(box.icon), box.title, box.text, QMessageBox::NoButton, QApplication::activeWindow());
    QMessageBox::StandardButtons all;
    for (const ButtonMap& m : map) all |= m.button;
    mb.setStandardButtons(all);
    QMessageBox::StandardButton predefinito = map.front().button;
    for (const ButtonMap& m : map)
        if (m.answer == box.predefinita) predefinito = m.button;
    mb.setDefaultButton(predefinito);
    if (map.size() > 1) mb.setEscapeButton(map.back().button == QMessageBox::Ignore ? QMessageBox::Abort : map.back().button);
    // The way to forgetting: a button of its own, after No (or Ok), that Escape never presses.
    QPushButton* forget = nullptr;
    if (box.buttons == prompt::Buttons::YesNoForget || box.buttons == prompt::Buttons::OkForget) {
        // An action of its own: laid out after Yes and No rather than between them.
        forget = mb.addButton(box.forgetCaption, QMessageBox::ActionRole);
        mb.setEscapeButton(map.back().button);
        if (box.predefinita == prompt::Answer::Forget) mb.setDefaultButton(forget);
    }
    NormalPointer pointer;
    mb.exec();
    if (forget && mb.clickedButton() == forget) return prompt::Answer::Forget;
    const auto chosen = mb.standardButton(mb.clickedButton());
    for (const ButtonMap& m : map)
        if (chosen == m.button) return m.answer;
    // Closed without a button (only possible where no escape button exists): the first button.
    return map.front().answer;
}

void installMessageBoxPresenter() { prompt::setPresenter(&showMessageBox); }

namespace {

// The window a notice belongs to: the active one, else the first window shown that is not itself a
// box (a notice closed by its user must not take another notice with it).
QWidget* noticeParent() {
    if (QWidget* w = QApplication::activeWindow(); w && !qobject_cast<QDialog*>(w)) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QDialog*>(w)) return w;
    return nullptr;
}

// The keyed notices open now; an entry goes null when its box is deleted after its OK.
std::map<QString, QPointer<QMessageBox>>& openNotices() {
    static std::map<QString, QPointer<QMessageBox>> notices;
    return notices;
}

// The notice still open under `key`, or null (a box closed but not yet deleted is no longer open).
QMessageBox* openNotice(const QString& key) {
    if (key.isEmpty()) return nullptr;
    const auto found = openNotices().find(key);
    if (found == openNotices().end()) return nullptr;
    QMessageBox* mb = found->second;
    return mb && mb->isVisible() ? mb : nullptr;
}

}  // namespace

// A notice holds nothing up, the keyboard included: it shows over the windows and leaves the keys where
// they were (a grid being stepped, a box being typed into), so that a notice said again at the next key
// neither takes that key nor piles up.
void showNotice(const prompt::Box& box) {
    if (QMessageBox* open = openNotice(box.key)) {
        open->setIcon(iconOf(box.icon));
        open->setWindowTitle(box.title);
        open->setText(box.text);
        open->adjustSize();
        open->raise();
        return;
    }
    auto* mb = new QMessageBox(iconOf(box.icon), box.title, box.text, QMessageBox::Ok, noticeParent());
    mb->setAttribute(Qt::WA_DeleteOnClose);
    mb->setAttribute(Qt::WA_ShowWithoutActivating);
    mb->setWindowModality(Qt::NonModal);
    if (!box.key.isEmpty()) openNotices()[box.key] = mb;
    mb->show();
}

void installNoticePresenter() {
    prompt::setNotifier(&showNotice);
    prompt::setNoticeQuery(&noticeOpen);
}

bool noticeOpen(const QString& key) { return openNotice(key) != nullptr; }

void closeNotice(const QString& key) {
    if (QMessageBox* open = openNotice(key)) open->close();
}

}  // namespace ui
