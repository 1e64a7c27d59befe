// The status bar: its controls, captions, layout and live refresh.
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/DashboardPictures.h"
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/ImageBox.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

using namespace dashboard;

namespace {

// Builds the bar's captions, value boxes and lambda gauges once, then keeps them placed, worded
// and current. The constructor creates the controls and ends in CaricaLingua; each resize goes
// through Form_Resize, which takes rectangles in twips from CalcolaLayoutBarra and then refits the
// captions. VisulizzaBarraVariabili is the refresh: it takes one reading from LeggiIngressiLive,
// has CalcolaBarra turn it into texts, colours and cursor actions, and copies those to the
// controls. Box and Label supply the shared index order that ties the controls to the layout.
constexpr double DidascaliaProgetto = 8, DidascaliaMinima = 6;   // caption sizes, points
// Colours are numbers with red in the lowest byte: Rosso is 255, and Arancio, 33023, is hex
// 0080FF, that is red 255, green 128, blue 0.
constexpr uint32_t Bianco = 16777215, Ciano = 16776960, Rosso = 255, Verde = 65280, Arancio = 33023,
                   Giallo = 65535, Magenta = 16711935, Nero = 0;

void place(QWidget* w, const Rett& r) { geom::place(w, r.Left, r.Top, r.Width, r.Height); }

// A line edit paints its field with Base and its characters with Text; the labels below use Window
// and WindowText instead, so this helper suits only the boxes.
void Colori(QWidget* w, uint32_t sfondo, uint32_t testo) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, geom::colour(sfondo));
    p.setColor(QPalette::Text, geom::colour(testo));
    w->setPalette(p);
}

void ColoreTesto(QLineEdit* w, uint32_t testo) {
    // Runs on every refresh, so an unchanged colour returns before a new palette makes the box
    // repaint.
    if (w->palette().color(QPalette::Text) == geom::colour(testo)) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Text, geom::colour(testo));
    w->setPalette(p);
}

void DimensioneFont(QWidget* w, double punti) {
    // Setting a font makes the widget recompute its size hint and repaint, so an equal size is
    // left alone.
    if (w->font().pointSizeF() == punti) return;
    QFont f = w->font();
    f.setPointSizeF(punti);
    w->setFont(f);
}

// Lights or clears a caption's back colour (the fuel in use).
void Evidenzia(QLabel* l, bool acceso) {
    // The colour itself is set once in the constructor; only the filling is switched, and the
    // caption shows its parent's background when it is off.
    if (l->autoFillBackground() != acceso) l->setAutoFillBackground(acceso);
}

}  // namespace

FrmBar::FrmBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmBar"));
    resize(geom::px(12000), geom::px(AltezzaProgetto));
    FrmBarCornice = new QFrame(this);
    FrmBarCornice->setObjectName(QStringLiteral("FrmBarCornice"));
    FrmBarCornice->setFrameStyle(QFrame::Box | QFrame::Sunken);

    auto etichetta = [&](const char* name) {
        auto* l = new QLabel(FrmBarCornice);
        l->setObjectName(QLatin1String(name));
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        f.setPointSizeF(DidascaliaProgetto);
        l->setFont(f);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setWordWrap(true);
        l->setProperty("Appearance", 0);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        return l;
    };
    // Captions first so that the scales and boxes lie over their lower part.
    LblBarRpm = etichetta("LblBarRpm");
    LblBarPre = etichetta("LblBarPre");
    LblBarVac = etichetta("LblBarVac");
    LblBarIpt = etichetta("LblBarIpt");
    LblBarIGa = etichetta("LblBarIGa");
    LblBarLam = etichetta("LblBarLam");
    LblBarLam1 = etichetta("LblBarLam1");
    LblBarlTVa = etichetta("LblBarlTVa");
    LblBarlTGa = etichetta("LblBarlTGa");
    LblBarLamOut = etichetta("LblBarLamOut");
    LblBarLamOut1 = etichetta("LblBarLamOut1");
    // Only these two captions are ever highlighted. The colour stays unseen until Evidenzia turns
    // the background filling on.
    for (auto [l, c] : {std::pair{LblBarIpt, Rosso}, std::pair{LblBarIGa, Verde}}) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, geom::colour(c));
        l->setPalette(p);
    }

    auto casella = [&](const char* name, uint32_t sfondo, uint32_t testo) {
        auto* t = new QLineEdit(FrmBarCornice);
        t->setObjectName(QLatin1String(name));
        t->setReadOnly(true);
        // The boxes only display, so they must not take the keyboard focus: key releases are meant
        // for keyReleaseEvent.
        t->setFocusPolicy(Qt::NoFocus);
        t->setAlignment(Qt::AlignCenter);
        t->setProperty("Appearance", 1);
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        f.setPointSizeF(12);
        t->setFont(f);
        // Gives the box a defined text until the first refresh writes a value.
        t->setText(NonDisponibile);
        Colori(t, sfondo, testo);
        return t;
    };
    TxtBarRpm = casella("TxtBarRpm", Bianco, Nero);
    TxtBarPre = casella("TxtBarPre", Ciano, Nero);
    TxtBarVac = casella("TxtBarVac", Nero, Ciano);
    TxtBarIpt = casella("TxtBarIpt", Rosso, Nero);
    TxtBarIGa = casella("TxtBarIGa", Verde, Nero);
    TxtBarLam = casella("TxtBarLam", Arancio, Nero);
    TxtBarLam1 = casella("TxtBarLam1", Nero, Arancio);
    TxtBarlTVa = casella("TxtBarlTVa", Giallo, Nero);
    TxtBarLamOut = casella("TxtBarLamOut", Magenta, Nero);
    TxtBarlTGa = casella("TxtBarlTGa", Nero, Giallo);
    TxtBarLamOut1 = casella("TxtBarLamOut1", Nero, Magenta);
    // The lambda outputs share their places with the temperatures and show only on the lambda page.
    for (QWidget* w : {static_cast<QWidget*>(TxtBarLamOut), static_cast<QWidget*>(TxtBarLamOut1),
                       static_cast<QWidget*>(LblBarLamOut), static_cast<QWidget*>(LblBarLamOut1)})
        w->hide();

    ImgLanda1 = NuovaScalaLambda(FrmBarCornice, "ImgLanda1");
    ImgLanda2 = NuovaScalaLambda(FrmBarCornice, "ImgLanda2");
    shpLambda1 = NuovoCursoreLambda(FrmBarCornice, "shpLambda1", Shape::Rectangle);
    shpLambda2 = NuovoCursoreLambda(FrmBarCornice, "shpLambda2", Shape::Rectangle);

    // Has to come last: it writes to every caption and, through AdattaDidascalie, reads the boxes
    // and the scales as well.
    CaricaLingua();
}

// The order is a contract: element b here, element b of Label and entry b of the layout's Box and
// Label belong together, and BoxLam and BoxLam1 have to point at TxtBarLam and TxtBarLam1. A new
// control goes at the same position in both arrays.
std::array<QLineEdit*, NumBoxBarra> FrmBar::Box() const {
    return {TxtBarRpm, TxtBarPre, TxtBarVac, TxtBarIpt, TxtBarIGa, TxtBarLam, TxtBarLam1, TxtBarlTVa, TxtBarlTGa,
            TxtBarLamOut, TxtBarLamOut1};
}

std::array<QLabel*, NumBoxBarra> FrmBar::Label() const {
    return {LblBarRpm, LblBarPre, LblBarVac, LblBarIpt, LblBarIGa, LblBarLam, LblBarLam1, LblBarlTVa, LblBarlTGa,
            LblBarLamOut, LblBarLamOut1};
}

// ---------------------------------------------------------------- texts and layout

void FrmBar::CaricaLingua() {
    const QString marker = QStringLiteral("[FrmBar2]");
    // The language section has its own order, with the temperatures before the lambda values, so
    // Label() cannot be used here. LblBarlTVa is at index 5 and reads entry 6, although it is
    // eighth in Label().
    const std::array<QLabel*, 11> ordine{LblBarRpm,  LblBarPre,  LblBarVac,  LblBarIpt,    LblBarIGa,    LblBarlTVa,
                                         LblBarlTGa, LblBarLam,  LblBarLam1, LblBarLamOut, LblBarLamOut1};
    for (int k = 0; k < 11; ++k) ordine[k]->setText(Lingue.VoceSezione(marker, k + 1));
    // The font goes in before the fitting, because AdattaDidascalie measures with the font each
    // label has at that moment.
    ModMain::ImpostaFontForm(this);
    AdattaDidascalie();
}

void FrmBar::resizeEvent(QResizeEvent*) { Form_Resize(); }

void FrmBar::Form_Resize() {
    // A window without area gives nothing to lay out, so the controls keep their last places.
    if (width() <= 0 || height() <= 0) return;
    const LayoutBarra l = CalcolaLayoutBarra(geom::widthTw(this), geom::heightTw(this));
    place(FrmBarCornice, l.Cornice);
    const auto box = Box();
    const auto label = Label();
    for (int b = 0; b < NumBoxBarra; ++b) {
        place(box[b], l.Box[b]);
        place(label[b], l.Label[b]);
    }
    place(ImgLanda1, l.Scala1);
    place(shpLambda1, l.Cursore1);
    place(ImgLanda2, l.Scala2);
    place(shpLambda2, l.Cursore2);
    // Comes after all the placing, since the room for a caption is worked out from the new
    // positions.
    AdattaDidascalie();
}

void FrmBar::AdattaDidascalie() {
    // A caption may wrap at its words; it must end above what lies under it (its box, or the lambda
    // scale), so a long text in a narrow bar takes a smaller size, never more than the designed one.
    const auto box = Box();
    const auto label = Label();
    for (int b = 0; b < NumBoxBarra; ++b) {
        QLabel* l = label[b];
        const QWidget* sotto = b == BoxLam ? static_cast<QWidget*>(ImgLanda1)
                             : b == BoxLam1 ? static_cast<QWidget*>(ImgLanda2)
                                            : static_cast<QWidget*>(box[b]);
        // The room is the smaller of the label's own height and the gap down to the widget below:
        // a label 30 high at y 2 over a scale at y 20 has 18. Before the first layout a box and
        // its caption share the same y, the gap is 0 and the caption is skipped.
        const int altezza = std::min(l->height(), sotto->y() - l->y()), larghezza = l->width();
        if (altezza <= 0 || larghezza <= 0) continue;
        QFont f = l->font();
        // Stands when no size fits, so a text that is too long is shown at 6 points.
        double punti = DidascaliaMinima;
        // Tries 8, 7.5, 7, 6.5 and 6 from the largest down and keeps the first that fits. Starting
        // from the designed size, not the current one, lets a caption grow again when the bar
        // widens.
        for (double s = DidascaliaProgetto; s >= DidascaliaMinima; s -= 0.5) {
            f.setPointSizeF(s);
            // The height is practically unlimited so that the result tells how tall the wrapped
            // text becomes. The width is tested too, because a single word wider than the column
            // cannot be wrapped.
            const QRect r = QFontMetrics(f).boundingRect(QRect(0, 0, larghezza, 100000),
                                                         Qt::AlignHCenter | Qt::TextWordWrap, l->text());
            if (r.height() <= altezza && r.width() <= larghezza) {
                punti = s;
                break;
            }
        }
        DimensioneFont(l, punti);
    }
}

// The base class is not called, so the event stays accepted and does not travel on to the parent
// widget.
void FrmBar::keyReleaseEvent(QKeyEvent* e) { ModMain::GestisciTasto(static_cast<int16_t>(e->key())); }

// ---------------------------------------------------------------- refresh

void FrmBar::MuoviCursoreLambda(int32_t v, ImageBox* I, Shape* S, int32_t m, int32_t M) {
    // isHidden tells whether the cursor itself was hidden, not whether its window is on screen, so
    // this also works while the bar is not shown.
    if (S->isHidden()) S->show();
    // The place is computed in twips from the scale's current position and the two widths, then
    // converted to pixels; only x changes, y stays as the layout set it.
    const auto left = LeftCursoreBarra(geom::twips(I->x()), geom::widthTw(I), geom::widthTw(S), v, m, M);
    // A probe whose scale ends coincide gives no place: the cursor stays where it was.
    if (left) S->move(geom::px(*left), S->y());
}

void FrmBar::VisulizzaBarraVariabili() {
    // One reading serves the whole refresh, so the texts, the cursors and the probe limits used
    // below agree with each other.
    const IngressiLive in = LeggiIngressiLive();
    const VistaBarra v = CalcolaBarra(in, Lingue.Voce(90));

    TxtBarRpm->setText(v.Rpm);
    TxtBarPre->setText(v.Pre);
    TxtBarVac->setText(v.Vac);
    TxtBarlTVa->setText(v.TVa);
    TxtBarlTGa->setText(v.TGa);

    TxtBarIpt->setText(v.Tempi.Benzina);
    TxtBarIGa->setText(v.Tempi.Gas);
    // The texts must already be set, because the unavailable text is measured to find its size.
    // With real times the box goes back to the size of TxtBarRpm, and the gas box then copies the
    // petrol one so that the pair matches.
    DimensioneFont(TxtBarIpt, v.Tempi.NonDisponibili ? ui::ResizeMyFont(TxtBarIpt, TxtBarIpt->text())
                                                     : TxtBarRpm->font().pointSizeF());
    DimensioneFont(TxtBarIGa, TxtBarIpt->font().pointSizeF());

    Evidenzia(LblBarIGa, v.EvidenziaIGa);
    Evidenzia(LblBarIpt, v.EvidenziaIpt);
    ColoreTesto(TxtBarIGa, v.Tempi.ColoreGas);

    // Without the lambda group the texts are reset before hiding, so no old value is left in the
    // boxes, and the probe loop below is not reached.
    if (!v.GruppoLambda) {
        TxtBarLam->setText(NonDisponibile);
        TxtBarLam1->setText(NonDisponibile);
        TxtBarLamOut->setText(NonDisponibile);
        TxtBarLamOut1->setText(NonDisponibile);
        for (QWidget* w : std::initializer_list<QWidget*>{TxtBarLam, TxtBarLam1, shpLambda1, ImgLanda1, shpLambda2,
                                                          ImgLanda2, LblBarLam, LblBarLam1})
            w->hide();
        return;
    }
    // The scales and cursors are left out on purpose: ScalaVisibile and the cursor action decide
    // about them for each probe.
    for (QWidget* w : std::initializer_list<QWidget*>{LblBarLam, LblBarLam1, TxtBarLam, TxtBarLam1}) w->show();
    // Holds a reference into v, which outlives the loop, so nothing is copied for the vista.
    struct Sonda {
        const VistaLambda& vista;
        QLineEdit* testo;
        QLineEdit* uscita;
        ImageBox* scala;
        Shape* cursore;
    };
    for (const Sonda& s : {Sonda{v.Lambda1, TxtBarLam, TxtBarLamOut, ImgLanda1, shpLambda1},
                           Sonda{v.Lambda2, TxtBarLam1, TxtBarLamOut1, ImgLanda2, shpLambda2}}) {
        s.testo->setText(s.vista.Testo);
        s.uscita->setText(s.vista.TestoUscita);
        s.scala->setVisible(s.vista.ScalaVisibile);
        // Lascia keeps both position and visibility, so a cursor hidden earlier comes back only
        // with Muovi.
        switch (s.vista.Cursore) {
        case AzioneCursore::Nascondi: s.cursore->hide(); break;
        case AzioneCursore::Muovi:
            MuoviCursoreLambda(s.vista.Valore, s.scala, s.cursore, in.SondaMinimo, in.SondaMassimo);
            break;
        case AzioneCursore::Lascia: break;
        }
    }
}
