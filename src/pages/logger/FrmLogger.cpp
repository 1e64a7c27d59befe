// The data-logger page (page 12): its controls, the live sweep, the page drawing, the trace
// controls, the files it saves and opens (see FrmLogger.h; the decisions live in LoggerLogic).
#include "pages/logger/FrmLogger.h"
#include "comm/FileNotices.h"
#include "comm/MDIFrm.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "platform/Timer.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "ui/FileDialogs.h"
#include "ui/Geometry.h"
#include "ui/ImageBox.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <map>

using namespace logger;
using ModBlck::StatoLogger;
using ModBlck::TrameRegistrate;

namespace {

// Design of the page, twips: the panel of buttons across the top, the scroll bar under it, the plot
// below that, and left of the plot the column of trace labels, each beside its trace.
constexpr double AltezzaFrame = 480;
constexpr double TopScroll = 30 + AltezzaFrame + 30;
constexpr double AltezzaScroll = 255;
constexpr double PctLeft = 3300;
constexpr double PctTop = TopScroll + AltezzaScroll + 15;
constexpr double AltezzaFreccia = 2 * MezzaFreccia;
constexpr double LarghezzaFreccia = MargineSinistro;
constexpr uint32_t Nero = 0;
constexpr uint32_t Bianco = 0xFFFFFF;

// The decimal separator of the texts the page shows: the system's.
QString Separatore() {
    return ModMain::SeparatoreDecimale.isEmpty() ? QStringLiteral(".") : ModMain::SeparatoreDecimale;
}

const QString SezioneTesti = QStringLiteral("[Frm_Logger]");
const QString SezioneMessaggi = QStringLiteral("[Msg_Logger]");

enum Messaggi {
    MsgRun = 1,
    MsgStop,
    MsgApri,
    MsgSalva,
    MsgScartare,
    MsgSalvataggioFallito,
    MsgCsvFallito,
    MsgSetUpFallito,
    MsgConfigurazioneNonSalvata,
    MsgRichiestaOccupata,
    MsgSetUpIncompleto,
    MsgGrandezzaScartata,
    MsgIndiceNonNumerico,
    MsgDivisoreNonNumerico,
    MsgDivisoreZero,
    MsgFuoriBlocco,
    MsgVoceTroncata,
    MsgDivisoreFuoriScala,
    MsgListaTroncata,
    MsgGrandezzeMancanti,
    MsgLogTroncato,
    MsgTempo,
    MsgNessunaGrandezzaLetta,
    MsgUnaGrandezzaLetta,
    MsgGrandezzeLette,
    MsgGrandezzaMancante,
    MsgUltimiDueNumeri,
};

// What each message says when the dictionary cannot give it.
const char* const TestiInglesi[] = {
    "Run",
    "Stop",
    "Open",
    "Save",
    "The recording has not been saved. Discard it?",
    "The log could not be saved as \"%1\": %2.",
    "The log was saved, but its table of samples could not be written to \"%1\": %2.",
    "The trace settings could not be saved to \"%1\": %2.",
    "The log was saved, but the control unit's configuration was not saved beside it: another request was still "
    "waiting. Save the configuration from the service page if you need it.",
    "The log cannot be opened now: the control unit is still busy with another request. Try again in a moment.",
    "The trace settings file \"%1\" is missing, or does not hold eight complete traces with values in range: the "
    "traces it does not give take their default settings.",
    "The list of quantities \"%1\", line %2: %3. That quantity is left out.",
    "the element number is not a number",
    "the divisor is not a number",
    "the divisor is 0",
    "element %1 is not in the live block (0 to %2)",
    "the file ends inside the entry",
    "the divisor gives no usable scale factor (it is too small or too large)",
    "The list of quantities \"%1\" ends early, inside the entry on line %2: it may have been cut short.",
    "The list of quantities \"%1\" has no entry for the quantities that traces %2 show (counted from the top of "
    "the page): those traces are shown without a name.",
    "The log \"%1\" ends early, inside a record: it may have been cut short. What comes before is shown: %2 "
    "samples, %3 s.",
    "Time:",
    "No quantity before it was read.",
    "The one quantity before it was read.",
    "The %1 quantities before it were read.",
    "The list of quantities \"%1\" has no entry for the quantity that trace %2 shows (counted from the top of the "
    "page): that trace is shown without a name.",
    "%1 and %2",
};
static_assert(std::size(TestiInglesi) == MsgUltimiDueNumeri, "an English text for every message");

QColor Colore(int32_t n) { return geom::colour(static_cast<uint32_t>(n)); }

// The eye shown beside a visible trace.
QImage DisegnaOcchio() {
    QImage img(22, 14, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.4));
    p.setBrush(QColor(235, 235, 235));
    QPainterPath occhio;
    occhio.moveTo(1, 7);
    occhio.quadTo(11, -3, 21, 7);
    occhio.quadTo(11, 17, 1, 7);
    p.drawPath(occhio);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 200));
    p.drawEllipse(QPointF(11, 7), 3.6, 3.6);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(11, 7), 1.6, 1.6);
    return img;
}

// A baseline arrow in a trace's colour.
QPixmap DisegnaFreccia(const QColor& c, QSize dimensione) {
    QPixmap pm(dimensione);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double w = dimensione.width(), h = dimensione.height();
    p.drawPolygon(QPolygonF({QPointF(0, h * 0.2), QPointF(w, h / 2), QPointF(0, h * 0.8)}));
    return pm;
}

// The page drawing onto the plot: lines gathered per colour and drawn in batches, the message loop
// let run when the drawing asks.
class DisegnoSuPlot : public Disegno {
public:
    explicit DisegnoSuPlot(PlotLogger* plot) : plot_(plot) {}
    ~DisegnoSuPlot() override { Scarica(); }
    void Punto(double x, double y, uint32_t colore) override { plot_->Punto(x, y, colore); }
    void Linea(double x1, double y1, double x2, double y2, uint32_t colore) override {
        linee_[colore].push_back({x1, y1, x2, y2});
    }
    // The plot is shown once the page is drawn whole; meanwhile the message loop runs.
    void Eventi() override {
        Scarica();
        QCoreApplication::processEvents();
    }
    void Scarica() {
        for (auto& [colore, linee] : linee_) {
            plot_->Linee(linee, colore);
            linee.clear();
        }
    }

private:
    PlotLogger* plot_;
    std::map<uint32_t, std::vector<std::array<double, 4>>> linee_;
};

}  // namespace

class FrmLogger::OperazioneLog {
public:
    explicit OperazioneLog(FrmLogger* pagina) : pagina_(pagina) { ++pagina_->operazioniLog_; }
    ~OperazioneLog() {
        if (--pagina_->operazioniLog_ > 0 || !pagina_->aperturaInAttesa_) return;
        pagina_->aperturaInAttesa_ = false;
        pagina_->ApriFileLogger();
    }
    OperazioneLog(const OperazioneLog&) = delete;
    OperazioneLog& operator=(const OperazioneLog&) = delete;

private:
    FrmLogger* pagina_;
};

// ---------------------------------------------------------------------------------------------
// The plot

PlotLogger::PlotLogger(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PlotLogger::Dimensiona() {
    const QSize s(std::max(1, width()), std::max(1, height()));
    if (canvas_.size() == s) return;
    canvas_ = QImage(s, QImage::Format_RGB32);
    canvas_.fill(Qt::black);
    update();
}

double PlotLogger::LarghezzaTw() const { return geom::twips(canvas_.width()); }
double PlotLogger::AltezzaTw() const { return geom::twips(canvas_.height()); }

void PlotLogger::Cls() {
    canvas_.fill(Qt::black);
    sporco_ = canvas_.rect();
}

void PlotLogger::Segna(const QRectF& r) {
    sporco_ |= r.toAlignedRect().adjusted(-1, -1, 1, 1) & canvas_.rect();
}

void PlotLogger::Linea(double x1, double y1, double x2, double y2, uint32_t colore) { Linee({{x1, y1, x2, y2}}, colore); }

void PlotLogger::Linee(const std::vector<std::array<double, 4>>& linee, uint32_t colore) {
    if (linee.empty()) return;
    constexpr double k = 1.0 / geom::TwipsPerPixel;
    QVector<QLineF> px;
    px.reserve(static_cast<qsizetype>(linee.size()));
    QRectF area;
    for (const auto& l : linee) {
        px.append(QLineF(l[0] * k, l[1] * k, l[2] * k, l[3] * k));
        area |= QRectF(px.back().p1(), px.back().p2()).normalized().adjusted(0, 0, 1, 1);
    }
    QPainter p(&canvas_);
    p.setPen(QPen(geom::colour(colore), 0));
    p.drawLines(px);
    Segna(area);
}

void PlotLogger::Punto(double x, double y, uint32_t colore) {
    constexpr double k = 1.0 / geom::TwipsPerPixel;
    const int px = static_cast<int>(std::floor(x * k)), py = static_cast<int>(std::floor(y * k));
    if (canvas_.rect().contains(px, py)) canvas_.setPixel(px, py, geom::colour(colore).rgb());
    Segna(QRectF(px, py, 1, 1));
}

void PlotLogger::Riempi(double x1, double x2, uint32_t colore) {
    constexpr double k = 1.0 / geom::TwipsPerPixel;
    const QRect r(QPoint(static_cast<int>(std::floor(x1 * k)), 0),
                  QPoint(static_cast<int>(std::floor(x2 * k)) - 1, canvas_.height() - 1));
    QPainter p(&canvas_);
    p.fillRect(r, geom::colour(colore));
    Segna(r);
}

void PlotLogger::Mostra() {
    if (!sporco_.isEmpty()) update(sporco_);
    sporco_ = QRect();
}

void PlotLogger::SetCursoreX(double x) {
    const int prima = static_cast<int>(std::floor(cursoreX_ / geom::TwipsPerPixel));
    cursoreX_ = x;
    const int ora = static_cast<int>(std::floor(cursoreX_ / geom::TwipsPerPixel));
    update(QRect(prima - 1, 0, 3, height()));
    update(QRect(ora - 1, 0, 3, height()));
}

void PlotLogger::SetCursoreVisibile(bool visibile) {
    if (visibile == cursoreVisibile_) return;
    cursoreVisibile_ = visibile;
    update();
}

void PlotLogger::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.drawImage(e->rect(), canvas_, e->rect());
    if (cursoreVisibile_) {
        const int x = static_cast<int>(std::floor(cursoreX_ / geom::TwipsPerPixel));
        p.setPen(QPen(QColor(200, 200, 200), 0, Qt::DashLine));
        p.drawLine(x, 0, x, height());
    }
}

void PlotLogger::resizeEvent(QResizeEvent*) {
    // Keeps what is drawn until the page draws itself again at the new size.
    if (canvas_.size() == size() || width() < 1 || height() < 1) return;
    QImage nuovo(size(), QImage::Format_RGB32);
    nuovo.fill(Qt::black);
    if (!canvas_.isNull()) QPainter(&nuovo).drawImage(0, 0, canvas_);
    canvas_ = nuovo;
}

void PlotLogger::mouseMoveEvent(QMouseEvent* e) { emit movimento(geom::twips(1) * e->position().x()); }

void EtichettaTraccia::mousePressEvent(QMouseEvent* e) {
    emit premuta(e->button());
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// Building the page

FrmLogger::FrmLogger(QWidget* parent) : QWidget(parent) {
    CreaControlli();
    Form_Load();
}

void FrmLogger::CreaControlli() {
    Shape1 = new Shape(this);
    Shape1->setBackStyle(1);
    Shape1->setBackColor(Nero);
    Shape1->setBorderStyle(0);

    Pct = new PlotLogger(this);
    connect(Pct, &PlotLogger::movimento, this, [this](double x) {
        if (x >= MargineSinistro) AggiornaCursore(x);
    });
    for (int k = 0; k < NumTracce; ++k) {
        LblFreccia[k] = new QLabel(Pct);
        LblFreccia[k]->resize(geom::px(LarghezzaFreccia), geom::px(AltezzaFreccia));
        LblFreccia[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    ScrlTime = new QScrollBar(Qt::Horizontal, this);
    ScrlTime->setTracking(false);
    ScrlTime->setRange(0, 0);
    ScrlTime->setPageStep(1);
    ScrlTime->setFocusPolicy(Qt::StrongFocus);
    ScrlTime->installEventFilter(this);
    connect(ScrlTime, &QScrollBar::sliderMoved, this, [this](int v) { ScrlTime_Scroll(v); });
    connect(ScrlTime, &QScrollBar::valueChanged, this, [this](int v) { ScrlTime_Change(v); });
    // A drag released where it started changes no value; it still ends the drag.
    connect(ScrlTime, &QScrollBar::sliderReleased, this, [this] {
        if (ScrlTime->sliderPosition() == ScrlTime->value()) ScrlTime_Change(ScrlTime->value());
    });
    LblTempoScroll = new QLabel(Pct);
    LblTempoScroll->setAutoFillBackground(true);
    LblTempoScroll->setAlignment(Qt::AlignCenter);
    LblTempoScroll->setFrameShape(QFrame::Box);
    LblTempoScroll->hide();

    occhio_ = DisegnaOcchio();
    for (int k = 0; k < NumTracce; ++k) {
        PctMostra[k] = new ImageBox(this);
        PctMostra[k]->resize(occhio_.size());
        connect(PctMostra[k], &ImageBox::released, this, [this, k](Qt::MouseButton b) {
            if (b == Qt::LeftButton) PctMostra_Click(k);
        });
        LblSignal[k] = new EtichettaTraccia(this);
        LblSignal[k]->setAutoFillBackground(true);
        LblSignal[k]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        LblSignal[k]->setMargin(2);
        QFont f = LblSignal[k]->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);   // two lines of name and value in the column
        LblSignal[k]->setFont(f);
        connect(LblSignal[k], &EtichettaTraccia::premuta, this,
                [this, k](Qt::MouseButton b) { LblSignal_MouseDown(k, b); });
    }

    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setAutoFillBackground(true);
    auto* gruppo = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        OptRun[i] = new QRadioButton(Frame1);
        gruppo->addButton(OptRun[i], i);
        connect(OptRun[i], &QRadioButton::clicked, this, [this, i] { OptRun_Click(i); });
    }
    // Stop runs its handling however it comes to be selected: a click, or the main window
    // selecting it when the program works unconnected.
    connect(OptRun[1], &QRadioButton::toggled, this, [this](bool on) {
        if (on) Stop();
    });
    auto pulsante = [this](const QString& testo, void (FrmLogger::*azione)()) {
        auto* b = new QPushButton(testo, Frame1);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };
    CmdOpen = pulsante(QString(), &FrmLogger::CmdOpen_Click);
    CmdSaveLogOsc = pulsante(QString(), &FrmLogger::CmdSaveLogOsc_Click);
    CmdEsporta = new QPushButton(Frame1);
    CmdEsporta->hide();
    CmdPrev = pulsante(QStringLiteral("<<"), &FrmLogger::CmdPrev_Click);
    CmdZin = pulsante(QStringLiteral("\u2194 +"), &FrmLogger::CmdZin_Click);
    CmdZOut = pulsante(QStringLiteral("\u2194 \u2212"), &FrmLogger::CmdZOut_Click);
    CmdNext = pulsante(QStringLiteral(">>"), &FrmLogger::CmdNext_Click);
    CmdZoomIn = pulsante(QStringLiteral("\u2195 +"), &FrmLogger::CmdZoomIn_Click);
    CmdZoomOut = pulsante(QStringLiteral("\u2195 \u2212"), &FrmLogger::CmdZoomOut_Click);
    CmdUp = pulsante(QStringLiteral("\u25B2"), &FrmLogger::CmdUp_Click);
    CmdDw = pulsante(QStringLiteral("\u25BC"), &FrmLogger::CmdDw_Click);
    CmdReset = pulsante(QStringLiteral("\u2261"), &FrmLogger::CmdReset_Click);
    LblTime = new QLabel(Frame1);
    LblTime->setAlignment(Qt::AlignCenter);

    LstVar = new QListWidget(this);
    LstVar->hide();
    connect(LstVar, &QListWidget::itemClicked, this, [this] { LstVar_Click(); });
    connect(LstVar, &QListWidget::itemActivated, this, [this] { LstVar_Click(); });
    LstVar->installEventFilter(this);

    LblBarra = new QLabel(Pct);
    LblBarra->setFrameShape(QFrame::Box);
    LblBarra->setAutoFillBackground(true);
    LblBarra->hide();
    ShpBarra = new Shape(LblBarra);
    ShpBarra->setBackStyle(1);
    ShpBarra->setBackColor(0xC08000);
    ShpBarra->setBorderStyle(0);
    ShpBarra->hide();

    attesaRichiesta_ = new platform::Timer(this);
    attesaRichiesta_->setInterval(50);
    connect(attesaRichiesta_, &platform::Timer::timeout, this, [this] { CompletaApertura(); });
}

void FrmLogger::Form_Load() {
    IndiceSezione = 0;
    TracceOscillo = TracceIniziali();
    Campioni.assign(1, 0);
    ScalaTempi = 100;
    TempoInizioPagina = 0;
    AzzeraSweep(Sweep);
    SelezionaTraccia(0);

    const int32_t elementi = ModBlck::Blocchi.size() > BloccoMisure
                                 ? static_cast<int32_t>(ModBlck::Blocchi[BloccoMisure].Val.size())
                                 : 0;
    bool setUpCompleto = true;
    std::tie(TracceOscillo, setUpCompleto) = TracceDaSetUp(ModOscillo::CaricaSetUpOscillo(ModMain::PathOsciSetUp), elementi);
    std::vector<ModOscillo::ProblemaGrandezza> problemi;
    const bool listaLetta = ModOscillo::CaricaListaGrandezze(ModMain::PathOsciList, elementi, ListaGrandezze, problemi);

    for (const GrandezzaOscillo& g : ListaGrandezze) LstVar->addItem(g.Nome);
    for (int k = 0; k < NumTracce; ++k) {
        LegaGrandezza(TracceOscillo[k], ListaGrandezze);
        ColoraEtichetta(k, k == TracciaSelezionata);
        ColoraFreccia(k);
        AggiornaOcchio(k);
        LblFreccia[k]->setVisible(TracceOscillo[k].Visibile);
        LblSignal[k]->setText(TracceOscillo[k].Nome);
    }
    OptRun[1]->setChecked(true);
    CmdSaveLogOsc->setEnabled(false);
    ScrlTime->hide();   // nothing to scroll until a log is shown
    CaricaLingua();
    SegnalaProblemiCaricamento(setUpCompleto, problemi,
                               listaLetta ? TracceSenzaNome(TracceOscillo, ListaGrandezze) : std::vector<int>{});
}

void FrmLogger::SegnalaProblemiCaricamento(bool setUpCompleto,
                                           const std::vector<ModOscillo::ProblemaGrandezza>& problemi,
                                           const std::vector<int>& tracceSenzaNome) {
    QStringList righe;
    if (!setUpCompleto)
        righe << Messaggio(MsgSetUpIncompleto).arg(QDir::toNativeSeparators(ModMain::PathOsciSetUp));
    const int32_t ultimo = ModBlck::Blocchi.size() > BloccoMisure
                               ? static_cast<int32_t>(ModBlck::Blocchi[BloccoMisure].Val.size()) - 1
                               : -1;
    const QString lista = QDir::toNativeSeparators(ModMain::PathOsciList);
    for (const auto& p : problemi) {
        // A file that ends inside an entry is cut short: said so, with what was read before the cut.
        if (p.motivo == ModOscillo::ProblemaGrandezza::Troncata) {
            const size_t lette = ListaGrandezze.size();
            const QString quante = lette == 0   ? Messaggio(MsgNessunaGrandezzaLetta)
                                   : lette == 1 ? Messaggio(MsgUnaGrandezzaLetta)
                                                : Messaggio(MsgGrandezzeLette).arg(lette);
            righe << Messaggio(MsgListaTroncata).arg(lista).arg(p.riga) + QLatin1Char(' ') + quante;
            continue;
        }
        QString motivo;
        switch (p.motivo) {
            case ModOscillo::ProblemaGrandezza::IndiceNonNumerico: motivo = Messaggio(MsgIndiceNonNumerico); break;
            case ModOscillo::ProblemaGrandezza::DivisoreNonNumerico: motivo = Messaggio(MsgDivisoreNonNumerico); break;
            case ModOscillo::ProblemaGrandezza::DivisoreZero: motivo = Messaggio(MsgDivisoreZero); break;
            case ModOscillo::ProblemaGrandezza::FuoriBlocco:
                motivo = Messaggio(MsgFuoriBlocco).arg(p.indice).arg(ultimo);
                break;
            case ModOscillo::ProblemaGrandezza::Troncata: motivo = Messaggio(MsgVoceTroncata); break;
            case ModOscillo::ProblemaGrandezza::DivisoreFuoriScala: motivo = Messaggio(MsgDivisoreFuoriScala); break;
        }
        righe << Messaggio(MsgGrandezzaScartata).arg(lista).arg(p.riga).arg(motivo);
    }
    if (!tracceSenzaNome.empty()) {
        // The traces as the installer counts them on the page, from 1 at the top.
        std::vector<int> numeri;
        for (int k : tracceSenzaNome) numeri.push_back(k + 1);
        const QString tracce = ElencoNumeri(numeri, Messaggio(MsgUltimiDueNumeri));
        righe << Messaggio(numeri.size() == 1 ? MsgGrandezzaMancante : MsgGrandezzeMancanti).arg(lista, tracce);
    }
    // One paragraph for each thing found, a blank line between them.
    if (!righe.isEmpty()) prompt::show(righe.join(QStringLiteral("\n\n")), prompt::Buttons::Ok, prompt::Icon::Warning);
}

SezioneLetta FrmLogger::SezioneMessaggiPropri() {
    return {SezioneMessaggi, static_cast<int>(std::size(TestiInglesi))};
}

QString FrmLogger::Messaggio(int n) const {
    return Lingue.VoceSezioneOppure(SezioneMessaggi, n, QString::fromUtf8(TestiInglesi[n - 1]));
}

void FrmLogger::CaricaLingua() {
    // The marker is looked up among the first language's entries; the texts follow it in the
    // current one.
    for (int i = 0; i <= Lingue.UboundVoci(); ++i)
        if (Lingue.VoceDizionario(0, i) == SezioneTesti) {
            IndiceSezione = i;
            break;
        }
    const int lingua = Lingue.IdLingua();
    auto testo = [&](int n) { return Lingue.VoceDizionario(lingua, IndiceSezione + n); };
    const std::pair<QWidget*, int> suggerimenti[] = {
        {CmdZoomOut, 1}, {CmdZoomIn, 2}, {CmdUp, 3}, {CmdDw, 4}, {CmdOpen, 5}, {CmdSaveLogOsc, 6}, {OptRun[0], 7},
        {OptRun[1], 8},  {CmdPrev, 9},   {CmdZOut, 10}, {CmdReset, 11}, {CmdZin, 12}, {CmdNext, 13}};
    for (const auto& [controllo, n] : suggerimenti) controllo->setToolTip(testo(n));
    OptRun[0]->setText(Messaggio(MsgRun));
    OptRun[1]->setText(Messaggio(MsgStop));
    CmdOpen->setText(Messaggio(MsgApri));
    CmdSaveLogOsc->setText(Messaggio(MsgSalva));
    ModMain::ImpostaFontForm(this);
    // The texts and the language's font set the buttons' widths and the labels' height.
    LayoutPannello();
    LayoutEtichette();
}

// ---------------------------------------------------------------------------------------------
// Layout

void FrmLogger::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void FrmLogger::Form_Resize() {
    using geom::place;
    const double W = geom::widthTw(this), H = geom::heightTw(this);
    place(Shape1, 0, -15, W, H + 15);
    Shape1->lower();
    const double larghezza = W - (PctLeft + 120), altezza = H - PctTop - 180;
    if (larghezza < 1500 || altezza < 1500) return;   // too small to hold a plot
    place(Pct, PctLeft, PctTop, larghezza, altezza);
    Pct->Dimensiona();
    const double h = Pct->AltezzaTw();
    for (int k = 0; k < NumTracce; ++k) LblFreccia[k]->move(0, geom::px(TopFreccia(h, TracceOscillo[k].OffsetPercento)));
    for (QLabel* l : LblRifTempo) l->move(l->x(), geom::px(h - 300));

    // The progress bar, centred on the plot.
    place(LblBarra, larghezza / 4, altezza / 2 - 225, larghezza / 2, 450);
    place(ShpBarra, 60, 60, std::max(0.0, geom::widthTw(LblBarra) - 120.0), 330);

    DisegnaPagina();
    Sweep.XRunMode = MargineSinistro;
    Sweep.XPulitoRunMode = MargineSinistro;

    place(ScrlTime, PctLeft, TopScroll, std::max(0.0, larghezza - 60), AltezzaScroll);
    LblTempoScroll->adjustSize();
    LblTempoScroll->resize(LblTempoScroll->width() + 12, LblTempoScroll->height() + 4);
    LblTempoScroll->move(Pct->width() - LblTempoScroll->width(), 0);
    LayoutPannello();
    LayoutEtichette();
    LstVar->resize(geom::px(3300), geom::px(std::min(4200.0, H - 600)));
}

void FrmLogger::LayoutPannello() {
    // One row across the top of the page: the recorder, the files, the time axis, the selected trace,
    // then the cursor's time in what is left; each control as wide as its text (in the page's language
    // and font) needs.
    const int larghezza = width() - 2 * geom::px(30);
    if (larghezza <= 0) return;
    Frame1->setGeometry(geom::px(30), geom::px(30), larghezza, geom::px(AltezzaFrame));
    const int alto = geom::px(45), riga = Frame1->height() - 2 * alto, spazio = 4, stacco = 16, minimo = 36;
    int x = geom::px(60);
    auto metti = [&](QWidget* c, int w) {
        c->setGeometry(x, alto, w, riga);
        x += w + spazio;
    };
    for (QRadioButton* r : OptRun) metti(r, r->sizeHint().width());
    const std::initializer_list<std::initializer_list<QPushButton*>> gruppi = {
        {CmdOpen, CmdSaveLogOsc}, {CmdPrev, CmdZOut, CmdZin, CmdNext}, {CmdZoomOut, CmdZoomIn, CmdUp, CmdDw, CmdReset}};
    for (const auto& gruppo : gruppi) {
        x += stacco - spazio;
        for (QPushButton* b : gruppo) metti(b, std::max(b->fontMetrics().horizontalAdvance(b->text()) + 16, minimo));
    }
    x += stacco - spazio;
    LblTime->setGeometry(x, alto, std::max(0, larghezza - x - geom::px(60)), riga);
}

void FrmLogger::LayoutEtichette() {
    using geom::place;
    // Each label beside its own trace, where its baseline arrow stands.
    const double colonna = PctLeft - 60, h = Pct->AltezzaTw();
    const double eyeW = geom::twips(occhio_.width()), eyeH = geom::twips(occhio_.height());
    const QFontMetrics fm(LblSignal[0]->font());
    const double altezza = geom::twips(2 * fm.lineSpacing() + 2 * LblSignal[0]->margin() + 4);
    std::array<double, NumTracce> basi{};
    for (int k = 0; k < NumTracce; ++k)
        basi[size_t(k)] = PctTop + TopFreccia(h, TracceOscillo[k].OffsetPercento) + MezzaFreccia;
    const auto top = TopEtichette(basi, altezza, PctTop, PctTop + h);
    for (int k = 0; k < NumTracce; ++k) {
        place(LblSignal[k], 60 + eyeW + 60, top[size_t(k)], colonna - eyeW - 150, altezza - 30);
        place(PctMostra[k], 45, top[size_t(k)] + (altezza - 30 - eyeH) / 2, eyeW, eyeH);
    }
}

// ---------------------------------------------------------------------------------------------
// Recording and live sweep

void FrmLogger::OptRun_Click(int index) {
    if (index != 0 || StatoLogger == 1) return;
    if (StatoLogger == 2 && !ScartoRegistrazioneConsentito()) {
        // The recording and the buttons stay as they were.
        OptRun[1]->setChecked(true);
        return;
    }
    TrameRegistrate.Svuota();
    Campioni.assign(1, 0);
    AzzeraSweep(Sweep);
    ScalaTempi = 100;
    StatoLogger = 1;
    for (QWidget* w : std::initializer_list<QWidget*>{CmdNext, CmdPrev, CmdZin, CmdZOut, CmdSaveLogOsc, CmdOpen})
        w->setEnabled(false);
    ScrlTime->hide();
    // What the cursor read of a log shown before belongs to no frame of this recording.
    SenzaLetture();
    DisegnaPagina();
}

void FrmLogger::Stop() {
    if (StatoLogger != 1) return;
    StatoLogger = 2;
    CmdSaveLogOsc->setEnabled(true);
    CmdOpen->setEnabled(true);
}

bool FrmLogger::ScartoRegistrazioneConsentito() {
    if (StatoLogger == 0) return true;
    return prompt::show(Messaggio(MsgScartare), prompt::Buttons::YesNo, prompt::Icon::Question, QString(),
                        prompt::Answer::No) == prompt::Answer::Yes;
}

void FrmLogger::DrawLineeRunMode() {
    // A page being drawn lets the message loop run; a frame arriving then is drawn with the next one.
    if (disegnoInCorso_ || fileInCorso_) return;
    const int32_t n = TrameRegistrate.Numero();
    if (n < 2) return;
    const PassoSweep passo = AvanzaSweep(Sweep, static_cast<int32_t>(Pct->LarghezzaTw()), TrameRegistrate.TempoMs(n - 1),
                                         TrameRegistrate.TempoMs(n - 2), n - 1);
    if (passo.banda) PlottaPuntiniRunTime(*passo.banda);
    const double h = Pct->AltezzaTw();
    Pct->Linea(passo.xNuovo, h - 50, passo.xNuovo, h - 75, Bianco);
    const std::vector<int32_t> nuovi = TrameRegistrate.Valori(n - 1), vecchi = TrameRegistrate.Valori(n - 2);
    auto valore = [](const std::vector<int32_t>& v, int32_t e) {
        return e >= 0 && static_cast<size_t>(e) < v.size() ? v[static_cast<size_t>(e)] : 0;
    };
    for (int k = 0; k < NumTracce; ++k) {
        const TracciaOscillo& t = TracceOscillo[k];
        if (!t.Visibile) continue;
        const double top = TopFreccia(h, t.OffsetPercento);
        const double yNuovo = LivelloValore(top, t.ZoomPercento, valore(nuovi, t.IdGrandezza));
        const double yVecchio = LivelloValore(top, t.ZoomPercento, valore(vecchi, t.IdGrandezza));
        const uint32_t c = static_cast<uint32_t>(t.Colore);
        Pct->Linea(passo.xNuovo, yNuovo, passo.xPrecedente, yNuovo, c);
        Pct->Linea(passo.xPrecedente, yNuovo, passo.xPrecedente, yVecchio, c);
    }
    Pct->Mostra();
}

void FrmLogger::PlottaPuntiniRunTime(int32_t inizioBanda) {
    Pct->Riempi(inizioBanda, inizioBanda + LarghezzaBanda, Nero);
    const double h = Pct->AltezzaTw();
    for (int k = 0; k < NumTracce; ++k)
        if (TracceOscillo[k].Visibile)
            Pct->Punto(inizioBanda, TopFreccia(h, TracceOscillo[k].OffsetPercento) + MezzaFreccia,
                       static_cast<uint32_t>(TracceOscillo[k].Colore));
}

// ---------------------------------------------------------------------------------------------
// The page of samples and the cursor

int32_t FrmLogger::TempoPrimoCampione() const { return NumCampioni(Campioni) > 0 ? Campioni[0] : 0; }

void FrmLogger::DisegnaPagina() {
    // A drawing asked for while one runs (a resize, a trace shown) is done once it has finished;
    // while a log is read or written the page is drawn after it, from the samples it gives.
    if (disegnoInCorso_ || fileInCorso_) {
        ridisegnoRichiesto_ = true;
        return;
    }
    disegnoInCorso_ = true;
    do {
        ridisegnoRichiesto_ = false;
        DisegnaPaginaUnaVolta();
    } while (ridisegnoRichiesto_);
    disegnoInCorso_ = false;
}

void FrmLogger::DisegnaPaginaUnaVolta() {
    Pct->Cls();
    Frame1->setEnabled(false);
    for (QLabel* f : LblFreccia) f->hide();
    Pct->SetCursoreVisibile(false);

    PaginaDaDisegnare p;
    p.campioni = &Campioni;
    p.indiceInizio = IndiceInizioPagina;
    p.tempoInizio = TempoInizioPagina;
    p.scala = ScalaTempi;
    p.tracce = &TracceOscillo;
    p.larghezzaPlot = Pct->LarghezzaTw();
    p.altezzaPlot = Pct->AltezzaTw();
    for (int k = 0; k < NumTracce; ++k) p.topFrecce[k] = TopFreccia(p.altezzaPlot, TracceOscillo[k].OffsetPercento);
    p.registrazione = StatoLogger != 0;
    p.limitePrecedente = LimiteDestroPagina;
    p.separatore = Separatore();
    PaginaDisegnata fatto;
    {
        DisegnoSuPlot disegno(Pct);
        fatto = logger::DisegnaPagina(p, disegno);
    }
    LimiteDestroPagina = fatto.limite;
    PosizioniPagina = fatto.posizioni;
    if (fatto.successivaAbilitata) CmdNext->setEnabled(*fatto.successivaAbilitata);
    MostraEtichetteTempo(fatto.etichette);

    for (int k = 0; k < NumTracce; ++k) LblFreccia[k]->setVisible(TracceOscillo[k].Visibile);
    Pct->SetCursoreVisibile(true);
    Frame1->setEnabled(true);
    Pct->update();
}

void FrmLogger::MostraEtichetteTempo(const std::vector<EtichettaTempo>& etichette) {
    const int top = geom::px(Pct->AltezzaTw() - 300);
    while (LblRifTempo.size() < etichette.size()) {
        auto* l = new QLabel(Pct);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
        l->setFont(font());
        LblRifTempo.push_back(l);
    }
    for (size_t j = 0; j < LblRifTempo.size(); ++j) {
        QLabel* l = LblRifTempo[j];
        // Labels a wider plot left behind are hidden with the others of a page without grid.
        if (j >= etichette.size()) {
            l->hide();
            continue;
        }
        l->setText(etichette[j].testo);
        l->adjustSize();
        l->move(std::max(0, geom::px(etichette[j].x) - l->width() / 2), top);
        l->show();
    }
}

void FrmLogger::AggiornaCursore(double x) {
    // The samples in hand may belong to a quantity the labels no longer name until the read ends.
    if (letturaInCorso_) return;
    Pct->SetCursoreX(x);
    const QString separatore = Separatore();
    if (StatoLogger != 0) {
        const std::optional<int32_t> f = TramaCursore(Sweep, x);
        if (!f || *f < 0 || *f >= TrameRegistrate.Numero()) return;
        const std::vector<int32_t> valori = TrameRegistrate.Valori(*f);
        for (int k = 0; k < NumTracce; ++k) {
            const TracciaOscillo& t = TracceOscillo[k];
            if (!t.Visibile) continue;
            const int32_t v = t.IdGrandezza >= 0 && static_cast<size_t>(t.IdGrandezza) < valori.size()
                                  ? valori[static_cast<size_t>(t.IdGrandezza)]
                                  : 0;
            LblSignal[k]->setText(TestoEtichetta(t, v, separatore));
        }
        LblTime->setText(TestoTempo(TrameRegistrate.TempoMs(*f) - TrameRegistrate.TempoMs(0), Messaggio(MsgTempo)));
        return;
    }
    const std::optional<int32_t> s = CampioneCursore(PosizioniPagina, x, IndiceInizioPagina, Campioni);
    if (!s) return;
    for (int k = 0; k < NumTracce; ++k) {
        const TracciaOscillo& t = TracceOscillo[k];
        LblSignal[k]->setText(t.Visibile ? TestoEtichetta(t, Campioni[static_cast<size_t>(*s + 1 + k)], separatore)
                                         : QString());
    }
    LblTime->setText(
        TestoTempo(TempoCursorePagina(x, ScalaTempi, TempoInizioPagina, TempoPrimoCampione()), Messaggio(MsgTempo)));
}

void FrmLogger::SenzaLetture() {
    for (int k = 0; k < NumTracce; ++k)
        LblSignal[k]->setText(TracceOscillo[k].Visibile ? TestoNomeZoom(TracceOscillo[k]) : QString());
    LblTime->clear();
}

void FrmLogger::MostraPagina(int32_t inizio, int32_t indice) {
    TempoInizioPagina = inizio;
    IndiceInizioPagina = indice;
    DisegnaPagina();
    AggiornaCursore(Pct->CursoreX());
    ImpostaScroll(IndiceInizioPagina / 90);
}

void FrmLogger::ImpostaScroll(int32_t valore) {
    const bool prima = InAggiornamentoScroll;
    InAggiornamentoScroll = true;
    ScrlTime->setValue(valore);
    InAggiornamentoScroll = prima;
}

void FrmLogger::CmdNext_Click() {
    const int32_t inizio = InizioPaginaSuccessiva(LimiteDestroPagina, ScalaTempi, TempoInizioPagina);
    MostraPagina(inizio, IndiceDopo(Campioni, inizio, false));
}

void FrmLogger::CmdPrev_Click() {
    const int32_t inizio = InizioPaginaPrecedente(LimiteDestroPagina, ScalaTempi, TempoInizioPagina, TempoPrimoCampione());
    MostraPagina(inizio, IndiceDopo(Campioni, inizio, true));
}

void FrmLogger::CmdZin_Click() { CambiaScalaTempi(ScalaPiu(ScalaTempi)); }
void FrmLogger::CmdZOut_Click() { CambiaScalaTempi(ScalaMeno(ScalaTempi)); }

// The page start stays; the page is drawn again at the new scale.
void FrmLogger::CambiaScalaTempi(const CambioScala& c) {
    ScalaTempi = c.scala;
    if (c.zin) CmdZin->setEnabled(*c.zin);
    if (c.zout) CmdZOut->setEnabled(*c.zout);
    DisegnaPagina();
    AggiornaCursore(Pct->CursoreX());
}

// The scroll bar: dragging shows the time at the thumb; releasing it, or a key, starts the page
// there; a click on an arrow or the track pages as the buttons do.
void FrmLogger::ScrlTime_Scroll(int valore) {
    IndiceScroll = valore * 90;
    if (const auto testo = TestoTempoScroll(Campioni, IndiceScroll)) {
        LblTempoScroll->setText(*testo);
        LblTempoScroll->adjustSize();
        LblTempoScroll->resize(LblTempoScroll->width() + 12, LblTempoScroll->height() + 4);
        LblTempoScroll->move(Pct->width() - LblTempoScroll->width(), 0);
    }
    ValoreScrollPrecedente = valore;
    LblTempoScroll->show();
    LblTempoScroll->raise();
}

void FrmLogger::ScrlTime_KeyUp() { LblTempoScroll->hide(); }

void FrmLogger::ScrlTime_Change(int valore) {
    if (InAggiornamentoScroll) return;
    InAggiornamentoScroll = true;
    LblTempoScroll->hide();
    if (valore == ValoreScrollPrecedente) {
        // The end of a drag or a key: the page starts at the sample chosen.
        if (IndiceScroll < static_cast<int32_t>(Campioni.size()) - 1) {
            TempoInizioPagina = Campioni[static_cast<size_t>(IndiceScroll)];
            IndiceInizioPagina = IndiceScroll;
            DisegnaPagina();
            AggiornaCursore(Pct->CursoreX());
        }
    } else {
        if (valore > ValoreScrollPrecedente) CmdNext_Click();
        else CmdPrev_Click();
        ValoreScrollPrecedente = ScrlTime->value();
    }
    InAggiornamentoScroll = false;
}

bool FrmLogger::eventFilter(QObject* o, QEvent* e) {
    if (o == ScrlTime && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::KeyRelease) {
            // A held key sends auto-repeated releases; only the last one ends the key.
            if (!k->isAutoRepeat()) ScrlTime_KeyUp();
            return false;
        }
        ScrlTime_Scroll(ScrlTime->value());
        // The arrow keys move the bar the way they point (Qt's horizontal scroll bar turns them round).
        if (k->key() == Qt::Key_Right || k->key() == Qt::Key_Left) {
            ScrlTime->triggerAction(k->key() == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                                              : QAbstractSlider::SliderSingleStepSub);
            return true;
        }
    }
    if (o == LstVar && e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        LstVar->hide();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void FrmLogger::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && LstVar->isVisible()) LstVar->hide();
    QWidget::keyReleaseEvent(e);
}

// ---------------------------------------------------------------------------------------------
// The traces

void FrmLogger::ColoraEtichetta(int k, bool selezionata) {
    const QColor c = Colore(TracceOscillo[k].Colore);
    QPalette pal = LblSignal[k]->palette();
    pal.setColor(QPalette::Window, selezionata ? c : QColor(Qt::black));
    pal.setColor(QPalette::WindowText, selezionata ? QColor(Qt::black) : c);
    LblSignal[k]->setPalette(pal);
}

void FrmLogger::ColoraFreccia(int k) {
    LblFreccia[k]->setPixmap(DisegnaFreccia(Colore(TracceOscillo[k].Colore), LblFreccia[k]->size()));
}

void FrmLogger::AggiornaOcchio(int k) { PctMostra[k]->setPicture(TracceOscillo[k].Visibile ? occhio_ : QImage()); }

void FrmLogger::SelezionaTraccia(int n) {
    if (n < 0 || n >= NumTracce) return;
    ColoraEtichetta(TracciaSelezionata, false);
    TracciaSelezionata = static_cast<int16_t>(n);
    ColoraEtichetta(n, true);
}

void FrmLogger::LblSignal_MouseDown(int k, Qt::MouseButton button) {
    SelezionaTraccia(k);
    if (button != Qt::RightButton) return;
    InAggiornamentoLista = true;
    for (int i = 0; i < LstVar->count(); ++i)
        if (LstVar->item(i)->text() == TracceOscillo[k].Nome) LstVar->setCurrentRow(i);
    InAggiornamentoLista = false;
    // Level with the label, or as far up as the whole list needs beside a label low on the page.
    const int top = std::min(LblSignal[k]->y(), height() - LstVar->height() - geom::px(60));
    LstVar->move(geom::px(PctLeft), std::max(0, top));
    LstVar->show();
    LstVar->raise();
    LstVar->setFocus();
}

void FrmLogger::LstVar_Click() {
    if (InAggiornamentoLista) return;
    const int k = LstVar->currentRow();
    if (k < 0 || k >= static_cast<int>(ListaGrandezze.size())) return;
    OperazioneLog operazione(this);
    const int t = TracciaSelezionata;
    const GrandezzaOscillo& g = ListaGrandezze[static_cast<size_t>(k)];
    TracceOscillo[t].IdGrandezza = g.Id;
    TracceOscillo[t].Fattore = g.Fattore;
    TracceOscillo[t].Unita = g.Unita;
    TracceOscillo[t].Nome = g.Nome;
    LblSignal[t]->setText(g.Nome);
    LstVar->hide();
    QCoreApplication::processEvents();
    SalvaSetUpOscillo();
    // A shown log is read again so that its samples carry the new quantity (a read under way starts
    // again); a recording has no samples of its own to read (its frames are drawn by the sweep).
    if (StatoLogger == 0) LeggiLog(ModMain::FileLogger);
    DisegnaPagina();
}

void FrmLogger::CmdZoomIn_Click() { CambiaZoom(ZoomPiu); }
void FrmLogger::CmdZoomOut_Click() { CambiaZoom(ZoomMeno); }
void FrmLogger::CmdUp_Click() { SpostaBase(BaseSu); }
void FrmLogger::CmdDw_Click() { SpostaBase(BaseGiu); }

void FrmLogger::CambiaZoom(int32_t (*regola)(int32_t grandezza, int32_t zoom)) {
    TracciaOscillo& t = TracceOscillo[TracciaSelezionata];
    t.ZoomPercento = regola(t.IdGrandezza, t.ZoomPercento);
    SalvaSetUpOscillo();
    AggiornaCursore(Pct->CursoreX());
    DisegnaPagina();
}

// The arrows move with the baseline, so the page is laid out again.
void FrmLogger::SpostaBase(int32_t (*regola)(int32_t offset)) {
    TracciaOscillo& t = TracceOscillo[TracciaSelezionata];
    t.OffsetPercento = regola(t.OffsetPercento);
    SalvaSetUpOscillo();
    Form_Resize();
    AggiornaCursore(Pct->CursoreX());
}

void FrmLogger::CmdReset_Click() {
    DistribuisciBasi(TracceOscillo);
    Form_Resize();
    SalvaSetUpOscillo();
    DisegnaPagina();
}

void FrmLogger::PctMostra_Click(int k) {
    TracciaOscillo& t = TracceOscillo[k];
    t.Visibile = !t.Visibile;
    AggiornaOcchio(k);
    LblFreccia[k]->setVisible(t.Visibile);
    LblSignal[k]->setText(t.Visibile ? TestoNomeZoom(t) : QString());
    SalvaSetUpOscillo();
    DisegnaPagina();
}

void FrmLogger::SalvaSetUpOscillo() {
    QString errore;
    const std::vector<TracciaOscillo> tracce(TracceOscillo.begin(), TracceOscillo.end());
    if (ModOscillo::SalvaSetUpOscillo(ModMain::PathOsciSetUp, tracce, &errore)) {
        avvisoSetUpMostrato_ = false;
        return;
    }
    // Said once, not at every click, until the file can be written again.
    if (avvisoSetUpMostrato_) return;
    avvisoSetUpMostrato_ = true;
    prompt::show(Messaggio(MsgSetUpFallito).arg(QDir::toNativeSeparators(ModMain::PathOsciSetUp), errore),
                 prompt::Buttons::Ok, prompt::Icon::Warning);
}

// ---------------------------------------------------------------------------------------------
// Saving and opening logs

void FrmLogger::MostraBarra(bool visibile) {
    LblBarra->setVisible(visibile);
    ShpBarra->setVisible(visibile);
    if (visibile) {
        LblBarra->raise();
        ShpBarra->resize(0, ShpBarra->height());
        larghezzaBarra_ = 0;
    }
}

ModOscillo::Avanzamento FrmLogger::Barra() {
    ModOscillo::Avanzamento a;
    a.progresso = [this](double f) {
        const int piena = std::max(0, LblBarra->width() - 2 * geom::px(60));
        const int w = static_cast<int>(std::clamp(f, 0.0, 1.0) * piena);
        if (w == larghezzaBarra_) return;
        larghezzaBarra_ = w;
        ShpBarra->resize(w, ShpBarra->height());
    };
    a.eventi = [] { QCoreApplication::processEvents(); };
    return a;
}

// One read at a time: the message loop runs inside a read, and a quantity chosen then asks for a
// read of its own; that request starts the read under way again with the traces as they are now,
// so the samples always belong to the quantities the labels name.
ModOscillo::LogLetto FrmLogger::LeggiLog(const QString& path) {
    if (letturaInCorso_) {
        rileggi_ = true;
        return {true, false};
    }
    letturaInCorso_ = true;
    fileInCorso_ = true;
    Frame1->setEnabled(false);
    CampioniLogger letti;
    ModOscillo::LogLetto letto;
    do {
        rileggi_ = false;
        MostraBarra(true);
        const std::vector<TracciaOscillo> tracce(TracceOscillo.begin(), TracceOscillo.end());
        ModOscillo::Avanzamento avanzamento = Barra();
        avanzamento.interrompi = [this] { return rileggi_; };
        letto = ModOscillo::CaricaFileLogger(letti, path, tracce, avanzamento);
    } while (rileggi_);
    Campioni = std::move(letti);
    ScrlTime->setMaximum(MassimoScroll(Campioni));
    MostraBarra(false);
    Frame1->setEnabled(true);
    fileInCorso_ = false;
    letturaInCorso_ = false;
    return letto;
}

// The first page of the log just read, shown as a log (no recording held any more).
void FrmLogger::MostraLogLetto(double xCursore) {
    StatoLogger = 0;
    IndiceInizioPagina = 0;
    TempoInizioPagina = TempoPrimoCampione();
    ImpostaScroll(0);
    ValoreScrollPrecedente = 0;
    CmdSaveLogOsc->setEnabled(false);
    DisegnaPagina();
    // No value of another log stays under the labels: the cursor gives them this log's, if it has any.
    SenzaLetture();
    AggiornaCursore(xCursore);
    for (QWidget* w : std::initializer_list<QWidget*>{CmdPrev, CmdZin, CmdZOut}) w->setEnabled(true);
    ScrlTime->show();
}

void FrmLogger::CmdSaveLogOsc_Click() {
    if (StatoLogger != 2) return;
    OperazioneLog operazione(this);
    dialogs::FileRequest r;
    r.folder = ModMain::PathAcquisizioni;
    r.filter = QStringLiteral("View Files  (*.vfl)");
    r.suffix = QStringLiteral("vfl");
    const QString path = dialogs::saveFile(this, r);
    if (path.isEmpty()) return;

    QString errore;
    fileInCorso_ = true;
    Frame1->setEnabled(false);
    MostraBarra(true);
    const bool scritto = ModOscillo::SalvaFileLogger(TrameRegistrate, path, Barra(), &errore);
    MostraBarra(false);
    Frame1->setEnabled(true);
    fileInCorso_ = false;
    if (!scritto) {
        if (ridisegnoRichiesto_) DisegnaPagina();   // a trace changed while the file was written
        prompt::show(Messaggio(MsgSalvataggioFallito).arg(QDir::toNativeSeparators(path), errore), prompt::Buttons::Ok,
                     prompt::Icon::Critical);
        return;
    }

    ModMain::FileLogger = path;
    LeggiLog(path);
    MostraLogLetto(60);

    bool tabella = false;
    if (NumCampioni(Campioni) > 0) {
        const std::vector<TracciaOscillo> tracce(TracceOscillo.begin(), TracceOscillo.end());
        const QString csv = path + QStringLiteral(".csv");
        tabella = ModOscillo::SalvaCsv(csv, Campioni, tracce, &errore);
        if (!tabella)
            prompt::show(Messaggio(MsgCsvFallito).arg(QDir::toNativeSeparators(csv), errore), prompt::Buttons::Ok,
                         prompt::Icon::Warning);
    }
    if (ModMain::StatoComunicazione != StatoScollegato) {
        // The path of another page's save waiting in the slot is left alone.
        if (ModMain::RichiestaPendente == RicNessuna) {
            ModMain::FileDaSalvare = path + QStringLiteral(".var");
            // The box of that save names the log's files, not only the configuration.
            ConfigFile::LogDaNominare = ConfigFile::LogSalvato{path, tabella};
            ModMain::RichiediComando(RicSalvaFile);
        } else {
            prompt::show(Messaggio(MsgConfigurazioneNonSalvata), prompt::Buttons::Ok, prompt::Icon::Warning);
        }
    }
}

void FrmLogger::CmdOpen_Click() {
    dialogs::FileRequest r;
    r.folder = ModMain::PathAcquisizioni;
    r.filter = QStringLiteral("View Files  (*.vfl);;Text Files  (*.txt)");
    const QString path = dialogs::openFile(this, r);
    if (path.isEmpty() || !ModGlobFunct::FileEsiste(path)) return;
    // Another kind of file changes nothing: the unit stays connected and the page as it is.
    if (!ModOscillo::EUnLog(path)) {
        prompt::show(FileNotices::Messaggio(FileNotices::Testo::NonUnLogNonAperto).arg(QDir::toNativeSeparators(path)),
                     prompt::Buttons::Ok, prompt::Icon::Warning);
        return;
    }
    if (StatoLogger == 2 && !ScartoRegistrazioneConsentito()) return;

    // Another page's request is served first: the opening waits for the slot to be free.
    fileDaAprire_ = path;
    CmdOpen->setEnabled(false);
    OptRun[0]->setEnabled(false);
    OptRun[1]->setEnabled(false);
    attesaTrascorsa_ms_ = 0;
    if (ModMain::RichiestaPendente == RicNessuna) CompletaApertura();
    else attesaRichiesta_->start();
}

void FrmLogger::CompletaApertura() {
    if (ModMain::RichiestaPendente != RicNessuna) {
        attesaTrascorsa_ms_ += attesaRichiesta_->interval();
        if (attesaTrascorsa_ms_ < AttesaMassimaRichiesta_ms) return;
        attesaRichiesta_->stop();
        const bool scollegato = ModMain::StatoComunicazione == StatoScollegato;
        CmdOpen->setEnabled(true);
        OptRun[0]->setEnabled(!scollegato);
        OptRun[1]->setEnabled(!scollegato);
        prompt::show(Messaggio(MsgRichiestaOccupata), prompt::Buttons::Ok, prompt::Icon::Warning);
        return;
    }
    attesaRichiesta_->stop();
    WaitCursor attesa;
    if (ModMain::StatoComunicazione != StatoScollegato) ModMain::FlagLavoraScollegato = 1;
    ModMain::FileLogger = fileDaAprire_;
    ModMain::FlagApriFileLogger = 1;
    // What the pages showed is left for the log: the caption names no file, in its unconnected form, until the
    // file has been read as a log (ApriFileLogger).
    if (MDIFrm* mdi = MDIFrm::Istanza()) {
        mdi->LoadedFile.clear();
        mdi->ImpostaCaption(true);
    }
    CmdOpen->setEnabled(true);
    const QString configurazione = fileDaAprire_ + QStringLiteral(".var");
    if (ModGlobFunct::FileEsiste(configurazione)) {
        ModMain::FileDaCaricare = configurazione;
        // Its load says nothing of its own: the page says what was opened, once the log is shown.
        ConfigFile::LogDaAprire = ConfigFile::LogInApertura{fileDaAprire_};
        ModMain::RichiediComando(RicCaricaFile);
    } else {
        prompt::show(Lingue.VoceDizionario(Lingue.IdLingua(), IndiceSezione + 14), prompt::Buttons::Ok,
                     prompt::Icon::Critical, Lingue.Voce(0));
    }
}

void FrmLogger::ApriFileLogger() {
    // Asked for by the main window's tick while a log is read or written here (the message loop
    // runs inside): the log is opened once that has finished, not in the middle of it.
    if (operazioniLog_ > 0) {
        aperturaInAttesa_ = true;
        return;
    }
    OperazioneLog operazione(this);
    const std::optional<ConfigFile::LogInApertura> aperto = std::exchange(ConfigFile::LogDaAprire, std::nullopt);
    const ModOscillo::LogLetto letto = LeggiLog(ModMain::FileLogger);
    MostraLogLetto(MargineSinistro);
    // Read as a log, it is what the pages show: the caption names it (a file that is none, never).
    if (MDIFrm* mdi = MDIFrm::Istanza(); mdi && letto.log) {
        mdi->LoadedFile = ConfigFile::TitoloFile(ModMain::FileLogger);
        mdi->ImpostaCaption(ModMain::StatoComunicazione == StatoScollegato);
    }
    // Said over the log it shows, in one box: what is wrong with it, as the other readers say a file
    // cut short, and what the pages show beside it.
    const QString log = QDir::toNativeSeparators(ModMain::FileLogger);
    QStringList detto;
    if (!letto.log)
        detto << FileNotices::Messaggio(FileNotices::Testo::NonUnLogNessunCampione).arg(log);
    else if (letto.finisceInAnticipo)
        detto << Messaggio(MsgLogTroncato).arg(log).arg(NumCampioni(Campioni)).arg(SecondiRegistrati(Campioni, Separatore()));
    if (aperto && aperto->path == ModMain::FileLogger && aperto->configurazioneCaricata)
        detto << FileNotices::Messaggio(FileNotices::Testo::LogConConfigurazione)
                     .arg(log, QDir::toNativeSeparators(ModMain::FileLogger + QStringLiteral(".var")));
    if (!detto.isEmpty())
        prompt::show(detto.join(QStringLiteral("\n\n")), prompt::Buttons::Ok,
                     letto.log && !letto.finisceInAnticipo ? prompt::Icon::None : prompt::Icon::Warning, Lingue.Voce(0));
}
