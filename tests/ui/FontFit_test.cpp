// Tests of fitting a text to a control: the boundaries of the size search, with a measurer of known extents.
#include "ui/FontFit.h"
#include "ui/Geometry.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// A measurer whose extents are easy to reason about: each character is `size` pixels wide and the
// text is `size` pixels high, so n characters at size s measure 15*n*s by 15*s twips.
class FakeMeasurerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::setTextMeasurer([this](const QFont& f, const QString& t) {
            ultimoFont = f;
            ultimoTesto = t;
            const int s = static_cast<int>(f.pointSizeF());
            return QSize(static_cast<int>(t.size()) * s, s);
        });
    }
    void TearDown() override { ui::setTextMeasurer({}); }
    QFont ultimoFont;
    QString ultimoTesto;
};

TEST_F(FakeMeasurerTest, SizeSearchBoundaries) {
    struct Caso {
        const char* name;
        int w, h;  // twips
        bool treD;
        QString testo;
        double atteso;
    };
    // "ab" is measured as "ab " (3 characters): 45 twips wide per point, 15 high per point.
    const std::vector<Caso> casi = {
        {"exactly as wide as the box fits; one point more overflows", 45 * 20, 5000, false, "ab", 20},
        {"the same box drawn in 3D is 90 twips smaller", 45 * 20, 5000, true, "ab", 18},
        {"the height limits too, also exactly", 100000, 15 * 12, false, "ab", 12},
        {"3D box one point lower in height", 100000, 15 * 12 + 90 - 15, true, "ab", 11},
        {"empty text still measures one blank: a normal box gives 49", 15 * 51, 15 * 51, false, "", 49},
        {"fits even at 50: 49, never 50", 100000, 100000, false, "ab", 49},
        {"overflows at 8: the floor 7", 45 * 8 - 1, 5000, false, "ab", 7},
        {"overflows even at 7: still 7", 10, 10, false, "ab", 7},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ui::ResizeMyFont(c.w, c.h, c.treD, QFont(), c.testo), c.atteso);
    }
}

TEST_F(FakeMeasurerTest, MeasuresTheControlsFaceWithATrailingBlankAndLeavesTheControlAlone) {
    QLabel label;
    label.resize(geom::px(45 * 20), 300);
    QFont f("DejaVu Serif", 9);
    f.setBold(true);
    f.setItalic(true);
    label.setFont(f);
    label.setProperty("Appearance", 0);

    EXPECT_DOUBLE_EQ(ui::ResizeMyFont(&label, "ab"), 20);
    EXPECT_EQ(ultimoTesto, "ab ");
    EXPECT_EQ(ultimoFont.family(), "DejaVu Serif");
    EXPECT_TRUE(ultimoFont.bold());
    EXPECT_TRUE(ultimoFont.italic());
    EXPECT_EQ(label.font().pointSize(), 9);

    // A control without an appearance of its own counts as three-dimensional.
    label.setProperty("Appearance", QVariant());
    EXPECT_DOUBLE_EQ(ui::ResizeMyFont(&label, "ab"), 18);
    label.setProperty("Appearance", 1);
    EXPECT_DOUBLE_EQ(ui::ResizeMyFont(&label, "ab"), 18);
}

TEST(FontFitWithToolkit, TheChosenSizeFitsAndTheNextDoesNot) {
    QLabel label;
    label.setProperty("Appearance", 0);
    label.resize(180, 40);
    const QString testo = "Injection time";
    const double s = ui::ResizeMyFont(&label, testo);
    ASSERT_GT(s, 7);
    ASSERT_LT(s, 49);
    auto estensione = [&](double size) {
        QFont f = label.font();
        f.setPointSizeF(size);
        return QFontMetrics(f).size(0, testo + ' ');
    };
    const QSize fit = estensione(s);
    EXPECT_LE(fit.width(), label.width());
    EXPECT_LE(fit.height(), label.height());
    const QSize oltre = estensione(s + 1);
    EXPECT_TRUE(oltre.width() > label.width() || oltre.height() > label.height());
}

}  // namespace
