// The general page: its controls, loading, proportional layout, texts and live refresh.
#include "pages/dashboard/FrmGenerale.h"
#include "pages/dashboard/DashboardPictures.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/ImageBox.h"
#include "ui/LanguageFont.h"
#include "ui/PictureBox.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

using namespace dashboard;

namespace {

// Shows the unit's live state on one page: lamps, injection times with a bar per injector,
// measured values, lambda gauges and the changeover switch. The constructor creates everything and
// ends in Form_Load; Form_Resize then places it from CalcolaLayoutGenerale and stores the measures
// the bars are drawn with. AggiornaStatoEcu and VisualizzazioneBarreTempoInj are separate
// refreshes, each taking its own reading from LeggiIngressiLive and copying a computed view to the
// controls. Fonts are fitted to label sizes, so fitting makes sense only after a layout, which
// impaginata_ records.
constexpr uint32_t Bianco = 16777215, Giallo = 65535, Ciano = 16776960, Arancio = 33023, Nero = 0;
constexpr uint32_t SfondoNumeroIniettore = 16761024;
constexpr int BordoCella = 5;

void place(QWidget* w, const Rett& r) { geom::place(w, r.Left, r.Top, r.Width, r.Height); }

QFrame* NuovaCornice(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return f;
}

// The text is left empty: CaricaLingua, a refresh or the caller fills it in. The size given here
// is only a start, as AdattaFont replaces it once the label has its final area.
QLabel* NuovaEtichetta(QWidget* parent, const char* name, Qt::Alignment align, double punti = 8) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSizeF(punti);
    l->setFont(f);
    l->setAlignment(align);
    l->setProperty("Appearance", 0);
    return l;
}

void ColoreTesto(QWidget* w, uint32_t colore) {
    if (w->palette().color(QPalette::WindowText) == geom::colour(colore)) return;   // set on every refresh
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, geom::colour(colore));
    w->setPalette(p);
}

Shape* NuovaCella(QWidget* parent, const char* name, uint32_t fill, uint32_t border) {
    auto* s = new Shape(parent, Shape::Rectangle);
    s->setObjectName(QLatin1String(name));
    s->setFillStyle(0);
    s->setFillColor(fill);
    s->setBorderColor(border);
    s->setBorderWidth(BordoCella);
    return s;
}

}  // namespace

FrmGenerale::FrmGenerale(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmGenerale"));
    setAutoFillBackground(true);

    // The lamp pictures are made once and kept, so a refresh only picks one through Icona. They
    // must exist before the icona helper below, which starts each lamp with ImgOffline.
    ImgOnline = IconaLampada(Lampada::Ciano);
    ImgEvOn = IconaLampada(Lampada::Gialla);
    ImgKeyOn = IconaLampada(Lampada::Rossa);
    ImgGasOn = IconaLampada(Lampada::Verde);
    // The four off pictures are the same grey image; QImage shares its pixels between copies, so
    // the extra names cost next to nothing.
    ImgOffline = ImgEvOff = ImgKeyOff = ImgGasOff = IconaLampada(Lampada::Grigia);

    FrmVisual = NuovaCornice(this, "FrmVisual");
    FrmInjBar = NuovaCornice(this, "FrmInjBar");
    FrmStatus = NuovaCornice(this, "FrmStatus");

    // ---- indicator frame
    auto icona = [&](const char* name) {
        auto* i = new ImageBox(FrmVisual);
        i->setObjectName(QLatin1String(name));
        i->setPicture(ImgOffline);
        return i;
    };
    ImgCom = icona("ImgCom");
    ImgKey = icona("ImgKey");
    ImgEv1 = icona("ImgEv1");
    ImgAlim = icona("ImgAlim");
    LblCom = NuovaEtichetta(FrmVisual, "LblCom", Qt::AlignLeft | Qt::AlignVCenter);
    LblKey = NuovaEtichetta(FrmVisual, "LblKey", Qt::AlignLeft | Qt::AlignVCenter);
    LblEv1 = NuovaEtichetta(FrmVisual, "LblEv1", Qt::AlignRight | Qt::AlignVCenter);
    LblAlim = NuovaEtichetta(FrmVisual, "LblAlim", Qt::AlignRight | Qt::AlignVCenter);

    BenShape = NuovaCella(FrmVisual, "BenShape", 255, Nero);
    GasShape = NuovaCella(FrmVisual, "GasShape", 65280, Nero);
    LabBenMs = NuovaEtichetta(FrmVisual, "LabBenMs", Qt::AlignCenter);
    LabGasMs = NuovaEtichetta(FrmVisual, "LabGasMs", Qt::AlignCenter);
    BenLabel = NuovaEtichetta(FrmVisual, "BenLabel", Qt::AlignCenter, 14);
    GasLabel = NuovaEtichetta(FrmVisual, "GasLabel", Qt::AlignCenter, 14);
    CmbInjectors = new QComboBox(FrmVisual);
    CmbInjectors->setObjectName(QStringLiteral("CmbInjectors"));
    // The height of a combo box depends on the style and font in use, so it is measured on the
    // real control and handed to the layout through Misure, before the first Form_Resize needs it.
    Misure.AltezzaCombo = geom::twips(CmbInjectors->sizeHint().height());
    // The signal comes for changes made by code as well as by the user, which is why
    // AggiornaSelezioni blocks it during its refill.
    connect(CmbInjectors, &QComboBox::currentIndexChanged, this, [this](int) { CmbInjectors_Click(); });

    // ---- bar frame
    for (int i = 0; i < 8; ++i) {
        // Eight rows always exist; VisualizzazioneBarreTempoInj shows as many as there are bars to
        // draw and hides the rest.
        auto* pct = new PictureBox(FrmInjBar);
        pct->setObjectName(QStringLiteral("PctInjLoad%1").arg(i));
        pct->setBorderStyle(0);
        // The same colour is passed to RettangoliBarra as background later, so the empty part of a
        // bar blends with the cleared picture.
        pct->setBackColor(ColoreFacciaPulsante());
        pct->cls();
        PctInjLoad[i] = pct;
        auto* num = NuovaEtichetta(FrmInjBar, "LblInjNum", Qt::AlignCenter, 10);
        // Replaces the plain name given by the helper, so that each of the numbers can be found by
        // its index, counted from 0, while its text counts from 1.
        num->setObjectName(QStringLiteral("LblInjNum%1").arg(i));
        num->setText(QString::number(i + 1));
        QPalette p = num->palette();
        // Only prepares the highlight colour; CmbInjectors_Click decides which number is filled
        // with it.
        p.setColor(QPalette::Window, geom::colour(SfondoNumeroIniettore));
        num->setPalette(p);
        LblInjNum[i] = num;
        // Starting places, one row every 480 twips: row 2 begins 960 below TopBarra0, and a height
        // of 390 leaves 90 between bars. Form_Resize replaces them.
        geom::place(pct, Misure.LeftBarra, Misure.TopBarra0 + i * 480, 3000, 390);
        geom::place(num, Misure.LeftNumIniettore, Misure.TopBarra0 + i * 480, Misure.LarghezzaNumIniettore,
                    Misure.AltezzaNumIniettore);
    }

    // ---- status frame: cells, gauges, values and captions, then the switch over them
    ShapeRPM = NuovaCella(FrmStatus, "ShapeRPM", Bianco, Nero);
    ShapeTemp1 = NuovaCella(FrmStatus, "ShapeTemp1", Giallo, Nero);
    ShapeTemp2 = NuovaCella(FrmStatus, "ShapeTemp2", Nero, Giallo);
    ShapeMap1 = NuovaCella(FrmStatus, "ShapeMap1", Ciano, Nero);
    ShapeMap2 = NuovaCella(FrmStatus, "ShapeMap2", Nero, Ciano);
    ShapeLambda1 = NuovaCella(FrmStatus, "ShapeLambda1", Arancio, Nero);
    ShapeLambda2 = NuovaCella(FrmStatus, "ShapeLambda2", Nero, Arancio);

    ImgLanda1 = NuovaScalaLambda(FrmStatus, "ImgLanda1");
    ImgLanda2 = NuovaScalaLambda(FrmStatus, "ImgLanda2");
    auto bordo = [&](const char* name) {
        auto* s = new Shape(FrmStatus, Shape::Rectangle);
        s->setObjectName(QLatin1String(name));
        return s;
    };
    shpBorder1 = bordo("shpBorder1");
    shpBorder2 = bordo("shpBorder2");
    shpLambda1 = NuovoCursoreLambda(FrmStatus, "shpLambda1", Shape::Square);
    shpLambda2 = NuovoCursoreLambda(FrmStatus, "shpLambda2", Shape::Square);

    LabelRPM = NuovaEtichetta(FrmStatus, "LabelRPM", Qt::AlignCenter, 14);
    LabelTemp1 = NuovaEtichetta(FrmStatus, "LabelTemp1", Qt::AlignCenter, 14);
    LabelTemp2 = NuovaEtichetta(FrmStatus, "LabelTemp2", Qt::AlignCenter, 14);
    LabelMap1 = NuovaEtichetta(FrmStatus, "LabelMap1", Qt::AlignCenter, 14);
    LabelMap2 = NuovaEtichetta(FrmStatus, "LabelMap2", Qt::AlignCenter, 14);
    LabelLambda1 = NuovaEtichetta(FrmStatus, "LabelLambda1", Qt::AlignCenter, 14);
    LabelLambda2 = NuovaEtichetta(FrmStatus, "LabelLambda2", Qt::AlignCenter, 14);
    // The second cell of each pair has a black filling, so its value takes the colour of the
    // cell's border; the default dark text would not be readable there.
    ColoreTesto(LabelTemp2, Giallo);
    ColoreTesto(LabelMap2, Ciano);
    ColoreTesto(LabelLambda2, Arancio);

    LabelDidaRPM = NuovaEtichetta(FrmStatus, "LabelDidaRPM", Qt::AlignCenter);
    LabelDidaTemp1 = NuovaEtichetta(FrmStatus, "LabelDidaTemp1", Qt::AlignCenter);
    LabelDidaTemp2 = NuovaEtichetta(FrmStatus, "LabelDidaTemp2", Qt::AlignCenter);
    LabelDidaMap1 = NuovaEtichetta(FrmStatus, "LabelDidaMap1", Qt::AlignCenter);
    LabelDidaMap2 = NuovaEtichetta(FrmStatus, "LabelDidaMap2", Qt::AlignCenter);
    LabelDidaLambda1 = NuovaEtichetta(FrmStatus, "LabelDidaLambda1", Qt::AlignCenter);
    LabelDidaLambda2 = NuovaEtichetta(FrmStatus, "LabelDidaLambda2", Qt::AlignCenter);
    LabelDidaSwitch = NuovaEtichetta(FrmStatus, "LabelDidaSwitch", Qt::AlignCenter);

    Interruttore.Crea(FrmStatus, FinestraLed::Generale, 60, 60);

    Contorno = new Shape(this, Shape::Rectangle);
    Contorno->setObjectName(QStringLiteral("Contorno"));
    Contorno->setBorderColor(Nero);

    // Stays at the end, because loading writes into the captions and measures the switch created
    // above.
    Form_Load();
}

// ---------------------------------------------------------------- loading and layout

void FrmGenerale::Form_Load() {
    // Runs before any layout, so impaginata_ should still be unset and no font is fitted to labels
    // that have no real size yet.
    CaricaLingua();
    FrmInjBar->show();
    FrmVisual->show();
    FrmStatus->show();
    Interruttore.Carica(ModMain::CartellaRadice + QStringLiteral("/lng/switch.bmp"));
    // Takes the size of the switch frame as created, before Form_Resize gives it another one.
    // Measured after a layout, it would feed an already scaled size back into the next
    // calculation.
    Misure.LarghezzaCornice = geom::widthTw(ShpLevelS);
    Misure.AltezzaCornice = geom::heightTw(ShpLevelS);
}

void FrmGenerale::resizeEvent(QResizeEvent*) { Form_Resize(); }

void FrmGenerale::Form_Resize() {
    const auto layout = CalcolaLayoutGenerale(geom::widthTw(this), geom::heightTw(this), Misure);
    if (!layout) return;  // too small for a sensible layout: keep the last one
    WaitCursor attesa;
    const LayoutGenerale& l = *layout;

    place(Contorno, l.Contorno);
    place(FrmVisual, l.FrmVisual);
    place(FrmInjBar, l.FrmInjBar);
    place(FrmStatus, l.FrmStatus);

    // These arrays follow the cell numbering of the layout: position c in each of them must mean
    // the same cell, and CellaLambda1 and CellaLambda2 must point at the lambda shapes, since they
    // index celle below.
    const std::array<Shape*, NumCelle> celle{ShapeRPM, ShapeTemp1, ShapeTemp2, ShapeMap1, ShapeMap2,
                                             ShapeLambda1, ShapeLambda2};
    const std::array<QLabel*, NumCelle> didascalie{LabelDidaRPM, LabelDidaTemp1, LabelDidaTemp2, LabelDidaMap1,
                                                   LabelDidaMap2, LabelDidaLambda1, LabelDidaLambda2};
    const std::array<QLabel*, NumCelle> valori{LabelRPM, LabelTemp1, LabelTemp2, LabelMap1, LabelMap2,
                                               LabelLambda1, LabelLambda2};
    for (int c = 0; c < NumCelle; ++c) {
        place(celle[c], l.Celle[c]);
        place(didascalie[c], l.Didascalie[c]);
        place(valori[c], l.Valori[c]);
    }
    const std::array<Shape*, 2> bordi{shpBorder1, shpBorder2}, cursori{shpLambda1, shpLambda2};
    const std::array<ImageBox*, 2> scale{ImgLanda1, ImgLanda2};
    for (int k = 0; k < 2; ++k) {
        // The border around a gauge repeats the colour and width of its cell, so that the two look
        // like one outline; a change made to the cell's border is picked up at the next layout.
        bordi[k]->setBorderColor(celle[k == 0 ? CellaLambda1 : CellaLambda2]->borderColor());
        bordi[k]->setBorderWidth(celle[k == 0 ? CellaLambda1 : CellaLambda2]->borderWidth());
        place(bordi[k], l.Lambda[k].Bordo);
        place(scale[k], l.Lambda[k].Scala);
        place(cursori[k], l.Lambda[k].Cursore);
    }

    // The frame and picture of the switch are placed from here, while its LEDs are left to
    // Interruttore, called once those two have their new places.
    place(ShpLevelS, l.ShpLevelS);
    place(ImgLogoS, l.ImgLogoS);
    Interruttore.PiazzaLed();
    place(LabelDidaSwitch, l.LabelDidaSwitch);

    place(ImgCom, l.ImgCom);
    place(ImgKey, l.ImgKey);
    place(ImgEv1, l.ImgEv1);
    place(ImgAlim, l.ImgAlim);
    place(LblCom, l.LblCom);
    place(LblKey, l.LblKey);
    place(LblEv1, l.LblEv1);
    place(LblAlim, l.LblAlim);
    place(BenShape, l.BenShape);
    place(GasShape, l.GasShape);
    place(LabBenMs, l.LabBenMs);
    place(LabGasMs, l.LabGasMs);
    place(BenLabel, l.BenLabel);
    place(GasLabel, l.GasLabel);
    place(CmbInjectors, l.CmbInjectors);

    for (int i = 0; i < 8; ++i) {
        place(PctInjLoad[i], l.PctInjLoad[i]);
        place(LblInjNum[i], l.LblInjNum[i]);
    }
    // Kept for VisualizzazioneBarreTempoInj, which builds its drawing geometry from them. The bars
    // are not redrawn here: the next refresh finds other rectangles or another image and paints
    // them.
    X0 = l.X0;
    Y1 = l.Y1;
    Y2 = l.Y2;
    Y3 = l.Y3;

    // From now on CaricaLingua may refit the fonts itself. The fitting comes last because it
    // measures against the label sizes just set.
    impaginata_ = true;
    AdattaFontEtichette();
}

void FrmGenerale::AdattaFontEtichette() {
    // These captions change seldom and are refitted when they do, so their present text is enough
    // and no sample is given.
    for (QLabel* label : {LabelDidaRPM, LblAlim, LblCom, LblEv1, LblKey, LabBenMs, LabelDidaLambda1, LabelDidaLambda2,
                          LabelDidaMap1, LabelDidaMap2, LabelDidaSwitch, LabelDidaTemp1, LabelDidaTemp2, LabGasMs,
                          BenLabel, GasLabel})
        AdattaFont(label);
    // The values change on every refresh while their font is fitted here only: each is fitted to the
    // widest text it can show as well as to the one it shows now, so that no later value is clipped.
    const QString pressione = ModGlobFunct::FormattaDecimali(-8888, 2), tensione = ModGlobFunct::FormattaDecimali(8888, 2);
    // The samples stand for the longest values expected: four digits for the engine speed, a sign
    // and three digits for a temperature. A value that could grow longer needs a longer sample
    // here, because AggiornaStatoEcu sets these texts without fitting them again.
    AdattaFont(LabelRPM, QStringLiteral("8888"));
    AdattaFont(LabelTemp1, QStringLiteral("-128"));
    AdattaFont(LabelTemp2, QStringLiteral("-128"));
    AdattaFont(LabelMap1, pressione);
    AdattaFont(LabelMap2, pressione);
    AdattaFont(LabelLambda1, tensione);
    AdattaFont(LabelLambda2, tensione);
}

void FrmGenerale::AdattaFont(QLabel* label, const QString& campione) {
    // The size is worked out for the present text and, if a sample is given, for the sample too,
    // and the smaller one wins: 14 for the text and 11.5 for the sample give 11.5. An empty sample
    // means that the text alone decides.
    double punti = ResizeMyFont(label, label->text());
    if (!campione.isEmpty()) punti = std::min(punti, ResizeMyFont(label, campione));
    if (label->font().pointSizeF() == punti) return;
    // Starts from the label's own font so that the face and the bold set elsewhere survive; only
    // the size changes.
    QFont f = label->font();
    f.setPointSizeF(punti);
    label->setFont(f);
}

double FrmGenerale::ResizeMyFont(const QWidget* Obj, const QString& Tx) const { return ui::ResizeMyFont(Obj, Tx); }

// ---------------------------------------------------------------- lambda gauges

void FrmGenerale::PiazzaLaLambda(Shape* ShpLam, Shape* ShpBor, ImageBox* ShpGra, Shape* ShpCur) {
    ShpBor->setBorderColor(ShpLam->borderColor());
    ShpBor->setBorderStyle(ShpLam->borderStyle());
    ShpBor->setBorderWidth(ShpLam->borderWidth());
    // The cell is copied in twips before anything moves, because ShpLam is itself given a new
    // place below and all four rectangles must come from the same starting cell.
    const Rett cella{double(geom::twips(ShpLam->x())), double(geom::twips(ShpLam->y())), double(geom::widthTw(ShpLam)),
                     double(geom::heightTw(ShpLam))};
    const Indicatore g = PiazzaIndicatore(cella, ShpLam->borderWidth());
    place(ShpBor, g.Bordo);
    place(ShpLam, g.Cella);
    place(ShpGra, g.Scala);
    place(ShpCur, g.Cursore);
}

void FrmGenerale::MoveLaLambda(int32_t Landa, ImageBox* ShpGra, Shape* ShpCur, int32_t Minimo, int32_t Massimo) {
    // Tests the cursor's own hidden flag, which does not depend on the page being on screen, so
    // the cursor is ready when the page is next shown.
    if (ShpCur->isHidden()) ShpCur->show();
    // Works on the scale as it is placed now, so a cursor moved before a resize is put right by
    // the next refresh that asks for Muovi.
    const auto left = LeftCursoreGenerale(geom::twips(ShpGra->x()), geom::widthTw(ShpGra), geom::widthTw(ShpCur), Landa,
                                          Minimo, Massimo);
    // A scale whose ends coincide gives no place: the cursor stays where it was.
    if (left) ShpCur->move(geom::px(*left), ShpCur->y());
}

// ---------------------------------------------------------------- injection times and bars

void FrmGenerale::VisualizzazioneBarreTempoInj() {
    const IngressiLive in = LeggiIngressiLive();
    // The chosen list index goes along, so the two large times can follow the choice; it is -1
    // while the list is empty.
    const VistaTempi t = CalcolaTempi(in, CmbInjectors->currentIndex(), Lingue.Voce(90));
    BenLabel->setText(t.Benzina);
    GasLabel->setText(t.Gas);
    ColoreTesto(GasLabel, t.ColoreGas);

    // Both times share the size that fits the petrol text.
    AdattaFont(BenLabel);
    // Copying the size, rather than fitting the gas text by itself, keeps the pair equal; the test
    // avoids a needless font change on each refresh.
    if (GasLabel->font().pointSizeF() != BenLabel->font().pointSizeF()) {
        QFont f = GasLabel->font();
        f.setPointSizeF(BenLabel->font().pointSizeF());
        GasLabel->setFont(f);
    }

    // The width of the first bar is the measure for all of them, so equal times give equal lengths
    // in every row.
    const double larghezza = geom::widthTw(PctInjLoad[0]);
    for (int i = 0; i < t.NumeroBarre; ++i) {
        // A time that is missing in this reading leaves the stored length as it was, so the bar
        // holds its last value instead of dropping to zero.
        if (t.Benzine[i]) LunghezzaBenzina[i] = LunghezzaBarra(larghezza, *t.Benzine[i]);
        if (t.Gasi[i]) LunghezzaGas[i] = LunghezzaBarra(larghezza, *t.Gasi[i]);
    }
    const uint32_t sfondo = ColoreFacciaPulsante();
    const GeometriaBarre g{X0, Y1, Y2, Y3};
    for (int i = 0; i < 8; ++i) {
        if (i < t.NumeroBarre) {
            const auto rettangoli = RettangoliBarra(g, geom::widthTw(PctInjLoad[i]), LunghezzaBenzina[i], ColoreBenzina,
                                                    ContornoBenzina, ContornoGas, LunghezzaGas[i], ColoreGas, sfondo);
            // A bar is painted only if its rectangles differ from the last ones or its image is no
            // longer the one painted then. The cache key of a QImage changes when its pixels are
            // altered or the image is replaced, so a cleared or recreated picture is painted again
            // even with equal times.
            if (barreDisegnate_[i] != BarraDisegnata{rettangoli, PctInjLoad[i]->image().cacheKey()}) {
                DisegnaRettangoli(PctInjLoad[i], rettangoli);
                // The key is read again after the drawing, which has changed it. Storing the
                // earlier key would make the comparison fail, and each refresh would repaint each
                // bar.
                barreDisegnate_[i] = BarraDisegnata{rettangoli, PctInjLoad[i]->image().cacheKey()};
            }
            LblInjNum[i]->show();
            PctInjLoad[i]->show();
        } else {
            // Rows beyond NumeroBarre are hidden, number and bar together; their stored lengths
            // and drawing records stay untouched.
            LblInjNum[i]->hide();
            PctInjLoad[i]->hide();
        }
    }
}

// Converts the six rectangles one for one, keeping their order, and hands them over in a single
// call.
void FrmGenerale::DisegnaRettangoli(PictureBox* Barra, const std::array<RettangoloBarra, 6>& rettangoli) {
    std::array<PictureBox::Box, 6> boxes;
    std::transform(rettangoli.begin(), rettangoli.end(), boxes.begin(), [](const RettangoloBarra& r) {
        return PictureBox::Box{double(r.X1), double(r.Y1), double(r.X2), double(r.Y2), r.Colore, r.Pieno};
    });
    Barra->drawBoxes(boxes);
}

// ---------------------------------------------------------------- unit state

const QImage& FrmGenerale::Icona(Lampada l) const {
    // Grey leaves the switch and meets the final return, which also covers a value outside the
    // enumeration.
    switch (l) {
    case Lampada::Ciano: return ImgOnline;
    case Lampada::Gialla: return ImgEvOn;
    case Lampada::Rossa: return ImgKeyOn;
    case Lampada::Verde: return ImgGasOn;
    case Lampada::Grigia: break;
    }
    return ImgOffline;
}

QString FrmGenerale::Testo(Dicitura d) const {
    // The view names a caption by its Dicitura and the words are looked up here, so the
    // calculation stays free of language. Nessuna ends in the text for an unavailable value.
    switch (d) {
    case Dicitura::ECUPlugON: return Str_ECUPlugON;
    case Dicitura::ECUPlugOFF: return Str_ECUPlugOFF;
    case Dicitura::EVGAsON: return Str_EVGAsON;
    case Dicitura::EVGAsOFF: return Str_EVGAsOFF;
    case Dicitura::KeyON: return Str_KeyON;
    case Dicitura::KeyOFF: return Str_KeyOFF;
    case Dicitura::Petrol: return Str_Petrol;
    case Dicitura::Gas: return Str_Gas;
    case Dicitura::Nessuna: break;
    }
    return NonDisponibile;
}

void FrmGenerale::ImpostaDidascalia(QLabel* label, const QString& text) {
    // Called for each lamp on every refresh: an equal text ends here, so the font is measured only
    // when the caption really changes.
    if (label->text() == text) return;
    label->setText(text);
    // Every lamp caption follows its text at once (not only the fuel's), so that a caption set after
    // the layout, or in another language, is never left clipped.
    if (label == LblAlim) LblAlim_Change();
    else AdattaFont(label);
}

void FrmGenerale::LblAlim_Change() { AdattaFont(LblAlim); }

void FrmGenerale::AggiornaStatoEcu() {
    // The same reading gives the view and, further down, the probe limits for the cursors, so a
    // value is never placed on the scale of another reading.
    const IngressiLive in = LeggiIngressiLive();
    const VistaStatoEcu v = CalcolaStatoEcu(in);
    ImgCom->setPicture(Icona(v.Com));
    ImpostaDidascalia(LblCom, Testo(v.LblCom));
    ImgEv1->setPicture(Icona(v.Ev));
    ImpostaDidascalia(LblEv1, Testo(v.LblEv));
    ImgKey->setPicture(Icona(v.Key));
    ImpostaDidascalia(LblKey, Testo(v.LblKey));
    ImgAlim->setPicture(Icona(v.Alim));
    ImpostaDidascalia(LblAlim, Testo(v.LblAlim));

    // Only the texts change here; the fonts already leave room for the samples used in
    // AdattaFontEtichette.
    LabelRPM->setText(v.Rpm);
    LabelMap1->setText(v.Map1);
    LabelMap2->setText(v.Map2);
    LabelTemp1->setText(v.Temp1);
    LabelTemp2->setText(v.Temp2);

    // The parts of both gauges that appear and vanish together. The two cursors are missing
    // because their visibility follows the cursor action of each probe.
    const std::array<QWidget*, 10> gauge{ShapeLambda1, ShapeLambda2, LabelLambda1,     LabelLambda2,     ImgLanda1,
                                         ImgLanda2,    shpBorder1,   shpBorder2,       LabelDidaLambda1, LabelDidaLambda2};
    // The values are reset along with the hiding, so that no old reading remains in the labels,
    // and the early return keeps the cursors from being moved.
    if (!v.GaugeVisibili) {
        LabelLambda1->setText(NonDisponibile);
        LabelLambda2->setText(NonDisponibile);
        shpLambda1->hide();
        shpLambda2->hide();
        for (QWidget* w : gauge) w->hide();
        return;
    }
    for (QWidget* w : gauge) w->show();
    // Pairs a probe's view with its controls so that one loop serves both; the reference points
    // into v, which lives until the method ends.
    struct Gauge {
        const VistaLambda& vista;
        QLabel* testo;
        ImageBox* scala;
        Shape* cursore;
    };
    for (const Gauge& g : {Gauge{v.Lambda1, LabelLambda1, ImgLanda1, shpLambda1},
                           Gauge{v.Lambda2, LabelLambda2, ImgLanda2, shpLambda2}}) {
        g.testo->setText(g.vista.Testo);
        // Muovi also shows a hidden cursor, while Lascia changes neither its place nor its
        // visibility.
        switch (g.vista.Cursore) {
        case AzioneCursore::Nascondi: g.cursore->hide(); break;
        case AzioneCursore::Muovi:
            MoveLaLambda(g.vista.Valore, g.scala, g.cursore, in.SondaMinimo, in.SondaMassimo);
            break;
        case AzioneCursore::Lascia: break;
        }
    }
}

// ---------------------------------------------------------------- switch

void FrmGenerale::CaricaImgCommutatore(const QString& PathImg) { Interruttore.CaricaImgCommutatore(PathImg); }

void FrmGenerale::VisualizzaStatoCommutatore() { Interruttore.VisualizzaStatoCommutatore(); }

// ---------------------------------------------------------------- injector list

void FrmGenerale::AggiornaSelezioni() {
    // Must be read before the refill, since clearing the list resets its index to -1.
    const int ricordato = CmbInjectors->currentIndex();
    std::optional<int32_t> n;
    if (ModBlck::Blocchi.size() > static_cast<size_t>(BloccoConfigurazione))
        n = Elemento(ModBlck::Blocchi[BloccoConfigurazione].Val, el::NumCilindri);
    const QStringList voci = VociIniettori(n);
    // The old choice and the new number of entries decide what is selected, because the remembered
    // index may not exist in the new list.
    const int scelto = IndiceDopoRiempimento(ricordato, static_cast<int>(voci.size()));
    {
        // The refill itself is not a choice; the choice below is.
        const QSignalBlocker blocco(CmbInjectors);
        CmbInjectors->clear();
        CmbInjectors->addItems(voci);
        // Adding entries to an empty combo box selects the first one by itself, so the wanted
        // index is set after the filling.
        CmbInjectors->setCurrentIndex(scelto);
    }
    // With the signals blocked nobody has been told of the choice, so the highlight is brought up
    // to date by a direct call, even if the index is the same as before.
    if (scelto >= 0) CmbInjectors_Click();
}

void FrmGenerale::CmbInjectors_Click() {
    const int scelto = CmbInjectors->currentIndex();
    for (int i = 0; i < 8; ++i) {
        // List position and row share the index from 0: choosing position 2 marks the label that
        // reads 3. An index of -1 equals no row and clears them all.
        const bool evidenziato = i == scelto;
        LblInjNum[i]->setAutoFillBackground(evidenziato);
        LblInjNum[i]->setFrameStyle(evidenziato ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    }
}

// ---------------------------------------------------------------- texts

void FrmGenerale::CaricaLingua() {
    const QString gen = QStringLiteral("[FrmGenerale]");
    // The lamp words are only stored, because the state decides which one is shown. The next
    // AggiornaStatoEcu finds that the text differs and both replaces and refits the caption.
    Str_ECUPlugON = Lingue.VoceSezione(gen, 1);
    Str_ECUPlugOFF = Lingue.VoceSezione(gen, 2);
    Str_EVGAsON = Lingue.VoceSezione(gen, 3);
    Str_EVGAsOFF = Lingue.VoceSezione(gen, 4);
    Str_KeyON = Lingue.VoceSezione(gen, 5);
    Str_KeyOFF = Lingue.VoceSezione(gen, 6);
    Str_Petrol = Lingue.VoceSezione(gen, 7);
    Str_Gas = Lingue.VoceSezione(gen, 8);
    LabelDidaSwitch->setText(Lingue.VoceSezione(gen, 9));

    const QString bar = QStringLiteral("[FrmBar]");
    // The order is that of the entries in the section, counted from 1: LabBenMs at index 3 takes
    // entry 4. It differs from the cell order in Form_Resize, where the temperatures come before
    // the pressures.
    const std::array<QLabel*, 9> didascalie{LabelDidaRPM,   LabelDidaMap1,  LabelDidaMap2,    LabBenMs,        LabGasMs,
                                            LabelDidaTemp1, LabelDidaTemp2, LabelDidaLambda1, LabelDidaLambda2};
    for (int k = 0; k < 9; ++k) didascalie[k]->setText(Lingue.VoceSezione(bar, k + 1));

    // Must precede the refitting, since the sizes depend on the face that the new language uses.
    ModMain::ImpostaFontForm(this);
    // New texts in a new face would keep sizes fitted to the old ones: fit them again once laid out.
    if (impaginata_) AdattaFontEtichette();
}
