// A spreadsheet-like grid with fixed headers, a current cell and a selection block, painted by itself.
#include "ui/FlexGrid.h"

#include "ui/Geometry.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int DefaultColWidthTwips = 960;
constexpr int MinRowHeightTwips = 240;
constexpr int CellPaddingPx = 2;

// Decides the side for general alignment. A comma counts as a decimal point, so "1,5" is a number,
// but "1.234,5" becomes "1.234.5" and is not. Empty text is not a number either.
bool looksNumeric(const QString& s) {
    bool ok = false;
    QString t = s.trimmed();
    t.replace(',', '.');
    t.toDouble(&ok);
    return ok;
}

// The values 0 to 8 count down the vertical positions within each horizontal one, so 7 gives 7 / 3
// = 2 (right) and 7 % 3 = 1 (centre). Anything else, including -1 for unset and AlignGeneral, lets
// the text decide.
Qt::Alignment qtAlignment(int a, const QString& text) {
    if (a < 0 || a > 8) {
        return Qt::AlignVCenter | (looksNumeric(text) ? Qt::AlignRight : Qt::AlignLeft);
    }
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return horizontal[a / 3] | vertical[a % 3];
}

}  // namespace

int FlexGrid::keyCodeOf(int qtKey) {
    // Qt's codes for these keys equal the upper-case character codes, so they pass through
    // unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    // Both ranges are consecutive, so F5 becomes 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return flexkey::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return flexkey::Back;
    case Qt::Key_Tab: return flexkey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return flexkey::Return;
    case Qt::Key_Shift: return flexkey::Shift;
    case Qt::Key_Control: return flexkey::Control;
    case Qt::Key_Alt:
    // The same key as X reports it with Shift held (Meta), and the right one on many layouts (AltGr).
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return flexkey::Menu;
    case Qt::Key_Escape: return flexkey::Escape;
    case Qt::Key_Space: return flexkey::Space;
    case Qt::Key_PageUp: return flexkey::PageUp;
    case Qt::Key_PageDown: return flexkey::PageDown;
    case Qt::Key_End: return flexkey::End;
    case Qt::Key_Home: return flexkey::Home;
    case Qt::Key_Left: return flexkey::Left;
    case Qt::Key_Up: return flexkey::Up;
    case Qt::Key_Right: return flexkey::Right;
    case Qt::Key_Down: return flexkey::Down;
    case Qt::Key_Insert: return flexkey::Insert;
    case Qt::Key_Delete: return flexkey::Delete;
    case Qt::Key_Plus: return flexkey::Add;
    case Qt::Key_Minus: return flexkey::Subtract;
    default: return 0;
    }
}

int FlexGrid::keyCodeOf(const QKeyEvent& e) {
    // The step keys are asked for first because e.key() alone does not tell the keypad's plus from
    // the main keyboard's; 0 means it is some other key.
    const int step = ui::stepKeyCode(e);
    return step != 0 ? step : keyCodeOf(e.key());
}

// The bits add up, so Shift with Ctrl gives 3.
int FlexGrid::shiftOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? ShiftMask : 0) | (m & Qt::ControlModifier ? CtrlMask : 0) |
           (m & Qt::AltModifier ? AltMask : 0);
}

FlexGrid::FlexGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt would deliver moves only while a button is held, and MouseMove and
    // MouseRow would miss plain hovering.
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    vBar_ = new QScrollBar(Qt::Vertical, this);
    // Hidden explicitly, because the visible-area calculations ask isHidden() to find out whether
    // a bar takes up room.
    hBar_->hide();
    vBar_->hide();
    // The bars count in rows and columns, so the value is the new top row itself. The flag ignores
    // changes that updateScrollBars makes while it copies the grid's position to the bars.
    connect(vBar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!inScrollUpdate_) setTopRow(v);
    });
    connect(hBar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!inScrollUpdate_) setLeftCol(v);
    });
    // The size members already hold their defaults but the storage is still empty; this call
    // allocates it to match.
    resizeCells(rows_, cols_);
}

FlexGrid::~FlexGrid() = default;

// ---- storage --------------------------------------------------------------------------------------------

FlexGrid::Cell& FlexGrid::cell(int r, int c) { return cells_[r * cols_ + c]; }
// Cells lie row after row: with 3 columns, cell (2, 1) is at index 7. There is no range check
// here, so callers must clip or test the position first.
const FlexGrid::Cell& FlexGrid::cell(int r, int c) const { return cells_[r * cols_ + c]; }

// The one place where the storage and its dimensions change. Cells in both the old and the new
// size keep their content, the rest start with defaults, and negative sizes count as 0.
void FlexGrid::resizeCells(int rows, int cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    // A new block is needed because the index of a cell depends on the column count: going from 2
    // to 3 columns moves cell (1, 0) from index 2 to index 3.
    QVector<Cell> next(rows * cols);
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c) next[r * cols + c] = cells_.value(r * cols_ + c);
    // Storage, dimensions and the per-row and per-column lists must all agree before
    // clampPosition, which can raise cell events whose handlers read and write the grid.
    cells_ = std::move(next);
    rows_ = rows;
    cols_ = cols;
    // New entries get -1, the mark for a default width; existing columns keep theirs.
    colWidths_.resize(cols, -1);
    colAlign_.resize(cols, -1);
    rowHeights_.resize(rows, -1);
    // The headers are cut to the new size first, since clampPosition takes its lower limits from
    // them.
    fixedRows_ = std::min(fixedRows_, rows_);
    fixedCols_ = std::min(fixedCols_, cols_);
    clampPosition();
    updateScrollBars();
    repaintIfAllowed();
}

// Keeps the current cell, the selection end and the scroll position inside the grid after a size change.
void FlexGrid::clampPosition() {
    // When nothing lies between the limits, std::clamp may not be called; the upper limit is used
    // instead, or 0 if that is negative. An empty grid thus has its current cell at (0, 0).
    auto inside = [](int v, int lo, int hi) { return hi < lo ? std::max(hi, 0) : std::clamp(v, lo, hi); };
    // The current cell leaves the headers when there is a non-fixed cell to go to.
    int firstRow = fixedRows_ < rows_ ? fixedRows_ : 0;
    int firstCol = fixedCols_ < cols_ ? fixedCols_ : 0;
    // A position that falls in the headers moves to the first non-fixed cell, others to the
    // nearest row or column still there. With 1 header row and 5 rows, row 0 becomes 1 and row 9
    // becomes 4.
    int r = row_ < fixedRows_ ? firstRow : inside(row_, 0, rows_ - 1);
    int c = col_ < fixedCols_ ? firstCol : inside(col_, 0, cols_ - 1);
    int rs = rowSel_ < fixedRows_ ? firstRow : inside(rowSel_, 0, rows_ - 1);
    int cs = colSel_ < fixedCols_ ? firstCol : inside(colSel_, 0, cols_ - 1);
    // Set directly rather than through setTopRow, so a change of size raises no Scroll; the
    // callers update the scroll bars afterwards.
    topRow_ = inside(topRow_, fixedRows_, rows_ - 1);
    leftCol_ = inside(leftCol_, fixedCols_, cols_ - 1);
    // All four values are worked out before this call, because the handlers it runs may change the
    // members. Nothing is raised when the position was already valid.
    if (r != row_ || c != col_ || rs != rowSel_ || cs != colSel_) moveCurrent(r, c, rs, cs);
}

bool FlexGrid::inGrid(int r, int c) const { return r >= 0 && r < rows_ && c >= 0 && c < cols_; }

// Formatting acts on the current cell or the selection, clipped to the grid: a handler of the cell
// events may run while a size change has left the current cell outside the new size.
template <typename F>
void FlexGrid::forTargetCells(F f) {
    // Without cells there is nothing to format, and the clipping below would have no valid range.
    if (rows_ == 0 || cols_ == 0) return;
    if (fillStyle_ == FillRepeat) {
        // The selection end may lie on either side of the current cell, so the corners are sorted
        // before clipping. Row 6 with selection end 2 in a grid of 5 rows gives rows 2 to 4.
        const int r0 = std::max(std::min(row_, rowSel_), 0), r1 = std::min(std::max(row_, rowSel_), rows_ - 1);
        const int c0 = std::max(std::min(col_, colSel_), 0), c1 = std::min(std::max(col_, colSel_), cols_ - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) f(cell(r, c));
    } else if (inGrid(row_, col_)) {
        f(cell(row_, col_));
    }
    repaintIfAllowed();
}

void FlexGrid::repaintIfAllowed() {
    // While Redraw is off the change is only stored; setRedraw(true) paints the accumulated result
    // once.
    if (redraw_) update();
}

// ---- size -----------------------------------------------------------------------------------------------

int FlexGrid::Rows() const { return rows_; }
void FlexGrid::setRows(int n) { resizeCells(n, cols_); }
int FlexGrid::Cols() const { return cols_; }
void FlexGrid::setCols(int n) { resizeCells(rows_, n); }
int FlexGrid::FixedRows() const { return fixedRows_; }
void FlexGrid::setFixedRows(int n) {
    // A grid scrolled to its top stays at its top when the headers change.
    const bool atTop = topRow_ <= fixedRows_;
    fixedRows_ = std::clamp(n, 0, rows_);
    if (atTop) topRow_ = fixedRows_;
    clampPosition();
    updateScrollBars();
    repaintIfAllowed();
}
int FlexGrid::FixedCols() const { return fixedCols_; }
void FlexGrid::setFixedCols(int n) {
    // The same rule as for rows: a grid scrolled fully left stays so, whether header columns are
    // added or removed.
    const bool atLeft = leftCol_ <= fixedCols_;
    fixedCols_ = std::clamp(n, 0, cols_);
    if (atLeft) leftCol_ = fixedCols_;
    clampPosition();
    updateScrollBars();
    repaintIfAllowed();
}

// ---- current cell and selection -------------------------------------------------------------------------

int FlexGrid::Row() const { return row_; }
int FlexGrid::Col() const { return col_; }
int FlexGrid::RowSel() const { return rowSel_; }
int FlexGrid::ColSel() const { return colSel_; }

void FlexGrid::setRow(int r) {
    // The upper limit is at least 0, so an empty grid accepts the call and stays at row 0.
    r = std::clamp(r, 0, std::max(rows_ - 1, 0));
    // The selection end is passed along with the cell, so a selected block collapses even when the
    // row itself does not change.
    moveCurrent(r, col_, r, col_);
}
void FlexGrid::setCol(int c) {
    c = std::clamp(c, 0, std::max(cols_ - 1, 0));
    moveCurrent(row_, c, row_, c);
}
// Only the far corner moves; the current cell stays as the anchor and no cell event is raised.
void FlexGrid::setRowSel(int r) { setSelectionEnd(std::clamp(r, 0, std::max(rows_ - 1, 0)), colSel_); }
void FlexGrid::setColSel(int c) { setSelectionEnd(rowSel_, std::clamp(c, 0, std::max(cols_ - 1, 0))); }

void FlexGrid::moveCurrent(int r, int c, int rSel, int cSel) {
    if (r != row_ || c != col_) {
        // Raised while row_ and col_ still name the old cell, so a handler that reads Text or Row
        // gets the cell being left.
        emit LeaveCell();
        row_ = r;
        col_ = c;
        // The members are already changed here, but the selection end is still the old one until
        // setSelectionEnd runs below.
        emit EnterCell();
        emit RowColChange();
    }
    setSelectionEnd(rSel, cSel);
    // Needed in addition to the repaint in setSelectionEnd, which returns early when the end stays
    // put: moving from (1, 1) to a selection end already at (3, 3) changes the current cell only.
    repaintIfAllowed();
}

void FlexGrid::setSelectionEnd(int rSel, int cSel) {
    // Setting the same end again raises no SelChange, so dragging within one cell stays quiet.
    if (rSel == rowSel_ && cSel == colSel_) return;
    rowSel_ = rSel;
    colSel_ = cSel;
    emit SelChange();
    repaintIfAllowed();
}

// The corners can be in any order, and the current cell itself counts as selected. Header cells
// can fall in the rectangle too; paintEvent leaves them out when it highlights.
bool FlexGrid::isSelected(int r, int c) const {
    return r >= std::min(row_, rowSel_) && r <= std::max(row_, rowSel_) && c >= std::min(col_, colSel_) &&
           c <= std::max(col_, colSel_);
}

// ---- text and formatting --------------------------------------------------------------------------------

QString FlexGrid::TextMatrix(int r, int c) const {
    // An address outside the grid reads as empty text, and writing to one does nothing.
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return {};
    return cell(r, c).text;
}
void FlexGrid::setTextMatrix(int r, int c, const QString& text) {
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return;
    cell(r, c).text = text;
    repaintIfAllowed();
}
QString FlexGrid::Text() const { return TextMatrix(row_, col_); }
void FlexGrid::setText(const QString& text) {
    // With FillRepeat the same text goes into every selected cell, whereas Text reads the current
    // cell alone.
    forTargetCells([&](Cell& x) { x.text = text; });
}
void FlexGrid::Clear() {
    // Header cells are emptied as well. Column widths, row heights and column alignments live in
    // their own lists and stay.
    std::fill(cells_.begin(), cells_.end(), Cell{});
    repaintIfAllowed();
}

// Gives the cell's own colour, not the one it is painted in: 0 means the cell uses the grid's
// default, and is also the answer when the current cell lies outside the grid.
uint32_t FlexGrid::CellBackColor() const { return inGrid(row_, col_) ? cell(row_, col_).back : 0; }
void FlexGrid::setCellBackColor(uint32_t colour) {
    forTargetCells([&](Cell& x) { x.back = colour; });
}
uint32_t FlexGrid::CellForeColor() const { return inGrid(row_, col_) ? cell(row_, col_).fore : 0; }
void FlexGrid::setCellForeColor(uint32_t colour) {
    forTargetCells([&](Cell& x) { x.fore = colour; });
}
int FlexGrid::CellAlignment() const {
    if (!inGrid(row_, col_)) return AlignGeneral;
    // A cell without its own alignment answers with its column's, which in turn falls back to
    // AlignGeneral.
    int a = cell(row_, col_).alignment;
    return a >= 0 ? a : ColAlignment(col_);
}
void FlexGrid::setCellAlignment(int alignment) {
    forTargetCells([&](Cell& x) { x.alignment = alignment; });
}
bool FlexGrid::CellFontBold() const { return inGrid(row_, col_) && cell(row_, col_).bold; }
void FlexGrid::setCellFontBold(bool bold) {
    forTargetCells([&](Cell& x) { x.bold = bold; });
}
int FlexGrid::FillStyle() const { return fillStyle_; }
void FlexGrid::setFillStyle(int style) { fillStyle_ = style; }

void FlexGrid::setRangeColors(int r1, int c1, int r2, int c2, uint32_t back, uint32_t fore) {
    // Sorted and then clipped: rows 5 to 2 in a grid of 4 rows become 2 to 3. A range wholly
    // outside gives a low limit above the high one, and the loops do not run.
    const int rLo = std::max(std::min(r1, r2), 0), rHi = std::min(std::max(r1, r2), rows_ - 1);
    const int cLo = std::max(std::min(c1, c2), 0), cHi = std::min(std::max(c1, c2), cols_ - 1);
    for (int r = rLo; r <= rHi; ++r)
        for (int c = cLo; c <= cHi; ++c) {
            cell(r, c).back = back;
            cell(r, c).fore = fore;
        }
    repaintIfAllowed();
}

int FlexGrid::CellLeft() const {
    // The rectangle is empty when the cell is scrolled away, and also when its column or row has
    // no size.
    QRect r = cellRect(row_, col_);
    return r.isEmpty() ? 0 : geom::twips(r.left());
}
int FlexGrid::CellTop() const {
    QRect r = cellRect(row_, col_);
    return r.isEmpty() ? 0 : geom::twips(r.top());
}
// No test is needed here, since an empty rectangle from cellRect already has width 0.
int FlexGrid::CellWidth() const { return geom::twips(cellRect(row_, col_).width()); }
int FlexGrid::CellHeight() const { return geom::twips(cellRect(row_, col_).height()); }

// ---- grid colours ---------------------------------------------------------------------------------------

// A colour set to the one the grid has needs no repaint: pages set their grids' colours on every refresh.
#define FLEXGRID_COLOUR(Name, member)                                                                         \
    uint32_t FlexGrid::Name() const { return member; }                                                      \
    void FlexGrid::set##Name(uint32_t colour) {                                                             \
        if (colour == member) return;                                                                       \
        member = colour;                                                                                    \
        repaintIfAllowed();                                                                                 \
    }
// Each line defines a getter and a setter with a repaint only on a real change. The header
// declares these methods one by one, so a new colour needs its declarations and member there too.
FLEXGRID_COLOUR(BackColor, backColor_)
FLEXGRID_COLOUR(ForeColor, foreColor_)
FLEXGRID_COLOUR(BackColorFixed, backColorFixed_)
FLEXGRID_COLOUR(ForeColorFixed, foreColorFixed_)
FLEXGRID_COLOUR(BackColorSel, backColorSel_)
FLEXGRID_COLOUR(ForeColorSel, foreColorSel_)
FLEXGRID_COLOUR(BackColorBkg, backColorBkg_)
FLEXGRID_COLOUR(GridColor, gridColor_)
#undef FLEXGRID_COLOUR

// ---- widths, heights, alignment -------------------------------------------------------------------------

int FlexGrid::defaultColWidthPx() const { return geom::px(DefaultColWidthTwips); }
int FlexGrid::defaultRowHeightPx() const {
    // A large font makes default rows taller so that text fits with padding above and below; the
    // fixed minimum applies to small fonts. Rows with a height of their own do not follow the
    // font.
    return std::max(geom::px(MinRowHeightTwips), fontMetrics().height() + 2 * CellPaddingPx);
}
int FlexGrid::colWidthPx(int c) const {
    int w = colWidths_.value(c, -1);
    // Only a negative entry means default; 0 is a width in its own right and gives a column with
    // no room.
    return w < 0 ? defaultColWidthPx() : geom::px(w);
}
int FlexGrid::rowHeightPx(int r) const {
    int h = rowHeights_.value(r, -1);
    return h < 0 ? defaultRowHeightPx() : geom::px(h);
}
int FlexGrid::ColWidth(int c) const {
    if (c < 0 || c >= cols_) return 0;
    // Converted back from the pixel width in use, so a column with the default width reports that
    // width and not -1.
    return geom::twips(colWidthPx(c));
}
void FlexGrid::setColWidth(int c, int twips) {
    if (c < 0 || c >= cols_) return;
    // Any negative width is stored as -1, the single mark for default.
    colWidths_[c] = twips < 0 ? -1 : twips;
    updateScrollBars();
    repaintIfAllowed();
}
int FlexGrid::RowHeight(int r) const {
    if (r < 0 || r >= rows_) return 0;
    return geom::twips(rowHeightPx(r));
}
void FlexGrid::setRowHeight(int r, int twips) {
    if (r < 0 || r >= rows_) return;
    rowHeights_[r] = twips < 0 ? -1 : twips;
    updateScrollBars();
    repaintIfAllowed();
}
int FlexGrid::ColAlignment(int c) const {
    int a = colAlign_.value(c, -1);
    return a < 0 ? AlignGeneral : a;
}
void FlexGrid::setColAlignment(int c, int alignment) {
    if (c < 0 || c >= cols_) return;
    // Stored as given: a negative value means general alignment both here and in painting.
    colAlign_[c] = alignment;
    repaintIfAllowed();
}

// ---- appearance -----------------------------------------------------------------------------------------

int FlexGrid::FocusRect() const { return focusRect_; }
void FlexGrid::setFocusRect(int setting) {
    focusRect_ = setting;
    repaintIfAllowed();
}
int FlexGrid::HighLight() const { return highLight_; }
void FlexGrid::setHighLight(int setting) {
    highLight_ = setting;
    repaintIfAllowed();
}
int FlexGrid::SelectionMode() const { return selectionMode_; }
// Takes effect at the next mouse press or drag; the present selection is left as it is.
void FlexGrid::setSelectionMode(int mode) { selectionMode_ = mode; }
int FlexGrid::GridLines() const { return gridLines_; }
void FlexGrid::setGridLines(int setting) {
    gridLines_ = setting;
    repaintIfAllowed();
}
int FlexGrid::ScrollBars() const { return scrollBars_; }
void FlexGrid::setScrollBars(int setting) {
    scrollBars_ = setting;
    updateScrollBars();
}
bool FlexGrid::Redraw() const { return redraw_; }
void FlexGrid::setRedraw(bool on) {
    redraw_ = on;
    // Paints even if Redraw was already on. The calls are not counted, so one true ends any number
    // of earlier false calls.
    if (on) update();
}

// ---- scrolling ------------------------------------------------------------------------------------------

int FlexGrid::TopRow() const { return topRow_; }
void FlexGrid::setTopRow(int r) {
    // The upper limit is raised to the header count when there are no other rows, because
    // std::clamp needs its limits in order. The last row may be scrolled right up to the headers.
    r = std::clamp(r, fixedRows_, std::max(fixedRows_, rows_ - 1));
    // Stops repeated Scroll events when the position is already at a limit or a scroll bar reports
    // the value the grid has.
    if (r == topRow_) return;
    topRow_ = r;
    // The bars are brought into line before Scroll is raised, so a handler finds grid and bars
    // agreeing.
    updateScrollBars();
    emit Scroll();
    repaintIfAllowed();
}
int FlexGrid::LeftCol() const { return leftCol_; }
void FlexGrid::setLeftCol(int c) {
    c = std::clamp(c, fixedCols_, std::max(fixedCols_, cols_ - 1));
    if (c == leftCol_) return;
    leftCol_ = c;
    updateScrollBars();
    emit Scroll();
    repaintIfAllowed();
}

// Header columns are measured from the left edge; the others follow the headers, starting at
// leftCol_. With 1 header column and leftCol_ 4, column 5 starts at the widths of columns 0 and 4
// added together, and column 3 gives -1.
int FlexGrid::colX(int c) const {
    if (c < 0 || c >= cols_) return -1;
    int x = 0;
    if (c < fixedCols_) {
        for (int i = 0; i < c; ++i) x += colWidthPx(i);
        return x;
    }
    if (c < leftCol_) return -1;
    for (int i = 0; i < fixedCols_; ++i) x += colWidthPx(i);
    for (int i = leftCol_; i < c; ++i) x += colWidthPx(i);
    return x;
}

int FlexGrid::rowY(int r) const {
    // Rows follow the same scheme as columns, and -1 likewise covers both rows outside the grid
    // and rows scrolled away.
    if (r < 0 || r >= rows_) return -1;
    int y = 0;
    if (r < fixedRows_) {
        for (int i = 0; i < r; ++i) y += rowHeightPx(i);
        return y;
    }
    if (r < topRow_) return -1;
    for (int i = 0; i < fixedRows_; ++i) y += rowHeightPx(i);
    for (int i = topRow_; i < r; ++i) y += rowHeightPx(i);
    return y;
}

QRect FlexGrid::cellRect(int r, int c) const {
    int x = colX(c), y = rowY(r);
    // Only cells scrolled off at the top or left are ruled out; one beyond the right or bottom
    // edge still gets its rectangle there.
    if (x < 0 || y < 0) return {};
    return QRect(x, y, colWidthPx(c), rowHeightPx(r));
}

QPoint FlexGrid::cellAt(const QPoint& p) const {
    // Walks the far edges of the headers and then of the scrolled part, skipping what lies
    // between. With sizes 20 and 30, position 19 is in the first and 20 in the second. The strict
    // comparison passes over entries of size 0.
    auto find = [](int pos, int count, int fixed, int first, auto size) {
        int edge = 0;
        for (int i = 0; i < fixed; ++i) {
            edge += size(i);
            if (pos < edge) return i;
        }
        for (int i = first; i < count; ++i) {
            edge += size(i);
            if (pos < edge) return i;
        }
        return -1;
    };
    if (p.x() < 0 || p.y() < 0) return {-1, -1};
    int c = find(p.x(), cols_, fixedCols_, leftCol_, [this](int i) { return colWidthPx(i); });
    int r = find(p.y(), rows_, fixedRows_, topRow_, [this](int i) { return rowHeightPx(i); });
    if (r < 0 || c < 0) return {-1, -1};
    // A point carries x first, so the column comes before the row; callers read the row from y().
    return {c, r};
}

// Area left for cells once the scroll bars are placed.
int FlexGrid::lastVisibleRow() const {
    // isHidden() is used because it reflects whether the bar was switched off, even while the grid
    // itself is not yet on screen.
    int h = height() - (!hBar_->isHidden() ? hBar_->height() : 0);
    int y = 0;
    for (int i = 0; i < fixedRows_; ++i) y += rowHeightPx(i);
    // The top row is the answer even when it does not fit, so the result is not above it.
    int last = topRow_;
    for (int i = topRow_; i < rows_; ++i) {
        y += rowHeightPx(i);
        // A row that is cut off does not count. With 100 pixels, a 20-pixel header and rows of 30,
        // the edges are 50, 80 and 110, so the second scrolled row is the last.
        if (y > h) break;
        last = i;
    }
    return last;
}
int FlexGrid::lastVisibleCol() const {
    int w = width() - (!vBar_->isHidden() ? vBar_->width() : 0);
    int x = 0;
    for (int i = 0; i < fixedCols_; ++i) x += colWidthPx(i);
    int last = leftCol_;
    for (int i = leftCol_; i < cols_; ++i) {
        x += colWidthPx(i);
        if (x > w) break;
        last = i;
    }
    return last;
}

void FlexGrid::ensureVisible(int r, int c) {
    // Header rows are in view whatever the scroll position, so they need no scrolling. Otherwise
    // the grid scrolls as little as possible, one row at a time, and stops once the row is at the
    // top, which ends the loop for a row taller than the view.
    if (r >= fixedRows_) {
        if (r < topRow_) setTopRow(r);
        while (r > lastVisibleRow() && topRow_ < r) setTopRow(topRow_ + 1);
    }
    if (c >= fixedCols_) {
        if (c < leftCol_) setLeftCol(c);
        while (c > lastVisibleCol() && leftCol_ < c) setLeftCol(leftCol_ + 1);
    }
}

void FlexGrid::updateScrollBars() {
    if (!hBar_ || !vBar_) return;
    // Setting range and value makes the bars emit valueChanged; without this flag those signals
    // would scroll the grid in the middle of the update.
    inScrollUpdate_ = true;
    int totalH = 0, totalW = 0;
    for (int i = 0; i < rows_; ++i) totalH += rowHeightPx(i);
    for (int i = 0; i < cols_; ++i) totalW += colWidthPx(i);
    // Each bar takes room from the other. The vertical one is judged first on the full height,
    // then the horizontal one on the width that remains.
    bool needV = (scrollBars_ & ScrollBarVertical) && totalH > height();
    bool needH = (scrollBars_ & ScrollBarHorizontal) && totalW > width() - (needV ? vBar_->sizeHint().width() : 0);
    // A horizontal bar may take just the height the rows needed: with a height of 100, a bar of 15
    // and rows of 90 in all, the vertical bar becomes necessary because 90 exceeds 85.
    if (needH && !needV) needV = (scrollBars_ & ScrollBarVertical) && totalH > height() - hBar_->sizeHint().height();
    int bw = vBar_->sizeHint().width(), bh = hBar_->sizeHint().height();
    vBar_->setVisible(needV);
    hBar_->setVisible(needH);
    if (needV) {
        // When both bars show, each stops short of the other, leaving the bottom right corner
        // free.
        vBar_->setGeometry(width() - bw, 0, bw, height() - (needH ? bh : 0));
        // The range is in rows, with the same limits as setTopRow, so each position of the bar is
        // a valid top row.
        vBar_->setRange(fixedRows_, std::max(fixedRows_, rows_ - 1));
        vBar_->setValue(topRow_);
    }
    if (needH) {
        hBar_->setGeometry(0, height() - bh, width() - (needV ? bw : 0), bh);
        hBar_->setRange(fixedCols_, std::max(fixedCols_, cols_ - 1));
        hBar_->setValue(leftCol_);
    }
    inScrollUpdate_ = false;
}

int FlexGrid::MouseRow() const { return mouseRow_; }
int FlexGrid::MouseCol() const { return mouseCol_; }

QSize FlexGrid::sizeHint() const {
    int w = 0, h = 0;
    for (int i = 0; i < cols_; ++i) w += colWidthPx(i);
    for (int i = 0; i < rows_; ++i) h += rowHeightPx(i);
    // Room for all rows and columns with two spare pixels each way; scroll bars are not counted.
    return {w + 2, h + 2};
}

// ---- painting -------------------------------------------------------------------------------------------

void FlexGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Covers the area beyond the last row and column, which no cell paints.
    p.fillRect(rect(), geom::colour(backColorBkg_));
    const bool enabled = isEnabled();
    bool showSelection = enabled && (highLight_ == HighlightAlways || (highLight_ == HighlightWithFocus && hasFocus()));
    auto paintCell = [&](int r, int c) {
        QRect box = cellRect(r, c);
        if (box.isEmpty()) return;
        const Cell& x = cell(r, c);
        bool fixed = r < fixedRows_ || c < fixedCols_;
        bool current = r == row_ && c == col_;
        QColor back = geom::colour(x.back ? x.back : (fixed ? backColorFixed_ : backColor_));
        QColor fore = geom::colour(x.fore ? x.fore : (fixed ? foreColorFixed_ : foreColor_));
        // The current cell keeps its own colours when it carries the focus rectangle.
        if (!fixed && showSelection && isSelected(r, c) && !(current && focusRect_ != FocusNone)) {
            back = geom::colour(backColorSel_);
            fore = geom::colour(foreColorSel_);
        }
        if (!enabled) {
            // Only the default background gives way to the disabled colour; header backgrounds and
            // cells with their own colour keep theirs, while the text colour changes everywhere.
            if (!fixed && !x.back) back = palette().color(QPalette::Disabled, QPalette::Base);
            fore = palette().color(QPalette::Disabled, fixed ? QPalette::ButtonText : QPalette::Text);
        }
        p.fillRect(box, back);
        if (gridLines_ != GridNone) {
            p.setPen(geom::colour(fixed ? 0x808080 : gridColor_));
            // Each cell draws just its right and bottom edge, inside its own rectangle, so
            // neighbours share a single line.
            p.drawLine(box.topRight(), box.bottomRight());
            p.drawLine(box.bottomLeft(), box.bottomRight());
        }
        if (!x.text.isEmpty()) {
            QFont f = font();
            f.setBold(x.bold);
            p.setFont(f);
            p.setPen(fore);
            // The raw column value is enough here, since qtAlignment treats -1 as general
            // alignment.
            int a = x.alignment >= 0 ? x.alignment : colAlign_.value(c, -1);
            // The extra pixel at the right and bottom keeps text off the grid lines.
            p.drawText(box.adjusted(CellPaddingPx, 0, -CellPaddingPx - 1, -1), qtAlignment(a, x.text), x.text);
        }
        if (current && focusRect_ != FocusNone && !fixed && enabled) {
            QPen pen(Qt::black, focusRect_ == FocusHeavy ? 2 : 1, focusRect_ == FocusHeavy ? Qt::SolidLine : Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // drawRect with a thin pen covers one pixel more than the given width. In a 40-pixel
            // cell the outline runs from pixel 1 to 38 and leaves the grid line at 39 visible.
            p.drawRect(box.adjusted(1, 1, -2, -2));
        }
    };
    // One row and column beyond the last complete ones are included, so that cells cut off by the
    // edge are painted too.
    int lastR = std::min(rows_ - 1, lastVisibleRow() + 1), lastC = std::min(cols_ - 1, lastVisibleCol() + 1);
    for (int r = 0; r < rows_ && r <= lastR; ++r) {
        if (r >= fixedRows_ && r < topRow_) continue;
        for (int c = 0; c < cols_ && c <= lastC; ++c) {
            if (c >= fixedCols_ && c < leftCol_) continue;
            paintCell(r, c);
        }
    }
}

void FlexGrid::resizeEvent(QResizeEvent*) { updateScrollBars(); }

// ---- keyboard -------------------------------------------------------------------------------------------

void FlexGrid::keyPressEvent(QKeyEvent* e) {
    // Recorded before any event is raised, so that the matching release is recognised in
    // keyReleaseEvent.
    releases_.pressed(*e);
    int shift = shiftOf(e->modifiers());
    int code = keyCodeOf(*e);
    // The handler gets the code by reference and the movement below uses what it leaves there: 0
    // stops the move, and turning Return (13) into Right (39) moves one column to the right.
    if (code) emit KeyDown(code, shift);
    // Tested after KeyDown, since its handler may have resized the grid. Without a non-fixed cell
    // the limits used below would be out of order.
    if (code && rows_ > fixedRows_ && cols_ > fixedCols_) {
        // Navigation among the non-fixed cells; Shift moves the selection end instead of the current cell.
        bool extend = shift & ShiftMask;
        int r = extend ? rowSel_ : row_, c = extend ? colSel_ : col_;
        // One less than the number of complete rows, so the last row of a page is still in sight
        // on the next; with rows 1 to 10 showing, the step is 9. It is at least 1 so that the key
        // still moves in a very low grid.
        int page = std::max(1, lastVisibleRow() - topRow_);
        switch (code) {
        case flexkey::Left: --c; break;
        case flexkey::Right: ++c; break;
        case flexkey::Up: --r; break;
        case flexkey::Down: ++r; break;
        case flexkey::PageUp: r -= page; break;
        case flexkey::PageDown: r += page; break;
        case flexkey::Home:
            c = fixedCols_;
            if (shift & CtrlMask) r = fixedRows_;
            break;
        case flexkey::End:
            c = cols_ - 1;
            if (shift & CtrlMask) r = rows_ - 1;
            break;
        // Marks a key that is not for navigation, so ordinary typing neither collapses the
        // selection nor scrolls the grid.
        default: code = -1; break;
        }
        if (code != -1) {
            // Steps past an edge stop there; Left in the first non-fixed column does not wrap to
            // the previous row.
            r = std::clamp(r, fixedRows_, rows_ - 1);
            c = std::clamp(c, fixedCols_, cols_ - 1);
            if (extend)
                setSelectionEnd(r, c);
            else
                moveCurrent(r, c, r, c);
            ensureVisible(r, c);
        }
    }
    const QString text = e->text();
    // Delete carries the text 0x7F but is no character, and Alt combinations are left out as well.
    // Return, Backspace and Escape do have text and raise KeyPress.
    if (!text.isEmpty() && text.at(0).unicode() != 0x7F && !(e->modifiers() & Qt::AltModifier)) {
        int ascii = text.at(0).unicode();
        emit KeyPress(ascii);
    }
    e->accept();
}

void FlexGrid::keyReleaseEvent(QKeyEvent* e) {
    // A release that the gate turns down becomes code 0 and raises nothing.
    int code = releases_.realRelease(*e) ? keyCodeOf(*e) : 0;
    if (code) emit KeyUp(code, shiftOf(e->modifiers()));
    e->accept();
}

// ---- mouse ----------------------------------------------------------------------------------------------

namespace {
// Several buttons held during a move are added up: left and right together give 3.
int buttonsOf(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? FlexGrid::LeftButton : 0) | (b & Qt::RightButton ? FlexGrid::RightButton : 0) |
           (b & Qt::MiddleButton ? FlexGrid::MiddleButton : 0);
}
}  // namespace

void FlexGrid::mouseEventToModel(QMouseEvent* e, void (FlexGrid::*signal)(int, int, double, double)) {
    // Also updates MouseRow and MouseCol before the signal goes out, so its handlers can ask which
    // cell is meant. Outside the cells both become -1, but the signal is still raised with its
    // position.
    QPoint at = e->position().toPoint();
    QPoint hit = cellAt(at);
    mouseRow_ = hit.y();
    mouseCol_ = hit.x();
    // Press and release name the button that changed; a move names the buttons held.
    int button = buttonsOf(e->type() == QEvent::MouseMove ? e->buttons() : e->button());
    (this->*signal)(button, shiftOf(e->modifiers()), geom::twips(at.x()), geom::twips(at.y()));
}

void FlexGrid::mousePressEvent(QMouseEvent* e) {
    // Focus comes first, so when the grid gains it, GotFocus is raised ahead of the cell events.
    setFocus(Qt::MouseFocusReason);
    QPoint hit = cellAt(e->position().toPoint());
    int r = hit.y(), c = hit.x();
    // Other buttons and clicks beside the cells raise only the mouse signals; the current cell
    // stays where it is.
    if (e->button() == Qt::LeftButton && r >= 0 && c >= 0 && rows_ > fixedRows_ && cols_ > fixedCols_) {
        bool headerRow = r < fixedRows_, headerCol = c < fixedCols_;
        // A click on a header starts at the first non-fixed cell behind it and runs to the far
        // end. In a grid of 10 rows with 1 header row, a click on the header of column 3 gives
        // rows 1 to 9 of that column; the corner extends both ways.
        int r0 = std::max(r, fixedRows_), c0 = std::max(c, fixedCols_);
        int r1 = headerRow ? rows_ - 1 : r0, c1 = headerCol ? cols_ - 1 : c0;
        if (selectionMode_ == SelectionByRow) {
            c0 = fixedCols_;
            c1 = cols_ - 1;
        } else if (selectionMode_ == SelectionByColumn) {
            r0 = fixedRows_;
            r1 = rows_ - 1;
        }
        // With Shift the current cell remains the anchor and just the far corner of the selection
        // moves.
        if (e->modifiers() & Qt::ShiftModifier)
            setSelectionEnd(r1 == r0 ? r0 : r1, c1 == c0 ? c0 : c1);
        else
            moveCurrent(r0, c0, r1, c1);
        dragging_ = true;
        // Remembered for the drag that may follow: starting on a column header keeps whole columns
        // selected, and on a row header whole rows.
        dragWholeCols_ = headerRow;
        dragWholeRows_ = headerCol;
    }
    mouseEventToModel(e, &FlexGrid::MouseDown);
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e) {
    // The button is checked as well as the flag, so a move without it held does not extend the
    // selection.
    if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        QPoint hit = cellAt(e->position().toPoint());
        int r = hit.y(), c = hit.x();
        // Outside the cells the selection keeps its last end.
        if (r >= 0 && c >= 0) {
            // Dragging over the headers counts as the first non-fixed row or column, so headers do
            // not enter the selection this way.
            r = std::max(r, fixedRows_);
            c = std::max(c, fixedCols_);
            // The end column set by the press is kept, so the selection stays as wide as it was
            // while the drag adds or removes rows.
            if (selectionMode_ == SelectionByRow || dragWholeRows_) c = colSel_;
            if (selectionMode_ == SelectionByColumn || dragWholeCols_) r = rowSel_;
            setSelectionEnd(r, c);
        }
    }
    mouseEventToModel(e, &FlexGrid::MouseMove);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e) {
    bool wasDragging = dragging_;
    // Cleared before MouseUp is raised, so the drag is over even if a handler opens a window of
    // its own.
    dragging_ = false;
    mouseEventToModel(e, &FlexGrid::MouseUp);
    // MouseUp has just updated mouseRow_. A press that began on a cell counts as a click even when
    // the button is let go elsewhere.
    if (e->button() == Qt::LeftButton && (wasDragging || mouseRow_ >= 0)) emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends this event in place of the second press, so the press is handled here to keep
    // MouseDown paired with MouseUp. On a cell the order is MouseDown, MouseUp, Click, MouseDown,
    // DblClick, MouseUp, Click.
    mousePressEvent(e);
    emit DblClick();
}

void FlexGrid::wheelEvent(QWheelEvent* e) {
    // A notch of a usual wheel is 120 units and scrolls three rows. Turning down gives negative
    // values: -240 is two notches and raises the top row by 6; setTopRow keeps it within the grid.
    int steps = e->angleDelta().y() / 120;
    if (steps) setTopRow(topRow_ - steps * 3);
    e->accept();
}

void FlexGrid::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    emit GotFocus();
    // With HighlightWithFocus the selection appears and disappears with the focus, so both focus
    // events repaint.
    update();
}

void FlexGrid::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    emit LostFocus();
    update();
}
