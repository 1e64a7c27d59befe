// Tests of the flex grid's programming model: size, text, current cell and selection, cell colours and the
// order of its events on program moves, clicks, drags and keys.
#include "ui/FlexGrid.h"
#include "ui/Geometry.h"

#include <QImage>
#include <QPixmap>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <array>
#include <vector>
#include <gtest/gtest.h>

namespace {

// The grid's own sizes and mouse positions count 15 units to the pixel, so a column is set to 900
// and a row to 300, while Qt's events and rectangles stay in pixels.
constexpr int ColPx = 60, RowPx = 20;  // every column and row of the fixture, in pixels

// A 6 x 5 grid with one header row and column, cells of known size, and a log of its events.
class FlexGridTest : public ::testing::Test {
protected:
    // The grid is shaped before the signals are connected, so that the log holds only what a test
    // itself causes.
    void SetUp() override {
        shape();
        // The inner lambda copies the name pointer, since log is gone when the signals fire; the
        // names are string literals and outlive the test.
        auto log = [this](const char* name) { return [this, name] { events << name; }; };
        QObject::connect(&grid, &FlexGrid::LeaveCell, log("LeaveCell"));
        QObject::connect(&grid, &FlexGrid::EnterCell, log("EnterCell"));
        QObject::connect(&grid, &FlexGrid::RowColChange, log("RowColChange"));
        QObject::connect(&grid, &FlexGrid::SelChange, log("SelChange"));
        QObject::connect(&grid, &FlexGrid::Click, log("Click"));
        QObject::connect(&grid, &FlexGrid::Scroll, log("Scroll"));
        // The current cell is read while the signal is being delivered, which lets a test tell
        // whether the cell moved before or after MouseDown.
        QObject::connect(&grid, &FlexGrid::MouseDown, [this](int b, int s, double x, double y) {
            events << QString("MouseDown %1 %2 %3 %4 at %5,%6").arg(b).arg(s).arg(x).arg(y).arg(grid.Row()).arg(grid.Col());
        });
        QObject::connect(&grid, &FlexGrid::MouseUp, [this](int b, int, double, double) {
            events << QString("MouseUp %1").arg(b);
        });
        QObject::connect(&grid, &FlexGrid::KeyDown, [this](int& k, int s) { events << QString("KeyDown %1 %2").arg(k).arg(s); });
        QObject::connect(&grid, &FlexGrid::KeyUp, [this](int& k, int s) { events << QString("KeyUp %1 %2").arg(k).arg(s); });
        QObject::connect(&grid, &FlexGrid::KeyPress, [this](int& a) { events << QString("KeyPress %1").arg(a); });
        events.clear();
    }
    // Six rows by five columns, one header row and column, cells of known size.
    void shape() {
        // The counts come before the header counts, as a grid cannot have more header rows than
        // rows, and before the loops, which size as many columns and rows as the grid then has.
        // Tests call this again to restore a grid they have shrunk.
        grid.setRows(6);
        grid.setCols(5);
        grid.setFixedRows(1);
        grid.setFixedCols(1);
        for (int c = 0; c < grid.Cols(); ++c) grid.setColWidth(c, ColPx * 15);
        for (int r = 0; r < grid.Rows(); ++r) grid.setRowHeight(r, RowPx * 15);
        // The cells take 300 x 120 pixels of a 340 x 160 widget, so the whole grid is in view and
        // centre() can point at any cell without scrolling.
        grid.QWidget::resize(ColPx * 5 + 40, RowPx * 6 + 40);
    }

    // Takes row then column but returns x then y: centre(3, 2) is (150, 70). It knows nothing of
    // scrolling, so in a scrolled grid it names a place on the screen and not a cell.
    static QPoint centre(int r, int c) { return {c * ColPx + ColPx / 2, r * RowPx + RowPx / 2}; }
    // As in Qt's own events, `held` is the state after the event: it includes the button on a
    // press, no longer does on a release, and a move passes NoButton as its `button`. sendEvent
    // delivers at once, so the log is complete on return.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, at, grid.mapToGlobal(at), button, held, mods);
        QCoreApplication::sendEvent(&grid, &e);
    }
    void click(int r, int c, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, centre(r, c), Qt::LeftButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, centre(r, c), Qt::LeftButton, Qt::NoButton, mods);
    }
    // The text decides whether a KeyPress signal is expected between KeyDown and KeyUp: an arrow
    // key is sent without any, Return with "\r".
    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
        QCoreApplication::sendEvent(&grid, &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
        QCoreApplication::sendEvent(&grid, &up);
    }
    // Setting Row or Col collapses the selection onto the current cell, so RowSel and ColSel must
    // come last. The log is emptied afterwards, and a test then sees only the events of its own
    // action.
    void select(int r, int c, int rs, int cs) {
        grid.setRow(r);
        grid.setCol(c);
        grid.setRowSel(rs);
        grid.setColSel(cs);
        events.clear();
    }
    // Gives the values in the order select() takes them, so that one array comparison checks the
    // current cell and the selection's other end together.
    std::array<int, 4> position() const { return {grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel()}; }

    FlexGrid grid;
    QStringList events;
};

TEST_F(FlexGridTest, TextSurvivesResizeWhereTheCellStillExists) {
    grid.setTextMatrix(2, 3, "a");
    grid.setTextMatrix(5, 4, "corner");
    grid.setRows(4);
    // Changing the column count while (2,3) holds text shows that cells keep their row and column:
    // in a row-by-row store its index would go from 2*5+3 = 13 to 2*10+3 = 23.
    grid.setCols(10);
    EXPECT_EQ(grid.TextMatrix(2, 3), "a");
    grid.setRows(6);
    EXPECT_EQ(grid.TextMatrix(5, 4), "") << "a cell dropped by a shrink comes back empty";
    // Cells outside the grid read empty and ignore writes instead of corrupting a neighbour.
    grid.setTextMatrix(6, 0, "x");
    // Row 6 is one past the last row and column -1 one before the first. The sweep below covers
    // the whole grid except (2,3), so a write that landed in some other cell would show.
    grid.setTextMatrix(0, -1, "x");
    EXPECT_EQ(grid.TextMatrix(6, 0), "");
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) {
            if (r != 2 || c != 3) {
                EXPECT_EQ(grid.TextMatrix(r, c), "") << r << "," << c;
            }
        }
}

TEST_F(FlexGridTest, CurrentCellAndSelectionFollowSizeChanges) {
    struct Case {
        const char* name;
        // The selection runs between (Row, Col) and (RowSel, ColSel), and either end may be the
        // greater one.
        std::array<int, 4> start;  // Row, Col, RowSel, ColSel
        int rows, cols, fixedRows, fixedCols;
        std::array<int, 4> expected;
    };
    // Each end is brought into the range that is left, by itself: with 3 rows, row 5 becomes 2;
    // with 3 header rows, rows 1 and 2 both become 3. With a single row that is also the header
    // there is no other row to go to, so the position falls back to row 0.
    const std::vector<Case> cases = {
        {"untouched when still inside", {2, 2, 3, 3}, 5, 5, 1, 1, {2, 2, 3, 3}},
        {"rows shrink past the current row", {5, 2, 5, 2}, 3, 5, 1, 1, {2, 2, 2, 2}},
        {"columns shrink past the selection end", {1, 1, 4, 4}, 6, 3, 1, 1, {1, 1, 4, 2}},
        {"more header rows push the current row out of them", {1, 2, 2, 2}, 6, 5, 3, 1, {3, 2, 3, 2}},
        {"more header columns push the selection start out of them", {2, 1, 4, 3}, 6, 5, 1, 2, {2, 2, 4, 3}},
        {"no headers leaves the position alone", {1, 1, 2, 2}, 6, 5, 0, 0, {1, 1, 2, 2}},
        {"a single row left", {4, 3, 5, 4}, 1, 5, 1, 1, {0, 3, 0, 4}},
    };
    for (const auto& k : cases) {
        // The cases share one grid, so its size and headers are restored first; the position is
        // set after that, because resizing may move it.
        shape();
        select(k.start[0], k.start[1], k.start[2], k.start[3]);
        // Sizes change before headers, so each position is first cut to the new size and then
        // pushed out of the new header area.
        grid.setRows(k.rows);
        grid.setCols(k.cols);
        grid.setFixedRows(k.fixedRows);
        grid.setFixedCols(k.fixedCols);
        EXPECT_EQ(position(), k.expected) << k.name;
        EXPECT_EQ(grid.FixedRows(), std::min(k.fixedRows, k.rows)) << k.name;
    }
}

// A page that colours the cell it leaves must not reach past the grid when a shrink moves the
// current cell: while LeaveCell runs, the old cell no longer exists and formatting it does nothing.
TEST_F(FlexGridTest, ShrinkingUnderACellHandlerNeverTouchesCellsThatAreGone) {
    select(5, 4, 5, 4);
    grid.setFillStyle(FlexGrid::FillRepeat);
    grid.setRowSel(1);
    // With repeated fill, what the handler below writes goes to the whole selection, here 5 rows
    // by 4 columns, most of which the shrink removes.
    grid.setColSel(1);   // a selection from (1,1) to the current cell (5,4)
    std::vector<uint32_t> seen;
    QObject::connect(&grid, &FlexGrid::LeaveCell, [this, &seen] {
        // The first call comes from within setRows(3), when the current cell is still (5,4) but
        // only rows 0 to 2 exist. Reading and writing must both cope with that.
        seen.push_back(grid.CellBackColor());
        grid.setCellBackColor(255);
        grid.setCellForeColor(65280);
        grid.setText(QStringLiteral("x"));
    });
    grid.setRows(3);
    grid.setCols(3);
    // This has to stop the test, as front() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0u);   // the gone cell reads as default
    // Only the part of the selection that still exists took the formatting.
    grid.setFillStyle(FlexGrid::FillSingle);
    // Rows and columns 1 to 2 are where the old selection, (1,1) to (5,4), overlaps the 3 x 3
    // grid.
    for (int r = 1; r < 3; ++r)
        for (int c = 1; c < 3; ++c) EXPECT_EQ(grid.TextMatrix(r, c), QStringLiteral("x")) << r << "," << c;
}

// A grid at its top stays at its top when its headers go: row and column 0 are then in view.
TEST_F(FlexGridTest, RemovingTheHeadersKeepsTheGridAtItsTop) {
    // With one header row the top row is 1, the first row below it. If it stayed at 1 once the
    // headers are gone, row 0 would be scrolled out of view.
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_EQ(grid.LeftCol(), 0);
}

TEST_F(FlexGridTest, SettingRowOrColCollapsesTheSelectionAndRaisesTheCellEvents) {
    select(1, 1, 4, 3);
    // Both ends of the selection follow, not only the row: ColSel goes back from 3 to 1 although
    // the column was not set.
    grid.setRow(2);
    EXPECT_EQ(position(), (std::array<int, 4>{2, 1, 2, 1}));
    EXPECT_EQ(events, (QStringList{"LeaveCell", "EnterCell", "RowColChange", "SelChange"}));
    events.clear();
    grid.setCol(1);  // same cell, same selection: nothing happens
    EXPECT_TRUE(events.isEmpty()) << events.join(",").toStdString();
    // RowSel moves only the far end of the selection; the current cell stays, so no cell event may
    // come with it.
    grid.setRowSel(4);
    EXPECT_EQ(events, QStringList{"SelChange"});
    // Header cells can be addressed by the program, e.g. to write a heading through Text.
    grid.setRow(0);
    // Setting Row to 0 and then Col to 3 must not be pushed below the header, unlike a position
    // that a change of the header count has overtaken.
    grid.setCol(3);
    grid.setText("h");
    EXPECT_EQ(grid.TextMatrix(0, 3), "h");
    grid.setRow(99);
    EXPECT_EQ(grid.Row(), 5) << "out of range clamps to the last row";
}

TEST_F(FlexGridTest, CellFormattingActsOnTheCurrentCellOrTheWholeSelection) {
    select(2, 2, 3, 4);
    grid.setCellBackColor(0xFFC0C0);
    grid.setCellForeColor(255);
    EXPECT_EQ(grid.CellBackColor(), 0xFFC0C0u);
    // (2,3) was inside the selection when the colour was set, so a fill of the whole selection
    // would show here.
    grid.setCol(3);
    EXPECT_EQ(grid.CellBackColor(), 0u) << "single fill touches only the current cell";

    // The selection has to be made again, because setCol() above collapsed it.
    select(2, 2, 3, 4);
    grid.setFillStyle(FlexGrid::FillRepeat);
    grid.setCellBackColor(65280);
    grid.setText("7");
    grid.setCellAlignment(FlexGrid::AlignCenterCenter);
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) {
            // The selection covers rows 2 to 3 and columns 2 to 4, six cells in all; the rest must
            // still have their defaults, including those right next to it.
            bool inside = r >= 2 && r <= 3 && c >= 2 && c <= 4;
            grid.setFillStyle(FlexGrid::FillSingle);
            // The Cell... getters and Text() read the current cell, so the loop has to move it to
            // each cell in turn.
            grid.setRow(r);
            grid.setCol(c);
            EXPECT_EQ(grid.CellBackColor(), inside ? 65280u : 0u) << r << "," << c;
            EXPECT_EQ(grid.Text(), inside ? "7" : "") << r << "," << c;
            EXPECT_EQ(grid.CellAlignment(), inside ? FlexGrid::AlignCenterCenter : FlexGrid::AlignGeneral);
        }
    grid.Clear();
    // The loop left the current cell at (5,4), which was never filled; only a cell that was, like
    // (2,2), can show that Clear() removes text and colour.
    grid.setRow(2);
    grid.setCol(2);
    EXPECT_EQ(grid.CellBackColor(), 0u);
    EXPECT_EQ(grid.Text(), "");
}

TEST_F(FlexGridTest, PaintsHeadersSelectionAndTheCurrentCellsOwnColour) {
    select(2, 2, 2, 2);
    // Colours hold red in the lowest byte: 0x00FFFF is red and green, while 0x800000 below is a
    // dark blue.
    grid.setCellBackColor(0x00FFFF);  // yellow on the current cell
    grid.setRowSel(3);
    grid.setColSel(3);
    grid.setBackColorSel(0x800000);
    grid.setBackColorFixed(0x808080);
    const QImage shot = grid.grab().toImage();
    // The sample lies 20 pixels left of the centre and 6 above it, so 10 and 4 pixels inside the
    // cell and off its border lines: for (2,2) that is (130, 44). It indexes image pixels, so it
    // counts on one image pixel per widget pixel.
    auto at = [&](int r, int c) { return geom::number(shot.pixelColor(centre(r, c) + QPoint(-ColPx / 3, -RowPx / 3))); };
    struct Case {
        const char* name;
        int r, c;
        uint32_t colour;
    } const cases[] = {
        {"header row", 0, 2, 0x808080},
        {"header column", 3, 0, 0x808080},
        {"current cell keeps its own colour", 2, 2, 0x00FFFF},
        {"other selected cells are highlighted", 3, 3, 0x800000},
        {"unselected cell", 4, 4, 0xFFFFFF},
    };
    for (const auto& k : cases) EXPECT_EQ(at(k.r, k.c), k.colour) << k.name;
    grid.setHighLight(FlexGrid::HighlightNever);
    // The cell is still selected; only the highlight is off, so it shows the plain background
    // again.
    EXPECT_EQ(geom::number(grid.grab().toImage().pixelColor(centre(3, 3) + QPoint(-ColPx / 3, -RowPx / 3))), 0xFFFFFFu);

    // Disabled, it shows no selection and its cells without a colour of their own take the system's
    // disabled colour; a cell's own colour and the headers stay.
    grid.setHighLight(FlexGrid::HighlightAlways);
    grid.setEnabled(false);
    const QImage off = grid.grab().toImage();
    const uint32_t disabled = geom::number(grid.palette().color(QPalette::Disabled, QPalette::Base));
    // If the disabled colour were white too, the checks below could not tell a disabled cell from
    // an enabled one.
    ASSERT_NE(disabled, 0xFFFFFFu);
    auto offAt = [&](int r, int c) { return geom::number(off.pixelColor(centre(r, c) + QPoint(-ColPx / 3, -RowPx / 3))); };
    EXPECT_EQ(offAt(0, 2), 0x808080u);
    EXPECT_EQ(offAt(2, 2), 0x00FFFFu);
    // (3,3) lies in the selection and highlighting is on again, so only the disabled state can
    // take its highlight away.
    EXPECT_EQ(offAt(3, 3), disabled);
    EXPECT_EQ(offAt(4, 4), disabled);
}

TEST_F(FlexGridTest, ClickMovesTheCellBeforeMouseDownThenClicks) {
    click(3, 2);
    EXPECT_EQ(position(), (std::array<int, 4>{3, 2, 3, 2}));
    const QPoint at = centre(3, 2);
    // The "at 3,2" in MouseDown shows that the cell had already moved. The position is in the
    // grid's units: the centre (150, 70) is reported as 2250, 1050.
    EXPECT_EQ(events, (QStringList{"LeaveCell", "EnterCell", "RowColChange", "SelChange",
                                   QString("MouseDown 1 0 %1 %2 at 3,2").arg(at.x() * 15).arg(at.y() * 15),
                                   "MouseUp 1", "Click"}));
    EXPECT_EQ(grid.MouseRow(), 3);
    EXPECT_EQ(grid.MouseCol(), 2);
    events.clear();
    click(3, 2);
    // The filter matches only LeaveCell and EnterCell; the mouse events of the second click are
    // still expected to come.
    EXPECT_EQ(events.filter("Cell").size(), 0) << "clicking the current cell again does not re-enter it";
}

TEST_F(FlexGridTest, ClicksAndDragsSelect) {
    struct Case {
        const char* name;
        QPoint press, release;  // cells as (col, row)
        Qt::KeyboardModifiers mods;
        std::array<int, 4> expected;
    };
    // Points are (col, row) but the expected values start with the row: a drag from {1, 1} to {3,
    // 4} ends at RowSel 4, ColSel 3. Dragged onto a header, the end stops at row 1, column 1. A
    // header click puts the current cell at the near end of the column or row and the selection's
    // end at the far one.
    const std::vector<Case> cases = {
        {"drag extends from the pressed cell", {1, 1}, {3, 4}, Qt::NoModifier, {1, 1, 4, 3}},
        {"drag backwards", {4, 5}, {2, 2}, Qt::NoModifier, {5, 4, 2, 2}},
        {"drag over a header stops at the first cell", {2, 3}, {0, 0}, Qt::NoModifier, {3, 2, 1, 1}},
        {"column header selects the column", {3, 0}, {3, 0}, Qt::NoModifier, {1, 3, 5, 3}},
        {"row header selects the row", {0, 4}, {0, 4}, Qt::NoModifier, {4, 1, 4, 4}},
        {"corner selects everything", {0, 0}, {0, 0}, Qt::NoModifier, {1, 1, 5, 4}},
        {"shift-click extends from the current cell", {3, 3}, {3, 3}, Qt::ShiftModifier, {2, 2, 3, 3}},
    };
    for (const auto& k : cases) {
        // Every case starts from (2,2), which is the cell the shift-click extends from.
        select(2, 2, 2, 2);
        QPoint p = centre(k.press.y(), k.press.x()), q = centre(k.release.y(), k.release.x());
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, k.mods);
        // Cases that only click get this move as well, at the place of the press; it must leave a
        // column, row or full selection as the press made it.
        mouse(QEvent::MouseMove, q, Qt::NoButton, Qt::LeftButton, k.mods);
        mouse(QEvent::MouseButtonRelease, q, Qt::LeftButton, Qt::NoButton, k.mods);
        EXPECT_EQ(position(), k.expected) << k.name;
        EXPECT_EQ(events.last(), "Click") << k.name;
    }
    // Moving the mouse without a button pressed never changes the selection.
    select(2, 2, 2, 2);
    mouse(QEvent::MouseMove, centre(4, 4), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(position(), (std::array<int, 4>{2, 2, 2, 2}));
}

TEST_F(FlexGridTest, ArrowKeysMoveAmongTheNonFixedCells) {
    struct Case {
        const char* name;
        std::array<int, 2> start;
        int key;
        Qt::KeyboardModifiers mods;
        std::array<int, 4> expected;
    };
    // Home and the arrows stop at the first cell outside the headers, so Home from (3,4) gives
    // column 1, not 0. With shift only the selection's end moves: right from (2,2) leaves Col at 2
    // and sets ColSel to 3.
    const std::vector<Case> cases = {
        {"down", {2, 2}, Qt::Key_Down, Qt::NoModifier, {3, 2, 3, 2}},
        {"up stops below the header", {1, 2}, Qt::Key_Up, Qt::NoModifier, {1, 2, 1, 2}},
        {"left stops right of the header", {2, 1}, Qt::Key_Left, Qt::NoModifier, {2, 1, 2, 1}},
        {"right stops at the last column", {2, 4}, Qt::Key_Right, Qt::NoModifier, {2, 4, 2, 4}},
        {"down stops at the last row", {5, 3}, Qt::Key_Down, Qt::NoModifier, {5, 3, 5, 3}},
        {"shift extends the selection", {2, 2}, Qt::Key_Right, Qt::ShiftModifier, {2, 2, 2, 3}},
        {"home goes to the first column", {3, 4}, Qt::Key_Home, Qt::NoModifier, {3, 1, 3, 1}},
        {"ctrl-end goes to the last cell", {2, 2}, Qt::Key_End, Qt::ControlModifier, {5, 4, 5, 4}},
        {"other keys do not move", {2, 2}, Qt::Key_A, Qt::NoModifier, {2, 2, 2, 2}},
    };
    for (const auto& k : cases) {
        select(k.start[0], k.start[1], k.start[0], k.start[1]);
        key(k.key, k.mods);
        EXPECT_EQ(position(), k.expected) << k.name;
    }
}

TEST_F(FlexGridTest, KeyEventsComeInTheModelsOrder) {
    select(2, 2, 2, 2);
    // KeyDown must come before the cell events, since a handler can still change or cancel the key
    // at that point. An arrow key has no text and therefore raises no KeyPress.
    key(Qt::Key_Down);
    EXPECT_EQ(events, (QStringList{"KeyDown 40 0", "LeaveCell", "EnterCell", "RowColChange", "SelChange", "KeyUp 40 0"}));
    events.clear();
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(events, (QStringList{"KeyDown 13 0", "KeyPress 13", "KeyUp 13 0"}));
    events.clear();
    // KeyDown reports the key and the modifiers, KeyPress the character typed. For a capital A
    // both numbers are 65, and the 1 after KeyDown is the shift key.
    key(Qt::Key_A, Qt::ShiftModifier, "A");
    EXPECT_EQ(events, (QStringList{"KeyDown 65 1", "KeyPress 65", "KeyUp 65 1"}));
}

TEST_F(FlexGridTest, AHeldKeyRepeatsItsKeyDownAndRaisesKeyUpOnlyWhenReallyLetGo) {
    struct Ev { QEvent::Type type; bool repeat; };
    const QEvent::Type P = QEvent::KeyPress, R = QEvent::KeyRelease;
    struct Caso { const char* what; std::vector<Ev> evs; QStringList expected; };
    // In the first case six Qt events become three KeyDowns and one KeyUp: the two releases marked
    // as repeats are dropped. The cases share the grid, and those with a press end with the key
    // up, so the third really starts with no key held.
    const Caso casi[] = {
        {"held: auto-repeated release/press pairs, then the release",
         {{P, false}, {R, true}, {P, true}, {R, true}, {P, true}, {R, false}},
         {"KeyDown 66 0", "KeyDown 66 0", "KeyDown 66 0", "KeyUp 66 0"}},
        {"held where the system repeats presses only", {{P, false}, {P, true}, {P, true}, {R, false}},
         {"KeyDown 66 0", "KeyDown 66 0", "KeyDown 66 0", "KeyUp 66 0"}},
        {"a release whose press went elsewhere", {{R, false}}, {}},
        {"a release counts once", {{P, false}, {R, false}, {R, false}}, {"KeyDown 66 0", "KeyUp 66 0"}},
    };
    for (const Caso& c : casi) {
        events.clear();
        for (const Ev& e : c.evs) {
            QKeyEvent k(e.type, Qt::Key_B, Qt::NoModifier, QString(), e.repeat);
            QCoreApplication::sendEvent(&grid, &k);
        }
        // Leaves out any cell or selection events, so that only the key signals and their order
        // are compared.
        QStringList keys;
        for (const QString& ev : events)
            if (ev.startsWith(QLatin1String("Key"))) keys << ev;
        EXPECT_EQ(keys, c.expected) << c.what;
    }
}

TEST_F(FlexGridTest, KeyDownHandlerCanSwallowTheKey) {
    select(2, 2, 2, 2);
    // The key is passed by reference, and the grid acts on the value the handlers leave in it; 0
    // means there is nothing left to do.
    QObject::connect(&grid, &FlexGrid::KeyDown, [](int& k, int) {
        if (k == flexkey::Down) k = 0;
    });
    key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    // Another key still moves the cell, which shows that the handler stopped the one key and not
    // the keyboard as a whole.
    key(Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 3);
}

TEST_F(FlexGridTest, MovingBelowTheVisibleRowsScrolls) {
    grid.setRows(30);
    // The height is now just 120 pixels, six rows of 20 with the header among them, so row 11
    // cannot be in view unless the grid scrolls.
    grid.QWidget::resize(ColPx * 5 + 40, RowPx * 6);
    select(1, 1, 1, 1);
    EXPECT_EQ(grid.TopRow(), 1);
    // Ten steps from row 1 end at row 11.
    for (int i = 0; i < 10; ++i) key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 11);
    EXPECT_GT(grid.TopRow(), 1);
    EXPECT_TRUE(events.contains("Scroll"));
    // cellRect() takes row then column, whereas cellAt() below returns a point with the column as
    // x and the row as y. An empty rectangle would mean that the cell is not shown.
    const QRect shown = grid.cellRect(11, 1);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.bottom(), grid.height());
    // The headers stay put: a click on row 1's screen position now hits the row shown there.
    EXPECT_EQ(grid.cellAt(centre(1, 1)), QPoint(1, grid.TopRow()));
    EXPECT_EQ(grid.cellAt(centre(0, 1)), QPoint(1, 0));
}

}  // namespace
