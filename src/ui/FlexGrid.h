// A spreadsheet-like grid with fixed header rows/columns, a current cell and a selection block, painted by itself.
//
// Programming model, in short:
// - Cells are addressed (row, col) from 0; the first FixedRows rows and FixedCols columns are headers.
// - The current cell is (Row, Col); the selection is the rectangle between it and (RowSel, ColSel).
//   Setting Row or Col also collapses the selection onto the current cell; set RowSel/ColSel afterwards
//   to select a block.
// - Text, CellBackColor, CellForeColor and CellAlignment act on the current cell, or on every selected cell
//   when FillStyle is FillRepeat. A cell colour of 0 means "the grid's default colour" (BackColor/ForeColor,
//   or BackColorFixed/ForeColorFixed in a header). setRangeColors colours a block of cells directly.
// - A disabled grid paints its texts, and the cells that have no colour of their own, in the system's
//   disabled colours, with no selection: it takes no input. A cell's own colour stays (it may mean something).
// - Moving the current cell, by the user or by the program, raises LeaveCell (old cell), EnterCell (new cell)
//   and RowColChange, in that order; a change of the selection then raises SelChange. Redraw(false) defers
//   painting only.
// - A click raises the cell events first (so Row/Col already name the clicked cell), then MouseDown,
//   MouseUp and Click. Keys raise KeyDown, the cell events of the move, KeyPress (characters) and KeyUp.
// - The user moves only among the non-fixed cells; the program may set Row/Col to a header cell too.
//   A click on a column header selects the column, on a row header the row, on the corner everything.
// - Colours are colour numbers (r + 256 g + 65536 b), sizes and mouse positions are twips.
// - Key codes are the model's key codes (flexkey::Left = 37 ...), Shift is a bit set (1 shift, 2 ctrl, 4 alt),
//   Button a bit set (1 left, 2 right, 4 middle). A KeyDown/KeyPress handler may set the code to 0 to
//   swallow the key (use a direct connection). A held key raises KeyDown again at the keyboard's repeat
//   rate and KeyUp once, when it is really let go (the window system's repeated releases are dropped, as
//   are releases of keys pressed before the grid had the keyboard).
#pragma once
#include "ui/StepKeys.h"
#include <QString>
#include <QVector>
#include <QWidget>
#include <cstdint>

class QKeyEvent;
class QScrollBar;

// Key codes raised by FlexGrid::KeyDown/KeyUp (letters and digits are their upper-case character codes).
namespace flexkey {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27, Space = 32;
constexpr int PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40;
constexpr int Insert = 45, Delete = 46, Add = 107, Subtract = 109, F1 = 112;  // F1..F12 are F1 + 0..11
}  // namespace flexkey

class FlexGrid : public QWidget {
    Q_OBJECT
public:
    enum Alignment {
        AlignLeftTop = 0,
        AlignLeftCenter = 1,
        AlignLeftBottom = 2,
        AlignCenterTop = 3,
        AlignCenterCenter = 4,
        AlignCenterBottom = 5,
        AlignRightTop = 6,
        AlignRightCenter = 7,
        AlignRightBottom = 8,
        AlignGeneral = 9,  // text left, numbers right, vertically centred
    };
    enum FocusRectSetting { FocusNone = 0, FocusLight = 1, FocusHeavy = 2 };
    enum HighLightSetting { HighlightNever = 0, HighlightAlways = 1, HighlightWithFocus = 2 };
    enum SelectionModeSetting { SelectionFree = 0, SelectionByRow = 1, SelectionByColumn = 2 };
    enum FillStyleSetting { FillSingle = 0, FillRepeat = 1 };
    enum ScrollBarsSetting { ScrollBarNone = 0, ScrollBarHorizontal = 1, ScrollBarVertical = 2, ScrollBarBoth = 3 };
    enum GridLinesSetting { GridNone = 0, GridFlat = 1, GridInset = 2, GridRaised = 3 };

    enum ShiftBits { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };
    enum ButtonBits { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

    // The model's key code for a Qt key (letters and digits are their upper-case character codes), 0 if none.
    static int keyCodeOf(int qtKey);
    // The same for a key event, where the step keys are told by the physical key (ui/StepKeys.h): the
    // keypad's plus and minus give 107 and 109, the main keyboard's plus and minus keys 187 and 189.
    static int keyCodeOf(const QKeyEvent& e);
    static int shiftOf(Qt::KeyboardModifiers m);

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Size. Shrinking keeps the current cell and the selection inside the grid (and out of the headers).
    int Rows() const;
    void setRows(int n);
    int Cols() const;
    void setCols(int n);
    int FixedRows() const;
    void setFixedRows(int n);
    int FixedCols() const;
    void setFixedCols(int n);

    // Current cell and selection end. Values are clamped to the grid.
    int Row() const;
    void setRow(int r);
    int Col() const;
    void setCol(int c);
    int RowSel() const;
    void setRowSel(int r);
    int ColSel() const;
    void setColSel(int c);

    // Text.
    QString TextMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString& text);
    QString Text() const;
    void setText(const QString& text);
    void Clear();  // empties every cell's text and formatting, keeps the size

    // Formatting of the current cell (or of the selection with FillRepeat).
    uint32_t CellBackColor() const;
    void setCellBackColor(uint32_t colour);
    uint32_t CellForeColor() const;
    void setCellForeColor(uint32_t colour);
    int CellAlignment() const;
    void setCellAlignment(int alignment);
    bool CellFontBold() const;
    void setCellFontBold(bool bold);
    int FillStyle() const;
    void setFillStyle(int style);
    // Colours every cell from (r1, c1) to (r2, c2), corners in any order, clipped to the grid; the current
    // cell and the selection stay where they are and no cell event is raised.
    void setRangeColors(int r1, int c1, int r2, int c2, uint32_t back, uint32_t fore);

    // Placement of the current cell in twips from the grid's top-left corner (hidden cells give 0).
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;

    // Grid colours.
    uint32_t BackColor() const;
    void setBackColor(uint32_t colour);
    uint32_t ForeColor() const;
    void setForeColor(uint32_t colour);
    uint32_t BackColorFixed() const;
    void setBackColorFixed(uint32_t colour);
    uint32_t ForeColorFixed() const;
    void setForeColorFixed(uint32_t colour);
    uint32_t BackColorSel() const;
    void setBackColorSel(uint32_t colour);
    uint32_t ForeColorSel() const;
    void setForeColorSel(uint32_t colour);
    uint32_t BackColorBkg() const;
    void setBackColorBkg(uint32_t colour);
    uint32_t GridColor() const;
    void setGridColor(uint32_t colour);

    // Column widths and row heights in twips; -1 sets the default. Column alignment applies to cells
    // without their own CellAlignment.
    int ColWidth(int c) const;
    void setColWidth(int c, int twips);
    int RowHeight(int r) const;
    void setRowHeight(int r, int twips);
    int ColAlignment(int c) const;
    void setColAlignment(int c, int alignment);

    // Appearance and behaviour.
    int FocusRect() const;
    void setFocusRect(int setting);
    int HighLight() const;
    void setHighLight(int setting);
    int SelectionMode() const;
    void setSelectionMode(int mode);
    int GridLines() const;
    void setGridLines(int setting);
    int ScrollBars() const;
    void setScrollBars(int setting);
    bool Redraw() const;
    void setRedraw(bool on);

    // Scrolling: the first non-fixed row/column shown.
    int TopRow() const;
    void setTopRow(int r);
    int LeftCol() const;
    void setLeftCol(int c);

    // The cell under the mouse at the last mouse event (-1 outside the cells).
    int MouseRow() const;
    int MouseCol() const;

    bool Enabled() const { return isEnabled(); }
    bool Visible() const { return isVisible(); }

    // The cell at a point in pixels of the widget, {-1, -1} outside the cells.
    QPoint cellAt(const QPoint& pixel) const;
    // A cell's rectangle in pixels of the widget (empty if scrolled away).
    QRect cellRect(int r, int c) const;

    QSize sizeHint() const override;

signals:
    void Click();
    void DblClick();
    void KeyDown(int& KeyCode, int Shift);
    void KeyPress(int& KeyAscii);
    void KeyUp(int& KeyCode, int Shift);
    void MouseDown(int Button, int Shift, double x, double y);
    void MouseMove(int Button, int Shift, double x, double y);
    void MouseUp(int Button, int Shift, double x, double y);
    void EnterCell();
    void LeaveCell();
    void RowColChange();
    void SelChange();
    void Scroll();
    void GotFocus();
    void LostFocus();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Cell {
        QString text;
        uint32_t back = 0;   // 0: default
        uint32_t fore = 0;   // 0: default
        int alignment = -1;  // -1: column alignment
        bool bold = false;
    };

    Cell& cell(int r, int c);
    const Cell& cell(int r, int c) const;
    // Applies f to the current cell, or to every selected cell with FillRepeat.
    template <typename F>
    void forTargetCells(F f);
    bool inGrid(int r, int c) const;
    void resizeCells(int rows, int cols);
    // Moves the current cell (raising the cell events) and sets the selection end.
    void moveCurrent(int r, int c, int rSel, int cSel);
    void setSelectionEnd(int rSel, int cSel);
    void clampPosition();
    bool isSelected(int r, int c) const;
    int defaultColWidthPx() const;
    int defaultRowHeightPx() const;
    int colWidthPx(int c) const;
    int rowHeightPx(int r) const;
    int colX(int c) const;  // left edge in pixels, -1 when scrolled away
    int rowY(int r) const;
    void ensureVisible(int r, int c);
    void updateScrollBars();
    void repaintIfAllowed();
    int lastVisibleRow() const;
    int lastVisibleCol() const;
    void mouseEventToModel(QMouseEvent* e, void (FlexGrid::*signal)(int, int, double, double));

    int rows_ = 2, cols_ = 2, fixedRows_ = 1, fixedCols_ = 1;
    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    int topRow_ = 1, leftCol_ = 1;
    int mouseRow_ = -1, mouseCol_ = -1;
    QVector<Cell> cells_;
    QVector<int> colWidths_;  // twips, -1 default
    QVector<int> rowHeights_;
    QVector<int> colAlign_;
    uint32_t backColor_ = 0xFFFFFF, foreColor_ = 0x000000;
    uint32_t backColorFixed_ = 0xC0C0C0, foreColorFixed_ = 0x000000;
    uint32_t backColorSel_ = 0x6A240A, foreColorSel_ = 0xFFFFFF;
    uint32_t backColorBkg_ = 0x808080, gridColor_ = 0xC0C0C0;
    int fillStyle_ = FillSingle;
    int focusRect_ = FocusLight;
    int highLight_ = HighlightAlways;
    int selectionMode_ = SelectionFree;
    int gridLines_ = GridFlat;
    int scrollBars_ = ScrollBarBoth;
    bool redraw_ = true;
    bool dragging_ = false;
    bool dragWholeCols_ = false;  // the drag started on a column header (or the corner)
    bool dragWholeRows_ = false;  // the drag started on a row header (or the corner)
    bool inScrollUpdate_ = false;
    ui::KeyReleaseGate releases_;
    QScrollBar* hBar_ = nullptr;  // owned by this widget (Qt parent)
    QScrollBar* vBar_ = nullptr;
};
