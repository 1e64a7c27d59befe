// Fitting a text to a control: grows a measuring font from 8 to 50 points until the text overflows the box.
#include "ui/FontFit.h"

#include "ui/Geometry.h"

#include <QFontMetrics>
#include <QRect>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

constexpr double DimensioneIniziale = 7;
constexpr int DimensioneMinimaProvata = 8;
constexpr int DimensioneMassimaProvata = 50;
constexpr int MargineBordo3D = 90;  // twips taken by the border drawn inside a three-dimensional control

QSize misuraConToolkit(const QFont& font, const QString& text) { return QFontMetrics(font).size(0, text); }

TextMeasurer& misuratore() {
    static TextMeasurer m;
    return m;
}

// Grows the font from 8 to 50 points and returns the size in force before the first that overflows.
double DimensioneInVigore(const QFont& font, const std::function<bool(const QFont&)>& sborda) {
    QFont prova(font);
    prova.setPointSizeF(DimensioneIniziale);
    double inVigore = prova.pointSizeF();
    for (int s = DimensioneMinimaProvata; s <= DimensioneMassimaProvata; ++s) {
        inVigore = prova.pointSizeF();
        prova.setPointSizeF(s);
        if (sborda(prova)) break;
    }
    return inVigore;
}

}  // namespace

void setTextMeasurer(TextMeasurer m) { misuratore() = std::move(m); }

double ResizeMyFont(int widthTwips, int heightTwips, bool threeDimensional, const QFont& font, const QString& tx) {
    const int margine = threeDimensional ? MargineBordo3D : 0;
    const int w = widthTwips - margine;
    const int h = heightTwips - margine;
    const TextMeasurer misura = misuratore() ? misuratore() : TextMeasurer(misuraConToolkit);

    const QString testo = tx + QLatin1Char(' ');  // keeps one blank's margin at the right
    return DimensioneInVigore(font, [&](const QFont& prova) {
        const QSize estensione = misura(prova, testo);
        return geom::twips(estensione.width()) > w || geom::twips(estensione.height()) > h;
    });
}

double ResizeMyFontWrapped(const QSize& box, const QFont& font, const QString& tx) {
    const auto sborda = [&](const QFont& f) {
        const QFontMetrics fm(f);
        for (const QString& parola : tx.split(QLatin1Char(' ')))
            if (fm.horizontalAdvance(parola) > box.width()) return true;
        const QRect righe = fm.boundingRect(QRect(0, 0, box.width(), 1 << 20), Qt::TextWordWrap, tx);
        return righe.height() > box.height();
    };
    return DimensioneInVigore(font, sborda);
}

double ResizeMyFont(const QWidget* obj, const QString& tx) {
    const QVariant aspetto = obj->property("Appearance");
    const bool treD = !aspetto.isValid() || aspetto.toInt() == 1;
    return ResizeMyFont(geom::widthTw(obj), geom::heightTw(obj), treD, obj->font(), tx);
}

}  // namespace ui
