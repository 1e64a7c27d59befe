// Fitting a text to a control: the largest font size, in points, at which the text fits the control's box.
#pragma once
#include <QFont>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Measures the extent, in pixels, that an auto-sized borderless label would take for `text` in `font`.
using TextMeasurer = std::function<QSize(const QFont& font, const QString& text)>;

// Installs the measurer used by ResizeMyFont; an empty function restores the toolkit's own measuring. The
// fits ResizeMyFont found with the measurer before are forgotten: it remembers each text's fit to a box in
// a face, and measures only what it has not fitted yet.
void setTextMeasurer(TextMeasurer m);

// The font size (points) for `tx` in `obj`: the size in force just before the first size from 8 to 50
// at which the text plus one blank is wider or higher than the control's box; 7 at the least and 49
// at the most. A control carrying the dynamic property "Appearance" = 0 is flat; any other control is
// three-dimensional and its box is 90 twips smaller each way. Nothing on `obj` is changed.
double ResizeMyFont(const QWidget* obj, const QString& tx);

// The same with the box given directly in twips (used by the overload above and by tests).
double ResizeMyFont(int widthTwips, int heightTwips, bool threeDimensional, const QFont& font, const QString& tx);

// For a caption that wraps at blanks onto more lines (WrapButton): the size in force just before the first
// size from 8 to 50 at which a word is wider than the box or the wrapped lines are higher; 7 at the least
// and 49 at the most. The box is given in pixels.
double ResizeMyFontWrapped(const QSize& boxPixels, const QFont& font, const QString& tx);

}  // namespace ui
