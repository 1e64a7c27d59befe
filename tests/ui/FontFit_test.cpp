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

// A fit found once is given again without measuring; whatever else changes the fit is measured anew. The
// measurer here makes a bold face and a serif face wider, so that a fit remembered for the wrong face
// would show.
TEST_F(FakeMeasurerTest, AFitIsRememberedForItsTextBoxAndFaceOnly) {
    int misure = 0;
    const auto misuratore = [&misure](const QFont& f, const QString& t) {
        ++misure;
        const int s = static_cast<int>(f.pointSizeF());
        const int perCarattere = s * (f.bold() ? 2 : 1) + (f.family() == "DejaVu Serif" ? 3 : 0);
        return QSize(static_cast<int>(t.size()) * perCarattere, s);
    };
    ui::setTextMeasurer(misuratore);
    const QFont base("DejaVu Sans", 9);
    const int w = 45 * 20, h = 5000;
    const double primo = ui::ResizeMyFont(w, h, false, base, "ab");
    EXPECT_DOUBLE_EQ(primo, 20);
    misure = 0;
    EXPECT_DOUBLE_EQ(ui::ResizeMyFont(w, h, false, base, "ab"), primo);
    QFont altraDimensione(base);
    altraDimensione.setPointSizeF(20);
    EXPECT_DOUBLE_EQ(ui::ResizeMyFont(w, h, false, altraDimensione, "ab"), primo)
        << "the size the face had before does not change its fit";
    EXPECT_EQ(misure, 0) << "a fit already found is not measured again";

    QFont grassetto(base), serif(base);
    grassetto.setBold(true);
    serif.setFamily("DejaVu Serif");
    struct Caso {
        const char* name;
        int w, h;
        bool treD;
        QFont faccia;
        QString testo;
    };
    const Caso casi[] = {
        {"another text", w, h, false, base, "abc"},
        {"a narrower box", w - 15 * 6, h, false, base, "ab"},
        {"a lower box", w, 15 * 12, false, base, "ab"},
        {"a three-dimensional box", w, h, true, base, "ab"},
        {"a bold face", w, h, false, grassetto, "ab"},
        {"another family", w, h, false, serif, "ab"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.name);
        ui::setTextMeasurer(misuratore);   // nothing remembered: the fit as measured
        const double nuovo = ui::ResizeMyFont(c.w, c.h, c.treD, c.faccia, c.testo);
        ui::setTextMeasurer(misuratore);
        EXPECT_DOUBLE_EQ(ui::ResizeMyFont(w, h, false, base, "ab"), primo);
        misure = 0;
        EXPECT_DOUBLE_EQ(ui::ResizeMyFont(c.w, c.h, c.treD, c.faccia, c.testo), nuovo);
        EXPECT_GT(misure, 0);
        EXPECT_NE(nuovo, primo) << "the case must change the fit to show anything";
    }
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
