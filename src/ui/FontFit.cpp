// Fitting a text to a control: grows a measuring font from 8 to 50 points until the text overflows the box.
#include "ui/FontFit.h"

#include "ui/Geometry.h"

#include <QFontMetrics>
#include <QHash>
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

// A text fitted to a box in a face. The face is taken at one size: what it was set to before does not
// change the fit.
struct Adattamento {
    QString faccia, testo;
    int w = 0, h = 0;
    bool operator==(const Adattamento&) const = default;
};
size_t qHash(const Adattamento& a, size_t seed = 0) { return qHashMulti(seed, a.faccia, a.testo, a.w, a.h); }

// The fits already found. The live values are fitted again on every refresh, and a fit measures its text
// at up to 43 sizes, more than the rest of a refresh costs: the values a display shows repeat, and so
// does their fit. Forgotten with the measurer, and all at once when there are many.
QHash<Adattamento, double>& adattamenti() {
    static QHash<Adattamento, double> a;
    return a;
}
constexpr qsizetype AdattamentiRicordati = 1024;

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

void setTextMeasurer(TextMeasurer m) {
    misuratore() = std::move(m);
    adattamenti().clear();
}

double ResizeMyFont(int widthTwips, int heightTwips, bool threeDimensional, const QFont& font, const QString& tx) {
    const int margine = threeDimensional ? MargineBordo3D : 0;
    const int w = widthTwips - margine;
    const int h = heightTwips - margine;
    QFont faccia(font);
    faccia.setPointSizeF(DimensioneIniziale);
    const Adattamento chiave{faccia.key(), tx, w, h};
    if (const auto trovato = adattamenti().constFind(chiave); trovato != adattamenti().cend()) return *trovato;

    const TextMeasurer misura = misuratore() ? misuratore() : TextMeasurer(misuraConToolkit);
    const QString testo = tx + QLatin1Char(' ');  // keeps one blank's margin at the right
    const double punti = DimensioneInVigore(font, [&](const QFont& prova) {
        const QSize estensione = misura(prova, testo);
        return geom::twips(estensione.width()) > w || geom::twips(estensione.height()) > h;
    });
    if (adattamenti().size() >= AdattamentiRicordati) adattamenti().clear();
    adattamenti().insert(chiave, punti);
    return punti;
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
