// A tab strip whose tabs wrap into rows of a fixed count (see TwoRowTabStrip.h).
#include "ui/TwoRowTabStrip.h"
#include "ui/Geometry.h"
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

// Lays tabs out in rows and turns a mouse press into a change of the current tab. Painting and hit
// testing both take their geometry from tabRect, so what is drawn and what answers a press agree.
// Places in the rows count visible tabs only, while captions, visibility and the current tab go by
// index in the full list. The layout is worked out afresh at each call, so no stored rectangles
// have to be kept in step.
TwoRowTabStrip::TwoRowTabStrip(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TwoRowTabStrip::setTabs(int n) {
    tabs_.resize(static_cast<size_t>(std::max(0, n)));
    // Shrinking past the current tab moves it to the last one left without emitting
    // currentChanged: with tab 4 current, setTabs(3) makes it 2. An empty strip keeps 0, which
    // then names no tab.
    if (current_ >= Tabs()) current_ = std::max(0, Tabs() - 1);
    updateGeometry();
    update();
}

void TwoRowTabStrip::setTabsPerRow(int n) {
    tabsPerRow_ = std::max(1, n);
    updateGeometry();
    update();
}

void TwoRowTabStrip::setTab(int t) {
    if (t < 0 || t >= Tabs() || t == current_) return;
    current_ = t;
    update();
    // Sent last, so a slot that reads Tab() already gets the new tab.
    emit currentChanged(t);
}

void TwoRowTabStrip::showTab(int t) {
    if (t < 0 || t >= Tabs() || t == current_) return;
    current_ = t;
    update();
}

QString TwoRowTabStrip::TabCaption(int i) const {
    return (i >= 0 && i < Tabs()) ? tabs_[static_cast<size_t>(i)].caption : QString();
}

void TwoRowTabStrip::setTabCaption(int i, const QString& text) {
    if (i < 0 || i >= Tabs()) return;
    tabs_[static_cast<size_t>(i)].caption = text;
    update();
}

bool TwoRowTabStrip::TabVisible(int i) const {
    return i >= 0 && i < Tabs() && tabs_[static_cast<size_t>(i)].visible;
}

void TwoRowTabStrip::setTabVisible(int i, bool visible) {
    if (i < 0 || i >= Tabs()) return;
    tabs_[static_cast<size_t>(i)].visible = visible;
    update();
}

void TwoRowTabStrip::setTabMaxWidth(int twips) {
    tabMaxWidthTw_ = std::max(0, twips);
    update();
}

void TwoRowTabStrip::setUpperRowIndent(int pixels) {
    upperRowIndent_ = std::max(0, pixels);
    update();
}

std::vector<int> TwoRowTabStrip::visibleTabs() const {
    std::vector<int> v;
    for (int i = 0; i < Tabs(); ++i)
        if (tabs_[static_cast<size_t>(i)].visible) v.push_back(i);
    return v;
}

int TwoRowTabStrip::rowCount() const {
    const int n = static_cast<int>(visibleTabs().size());
    // Rounds up: 7 visible tabs at 6 per row give (7 + 5) / 6 = 2 rows. With none visible the
    // strip still keeps one row.
    return std::max(1, (n + tabsPerRow_ - 1) / tabsPerRow_);
}

int TwoRowTabStrip::rowHeight() const { return fontMetrics().height() + 10; }

QSize TwoRowTabStrip::sizeHint() const {
    return QSize(tabsPerRow_ * 100, rowCount() * rowHeight() + 2);
}

QRect TwoRowTabStrip::tabRect(int i) const {
    const std::vector<int> v = visibleTabs();
    const auto it = std::find(v.begin(), v.end(), i);
    if (it == v.end()) return QRect();
    const int pos = static_cast<int>(it - v.begin());
    const int rows = rowCount();
    const int row = pos / tabsPerRow_;
    const int col = pos % tabsPerRow_;
    // The current tab's row is rotated to the bottom, next to the pages; the others keep their order above.
    const auto cur = std::find(v.begin(), v.end(), current_);
    // When the current tab is hidden, the last row stands in for its row, and the formula below
    // then leaves each row in its place.
    const int currentRow = cur == v.end() ? rows - 1 : static_cast<int>(cur - v.begin()) / tabsPerRow_;
    // The order is cyclic: with 3 rows and the current tab in row 1, row 1 lands at 2, row 2 at 0
    // and row 0 at 1. Adding 2 * rows keeps the left side of % from going negative.
    const int drawnRow = (row - currentRow - 1 + 2 * rows) % rows;
    int w = width() / tabsPerRow_;
    if (tabMaxWidthTw_ > 0) w = std::min(w, geom::px(tabMaxWidthTw_));
    // Upper rows step in a little, as stacked index cards do.
    const int indent = (rows - 1 - drawnRow) * upperRowIndent_;
    return QRect(indent + col * w, drawnRow * rowHeight(), w, rowHeight());
}

int TwoRowTabStrip::tabAt(const QPoint& pos) const {
    for (int i = 0; i < Tabs(); ++i)
        if (tabRect(i).contains(pos)) return i;
    return -1;
}

void TwoRowTabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPalette& pal = palette();
    const int bottom = rowCount() * rowHeight();
    for (int i = 0; i < Tabs(); ++i) {
        const QRect r = tabRect(i).adjusted(1, 2, -1, 0);
        // A hidden tab has an empty rectangle, which stays empty after the adjustment.
        if (r.isEmpty()) continue;
        const bool selected = i == current_;
        QPainterPath path;
        const QRectF rf = selected ? QRectF(r).adjusted(-1, -2, 1, 1) : QRectF(r);
        // The outline is left open at the bottom: fillPath closes it for the fill, but drawPath
        // strokes no line there.
        path.moveTo(rf.bottomLeft());
        path.lineTo(rf.left(), rf.top() + 4);
        path.quadTo(rf.topLeft(), QPointF(rf.left() + 4, rf.top()));
        path.lineTo(rf.right() - 4, rf.top());
        path.quadTo(rf.topRight(), QPointF(rf.right(), rf.top() + 4));
        path.lineTo(rf.bottomRight());
        p.fillPath(path, selected ? pal.color(QPalette::Window).lighter(106) : pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawPath(path);
        QFont f = font();
        f.setBold(selected);
        p.setFont(f);
        p.setPen(isEnabled() ? pal.color(QPalette::WindowText) : pal.color(QPalette::Disabled, QPalette::WindowText));
        // Measured in the font it is drawn in, since the current tab's caption is bold.
        const QString text = QFontMetrics(f).elidedText(TabCaption(i), Qt::ElideRight, r.width() - 6);
        p.drawText(r, Qt::AlignCenter, text);
    }
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(0, bottom, width(), bottom);
}

void TwoRowTabStrip::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    const int t = tabAt(e->position().toPoint());
    if (t >= 0) setTab(t);
}
