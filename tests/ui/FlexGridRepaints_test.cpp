// Tests of the flex grid's repaints: a grid colour set to the one it has repaints nothing, another colour does.
#include "support/Paints.h"
#include "ui/FlexGrid.h"

#include <gtest/gtest.h>

namespace {

// One grid runs through the whole colour table, so the expectations hold only if each Painted()
// call reports just the paints since the call before it.
TEST(FlexGridRepaints, AColourSetAgainRepaintsNothingAndANewOneRepaints) {
    FlexGrid grid;
    grid.setObjectName(QStringLiteral("grid"));
    grid.setRows(3);
    grid.setCols(3);
    grid.resize(200, 100);
    grid.show();
    paints::Repaints repaints(&grid);
    // This call also takes the first paint of the shown grid out of the record; otherwise the
    // first colour set again below would seem to repaint.
    ASSERT_EQ(repaints.Painted().count("grid"), 1u) << "the grid is shown";

    struct Colore {
        const char* name;
        uint32_t (FlexGrid::*get)() const;
        void (FlexGrid::*set)(uint32_t);
    };
    const Colore colori[] = {
        {"BackColor", &FlexGrid::BackColor, &FlexGrid::setBackColor},
        {"ForeColor", &FlexGrid::ForeColor, &FlexGrid::setForeColor},
        {"BackColorFixed", &FlexGrid::BackColorFixed, &FlexGrid::setBackColorFixed},
        {"ForeColorFixed", &FlexGrid::ForeColorFixed, &FlexGrid::setForeColorFixed},
        {"BackColorSel", &FlexGrid::BackColorSel, &FlexGrid::setBackColorSel},
        {"ForeColorSel", &FlexGrid::ForeColorSel, &FlexGrid::setForeColorSel},
        {"BackColorBkg", &FlexGrid::BackColorBkg, &FlexGrid::setBackColorBkg},
        {"GridColor", &FlexGrid::GridColor, &FlexGrid::setGridColor},
    };
    for (const Colore& c : colori) {
        SCOPED_TRACE(c.name);
        // The starting colour is read from the grid, so the test needs no knowledge of the
        // defaults.
        const uint32_t prima = (grid.*c.get)();
        (grid.*c.set)(prima);
        EXPECT_EQ(repaints.Painted(), std::set<std::string>{});
        (grid.*c.set)(prima ^ 0x808080);
        // The XOR flips the top bit of each of the three colour bytes, so the new value differs
        // whatever the old one was: 0xFFFFFF becomes 0x7F7F7F and 0 becomes 0x808080.
        EXPECT_EQ((grid.*c.get)(), prima ^ 0x808080);
        EXPECT_EQ(repaints.Painted().count("grid"), 1u);
    }
}

}  // namespace
