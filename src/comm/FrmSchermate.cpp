// The tab strip along the top of the main window (see FrmSchermate.h).
#include "comm/FrmSchermate.h"
#include "comm/MDIFrm.h"
#include "lingue/ClsLingue.h"
#include "pages/dashboard/FrmGenerale.h"
#include "pages/logger/FrmLogger.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/TwoRowTabStrip.h"
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

// A small trace on a screen: the data logger.
QPixmap IconaOscilloscopio(int lato) {
    QPixmap pm(lato, lato);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(20, 60, 20));
    p.drawRoundedRect(QRectF(0.5, 0.5, lato - 1, lato - 1), 2, 2);
    p.setPen(QPen(QColor(90, 255, 90), 1.4));
    QPolygonF traccia;
    for (int x = 2; x <= lato - 2; ++x) {
        // t goes from 0 at the left margin to 1 at the right one, so one and a half waves fill the
        // icon at any size: with a side of 13, x runs from 2 to 11 and t is (x - 2) / 9. A side of
        // 4 would divide zero by zero.
        const double t = (x - 2.0) / (lato - 4.0);
        const double y = lato / 2.0 - (lato / 3.2) * std::sin(t * 6.283 * 1.5);
        traccia << QPointF(x, y);
    }
    p.drawPolyline(traccia);
    return pm;
}

}  // namespace

FrmSchermate::FrmSchermate(QWidget* parent) : QWidget(parent) {
    SSTab1 = new TwoRowTabStrip(this);
    // Tabs 0 to 10, the range PaginaDellaScheda knows; the count must be set before Form_Load,
    // which gives a caption to each tab.
    SSTab1->setTabs(11);
    SSTab1->setTabsPerRow(6);
    CmdOscillo = new QToolButton(this);
    CmdOscillo->setIcon(IconaOscilloscopio(geom::px(255) - 4));
    CmdOscillo->setAutoRaise(false);
    geom::place(CmdOscillo, 0, 0, 255, 255);
    CmdOscillo->raise();
    resize(geom::px(12000), geom::px(AltezzaProgetto));
    connect(SSTab1, &TwoRowTabStrip::currentChanged, this, [this](int) { SSTab1_Click(); });
    connect(CmdOscillo, &QToolButton::clicked, this, [this] { CmdOscillo_Click(); });
    Form_Load();
}

void FrmSchermate::Form_Load() { CaricaLingua(); }

void FrmSchermate::CaricaLingua() {
    const int lingua = Lingue.IdLingua();
    PosLingua = 0;
    while (PosLingua <= Lingue.UboundVoci()) {
        const QString voce = Lingue.VoceDizionario(lingua, PosLingua);
        // Stepping on before the comparison leaves PosLingua just after the marker: found at 200,
        // the captions are read from 201 to 211, in tab order.
        ++PosLingua;
        if (voce == QLatin1String("[FrmSchermate]")) break;
    }
    for (int i = 0; i < SSTab1->Tabs(); ++i) {
        SSTab1->setTabCaption(i, Lingue.VoceDizionario(lingua, PosLingua));
        ++PosLingua;
    }
    ModMain::ImpostaFontForm(this);
}

void FrmSchermate::Form_Resize() {
    const int W = geom::widthTw(this);
    const int larghezza = W - 120;
    // Dividing by one more than the tabs in a row leaves a tab's width free: 12000 twips give
    // 11880 / 7 = 1697 for each of six tabs.
    SSTab1->setTabMaxWidth(larghezza / (SSTab1->TabsPerRow() + 1));
    // Placed before the indent is worked out, because that subtracts the strip's own x to pass
    // from this window's coordinates to the strip's.
    SSTab1->setGeometry(geom::px(60), 0, geom::px(larghezza), height());
    // The upper row of tabs starts right of the logger button in the corner.
    SSTab1->setUpperRowIndent(CmdOscillo->geometry().right() + 3 - SSTab1->x());
    // The strip begins at 60 twips, under the button's 255, so the button has to stay on top to be
    // seen and clicked.
    CmdOscillo->raise();
}

int32_t FrmSchermate::PaginaDellaScheda(int tab) {
    if (tab >= 0 && tab <= 9) return tab;
    if (tab == 10) return PaginaLogger;
    return -1;
}

// Not an exact inverse of PaginaDellaScheda: PaginaMappaLibera shares the tab of PaginaMappaFasce,
// whose page number serves directly as the tab's.
int FrmSchermate::SchedaDellaPagina(int32_t pagina) {
    if (pagina >= 0 && pagina <= 9) return pagina;
    if (pagina == PaginaMappaLibera) return PaginaMappaFasce;
    if (pagina == PaginaLogger) return 10;
    return -1;
}

void FrmSchermate::MostraPagina(int32_t pagina) { SSTab1->showTab(SchedaDellaPagina(pagina)); }

// The strip shows no page itself; the choice goes to the main window, and is dropped while there
// is none.
void FrmSchermate::SSTab1_Click() {
    const int32_t pagina = PaginaDellaScheda(SSTab1->Tab());
    if (pagina < 0) return;
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->SelezioneScheda(pagina);
}

void FrmSchermate::CmdOscillo_Click() {
    MDIFrm* mdi = MDIFrm::Istanza();
    if (!mdi) return;
    const QWidget* g = mdi->frmGenerale;
    QWidget* l = mdi->frmLogger;
    // Four steps give the logger the size and position of frmGenerale, one measure at a time,
    // before it is selected. The strip's current tab is not touched here.
    l->resize(g->width(), l->height());
    l->move(g->x(), l->y());
    l->resize(l->width(), g->height());
    l->move(l->x(), g->y());
    mdi->SelezioneScheda(PaginaLogger);
}

void FrmSchermate::Form_KeyUp(int keyCode, int) { ModMain::GestisciTasto(static_cast<int16_t>(keyCode)); }

void FrmSchermate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FrmSchermate::keyReleaseEvent(QKeyEvent* event) {
    Form_KeyUp(event->key(), static_cast<int>(event->modifiers()));
    QWidget::keyReleaseEvent(event);
}
