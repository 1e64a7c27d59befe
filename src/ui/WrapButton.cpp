// A push button with a word-wrapped caption.
#include "ui/WrapButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

// Lets the style draw the button without its text, then draws the caption itself, centred and
// word-wrapped, in the contents rectangle the same style reports.
WrapButton::WrapButton(QWidget* parent) : QPushButton(parent) {}

QRect WrapButton::captionRect() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
}

void WrapButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString testo = opt.text;
    // Left in, the caption would also be drawn by the style, under the wrapped one.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    p.setFont(font());
    const QPalette::ColorGroup gruppo = isEnabled() ? QPalette::Active : QPalette::Disabled;
    p.setPen(palette().color(gruppo, QPalette::ButtonText));
    p.drawText(captionRect(), Qt::AlignCenter | Qt::TextWordWrap, testo);
}
