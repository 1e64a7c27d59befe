// The autotuning page (page 5): controls, texts, layout, the step flash, the lamp, the sample bars
// and the result slider with its blinking bands.
#include "pages/autotuning/FrmAutotuning.h"
#include "comm/MDIFrm.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "pages/autotuning/EseguiTaratura.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/OperatoreTaratura.h"
#include "pages/autotuning/TaraturaLogic.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "platform/UserPrompt.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

using geom::place;

namespace {

// Heading of the dictionary section this page's texts come from. CaricaLingua passes it with an
// offset, so the offsets there hold as long as the order of the entries in that section does.
const QString Sezione = QStringLiteral("[Frm_AutoTuning]");
const QString Acapo = QStringLiteral("\n");

// Colours here keep red in the low byte: 33023 is 0x0080FF, which is orange as red 255, green 128,
// blue 0. By the same order 0x0000FF is pure red and 0x00FFFF is yellow.
constexpr uint32_t VerdeFlash = 0x00FF00;
constexpr uint32_t Bianco = 0xFFFFFF;
constexpr uint32_t PassoFlash = 0x550055;
constexpr uint32_t ColoreLampada = 33023;   // orange
constexpr uint32_t BenzinaAttiva = 0x8080FF, BenzinaInattiva = 0x0000FF;
constexpr uint32_t GasAttivo = 0x80FF80, GasInattivo = 0x00FF00;
constexpr uint32_t FasciaSpenta = 0xC0FFFF, FasciaGialla = 0x00FFFF;
constexpr uint32_t CorrettiSpenti = 0xC0FFC0, CorrettiAccesi = 0x00FF00;
// Time in microseconds that fills a bar's whole width, so 2500 us covers a quarter of it.
constexpr double FondoScalaBarre_us = 10000.0;

// Qt does not paint a plain child widget's own background unless autoFillBackground is on; with
// the palette alone the new colour would not show.
void ImpostaSfondo(QWidget* w, uint32_t colore) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, geom::colour(colore));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// White box that holds a bar or a value. The border gets an object name because Form_Resize finds
// it again by that name to stretch it to the box; under another name it would not follow the
// layout.
QWidget* NuovaFigura(QWidget* parent) {
    auto* f = new QWidget(parent);
    ImpostaSfondo(f, Bianco);
    auto* bordo = new Shape(f);
    bordo->setObjectName(QStringLiteral("bordo"));
    bordo->setBorderColor(0x808080);
    return f;
}

// The sizes passed in are mostly fractions of a control's height, so a very low or very tall
// window could ask for an unusable font. The clamp keeps them between 7 and 40 points.
void ImpostaPunti(QWidget* w, double punti) {
    QFont f = w->font();
    f.setPointSizeF(std::clamp(punti, 7.0, 40.0));
    w->setFont(f);
}

// The chosen injector type; none while the installer has not chosen.
const TipoIniettore* TipoScelto() {
    // The index is checked against the table before the current type is asked for. Callers take
    // the null result as "no limits known yet" and leave the slider and its bands as they are.
    const int32_t i = ModTaratura::TipoIniettoreScelto;
    if (i < 0 || i >= static_cast<int32_t>(ModBlck::TipiIniettore.size())) return nullptr;
    return &ModTaratura::TipoIniettoreCorrente();
}

}  // namespace

// Hides QLabel::setText, which is not virtual, so Change is emitted only for calls made through an
// EtichettaPasso. An unchanged text is dropped here, so a caller may repeat the same caption
// without starting the flash and the beep again.
void EtichettaPasso::setText(const QString& testo) {
    if (testo == text()) return;
    QLabel::setText(testo);
    emit Change();
}

// Builds the controls first, then the timers and connections, then loads the texts. Positions
// given by the layout come later, from resizeEvent; what is fixed here is parentage, colours, and
// which controls start hidden or disabled.
FrmAutotuning::FrmAutotuning(QWidget* parent) : QWidget(parent) {
    Contorno = new Shape(this);
    Contorno->setBorderColor(0x808080);

    FrmCalStatus = new QGroupBox(this);
    LblCalStep = new EtichettaPasso(FrmCalStatus);
    LblCalStep->setAlignment(Qt::AlignCenter);
    LblCalStep->setFrameShape(QFrame::Panel);
    LblCalStep->setFrameShadow(QFrame::Sunken);
    QFont grassetto = LblCalStep->font();
    grassetto.setBold(true);
    LblCalStep->setFont(grassetto);
    ImpostaSfondoPasso(Bianco);
    LblCalMsg = new QLabel(FrmCalStatus);
    LblCalMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LblCalMsg->setWordWrap(true);
    ShpLampa = new Shape(FrmCalStatus, Shape::Circle);
    ShpLampa->setFillColor(ColoreLampada);
    ShpLampa->setBorderColor(0x404040);
    ShpLampa->setBorderWidth(2);
    ShpLampa->hide();
    CmdCalStart = new QPushButton(FrmCalStatus);
    CmdCalCancel = new QPushButton(FrmCalStatus);
    CmdCalOk = new QPushButton(FrmCalStatus);
    CmdCalCancel->setEnabled(false);
    CmdCalOk->setEnabled(false);
    // The first injector button exists from the start and is connected here.
    // CaricaSceltaTipoIniettori adds and connects the others, so index 0 must not be connected a
    // second time there.
    CmdJet.push_back(new QPushButton(FrmCalStatus));
    connect(CmdJet[0], &QPushButton::clicked, this, [this] { CmdJet_Click(0); });

    FrmStatoTara = new QGroupBox(this);
    LblTaraTbenz = new QLabel(FrmStatoTara);
    PctTaraTbenz = NuovaFigura(FrmStatoTara);
    ShpTaraTbenz = new Shape(PctTaraTbenz);
    ShpTaraTbenz->setBackStyle(1);
    ShpTaraTbenz->setBorderStyle(0);
    LblTaraTbenzVal = new QLabel(FrmStatoTara);
    LblTaraTGas = new QLabel(FrmStatoTara);
    PctTaraTGas = NuovaFigura(FrmStatoTara);
    ShpTaraTGas = new Shape(PctTaraTGas);
    ShpTaraTGas->setBackStyle(1);
    ShpTaraTGas->setBorderStyle(0);
    LblTaraTgasVal = new QLabel(FrmStatoTara);
    LblTaraCorr = new QLabel(FrmStatoTara);
    PctTaraCorr = NuovaFigura(FrmStatoTara);
    LblTaraCorrVal = new QLabel(PctTaraCorr);
    LblTaraCorrVal->setAlignment(Qt::AlignCenter);
    for (QLabel* l : {LblTaraTbenz, LblTaraTGas, LblTaraCorr}) l->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    for (QLabel* l : {LblTaraTbenzVal, LblTaraTgasVal}) l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    FrmINJMeas = new QGroupBox(this);
    SliIndicator = new QSlider(Qt::Horizontal, FrmINJMeas);
    SliIndicator->setTickPosition(QSlider::TicksBelow);
    // Without focus the slider cannot be moved with the arrow keys either.
    SliIndicator->setFocusPolicy(Qt::NoFocus);
    // An indicator: the run sets it, the installer does not move it.
    SliIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblToobig = new QLabel(FrmINJMeas);
    lblCorrect = new QLabel(FrmINJMeas);
    lblToosmall = new QLabel(FrmINJMeas);
    for (QLabel* l : {lblToobig, lblCorrect, lblToosmall}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setFrameShape(QFrame::Box);
        // Set through ImpostaColoreFascia, not directly, so that ColoreFascia has a recorded
        // colour to return before the first blink.
        ImpostaColoreFascia(l, l == lblCorrect ? CorrettiSpenti : FasciaSpenta);
    }
    // Form_Resize gives these two frames the same rectangle, so one has to be hidden while the
    // other is shown.
    FrmStatoTara->hide();
    FrmINJMeas->hide();
    Contorno->lower();

    TmrLampeggio = new platform::Timer(this);
    TmrLampeggio->setInterval(100);
    TimerFlash = new platform::Timer(this);
    TimerFlash->setInterval(50);
    // Replaceable sound: the default ignores the pitch and duration it is given and plays the
    // system beep. LblCalStep_Change accepts an empty function as silence.
    Beep = [](int, int) { QApplication::beep(); };

    connect(CmdCalStart, &QPushButton::clicked, this, [this] { CmdCalStart_Click(); });
    connect(CmdCalCancel, &QPushButton::clicked, this, [this] { CmdCalCancel_Click(); });
    connect(CmdCalOk, &QPushButton::clicked, this, [this] { CmdCalOk_Click(); });
    connect(LblCalStep, &EtichettaPasso::Change, this, [this] { LblCalStep_Change(); });
    connect(TimerFlash, &platform::Timer::timeout, this, [this] { TimerFlash_Timer(); });
    connect(TmrLampeggio, &platform::Timer::timeout, this, [this] { TmrLampeggio_Timer(); });

    resize(900, 560);
    Form_Load();

    // Demonstrations: a scripted operator drives the simulated car through a run by itself.
    const QString controllo = qEnvironmentVariable("GASTOOL_AUTOTUNE_OPERATOR");
    if (!controllo.isEmpty()) {
        auto* operatore = new OperatoreTaratura(controllo, this, this);
        // The variable just has to exist here, even with an empty value, while the operator's own
        // variable must hold some text for the operator to be created at all.
        operatore->AvviaDaSolo = qEnvironmentVariableIsSet("GASTOOL_AUTOTUNE_START");
        operatore->Avvia();
    }
}

// Loads the texts, puts the opening message up and settles which injector buttons are visible. The
// message is set again after CaricaLingua, so a page loaded this way starts from the opening text.
void FrmAutotuning::Form_Load() {
    CaricaLingua();
    LblCalMsg->setText(Acapo + Acapo + Str_InizioTaratura);
    for (size_t i = 0; i < CmdJet.size(); ++i) {
        // A single button offers no choice and is hidden, which is the case when the constructor
        // calls this. A button past the end of the type table is hidden too, as it has no name to
        // show.
        if (CmdJet.size() == 1 || i >= ModBlck::TipiIniettore.size()) {
            CmdJet[i]->hide();
        } else {
            CmdJet[i]->setText(ModBlck::TipiIniettore[i].Nome);
            CmdJet[i]->show();
        }
    }
}

// Reads every text again by its offset in the section, so it can be repeated on a page already in
// use. The strings kept in members are those shown later or by other code; the rest go straight to
// their controls.
void FrmAutotuning::CaricaLingua() {
    auto voce = [](int offset) { return Lingue.VoceSezione(Sezione, offset); };
    Str_VeicoloSpento = voce(3);
    Str_InizioTaratura = voce(4);
    LblCalMsg->setText(Acapo + Acapo + Str_InizioTaratura);
    lblToosmall->setText(voce(5));
    Str_TempBassaTaratura = voce(6);
    Str_StopTaratura = voce(7);
    lblCorrect->setText(voce(8));
    Str_SelInj = voce(9);
    lblToobig->setText(voce(11));
    CmdCalStart->setText(voce(12));
    CmdCalCancel->setText(voce(13));
    CmdCalOk->setText(voce(14));
    LblTaraTbenz->setText(voce(15));
    LblTaraTGas->setText(voce(16));
    LblTaraCorr->setText(voce(17));
    FrmINJMeas->setTitle(voce(18));
    // Must follow the opening message set above: when a refused Start is still being explained,
    // this puts the explanation back in the language just loaded.
    MostraCosaResta();
    ModMain::ImpostaFontForm(this);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void FrmAutotuning::CmdCalStart_Click() {
    // Offline there is no unit to calibrate: said in a notice (one, however often Start is pressed), the page
    // left as it is.
    if (ModMain::StatoComunicazione == StatoScollegato) {
        prompt::notify(ModTaratura::Messaggio(ModTaratura::Testo::NonAvviataScollegato), prompt::Icon::Information,
                       Lingue.Voce(0), QStringLiteral("autotuning offline"));
        return;
    }
    // A new run would save the unit as it is now in place of settings an unfinished one left for it:
    // those are dealt with first, and Start pressed again.
    if (OffriTaraturaSospesa(Occasione::Avvio) != Offerta::Nessuna) return;
    // A parameter file cut short still runs, with 0 for what it lacks; the installer is told first.
    if (const QStringList mancanti = ModTaratura::ChiaviMancanti(ModMain::PathParaTun); !mancanti.isEmpty()) {
        // Both values go in with one arg call, which replaces the markers in a single pass; a path
        // that happens to contain "%2" is therefore not filled in by mistake.
        const QString testo = ModTaratura::Messaggio(ModTaratura::Testo::ChiaviMancanti)
                                  .arg(QDir::toNativeSeparators(ModMain::PathParaTun), mancanti.join(QStringLiteral(", "))) +
                              Acapo + Acapo + ModTaratura::Messaggio(ModTaratura::Testo::ChiaviMancantiDomanda);
        // No is the default, and any answer but Yes leaves before the run's flags, phase and
        // buttons have been touched.
        if (prompt::show(testo, prompt::Buttons::YesNo, prompt::Icon::Question, Lingue.Voce(0), prompt::Answer::No) !=
            prompt::Answer::Yes)
            return;
    }
    // The click starts nothing itself: it raises a flag and resets the state, and the calibration
    // is carried out later from the main window's tick. The cancel flag is cleared so that a
    // Cancel left from an earlier run does not stop this one.
    ModMain::FlagAvviaTaratura = 1;
    motivoInVista_ = false;
    ModTaratura::FlagAnnullaTaratura = false;
    ModTaratura::FaseTaratura = 0;
    ModTaratura::ImpostaPredefiniti();
    CmdCalStart->setEnabled(false);
    CmdCalCancel->setEnabled(true);
    // The page can exist without a main window, so the instance is tested first.
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->AbilitaNavigazione(false);
    // The argument means "off": true hides the lamp, so a new run begins with it dark.
    LampeggioInTaratura(true);
}

// Cancel only leaves a request. The run looks for it in its polls and pauses and ends the phase
// from there, so the page does not change at the moment of the click.
void FrmAutotuning::CmdCalCancel_Click() { ModTaratura::FlagAnnullaTaratura = true; }

void FrmAutotuning::CmdCalOk_Click() { ModTaratura::FlagConfermaTaratura = true; }

// The button's position is also the index in ModBlck::TipiIniettore; the two lists have to keep
// the same order.
void FrmAutotuning::CmdJet_Click(int index) { ModTaratura::TipoIniettoreScelto = index; }

// The page handles the key and then hands the event to the base class, which ignores it, so Qt
// still offers it to the parent widget.
void FrmAutotuning::keyReleaseEvent(QKeyEvent* event) {
    ModMain::GestisciTasto(static_cast<int16_t>(event->key()));
    QWidget::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Step flash, lamp, band blink

void FrmAutotuning::ImpostaSfondoPasso(uint32_t colore) {
    // The number is kept beside the palette because TimerFlash_Timer computes the next shade from
    // it.
    sfondoPasso_ = colore;
    ImpostaSfondo(LblCalStep, colore);
}

// Every real change of caption restarts the fade from full green, even if an earlier one has not
// yet reached white.
void FrmAutotuning::LblCalStep_Change() {
    ImpostaSfondoPasso(VerdeFlash);
    TimerFlash->start();
    if (Beep) Beep(600, 100);
}

// Fades the caption from green to white by raising red and blue equally: 0x00FF00, 0x55FF55,
// 0xAAFFAA, then 0xFFFFFF. Three steps of 0x55 make exactly 0xFF, so no channel carries into the
// next one. At 50 ms a tick the fade lasts about 150 ms.
void FrmAutotuning::TimerFlash_Timer() {
    uint32_t colore = sfondoPasso_ + PassoFlash;
    // White itself already passes this test, so the third step stops the timer, and a further tick
    // on a white label would give white again instead of a value beyond 24 bits.
    if (colore > 0xFFFFFE) {
        colore = Bianco;
        TimerFlash->stop();
    }
    ImpostaSfondoPasso(colore);
}

// Called over and over by whoever is waiting; it has no timer of its own. The lamp changes fill at
// most once every 250000 us, so a full blink takes at least half a second, and longer if the calls
// come less often.
void FrmAutotuning::LampeggioInTaratura(bool Spento) {
    ShpLampa->setVisible(!Spento);
    if (Spento) return;
    const double adesso = ModGlobFunct::TempoAttuale_usec();
    if (adesso > ProssimoLampeggio_usec) {
        ShpLampa->setFillStyle(ShpLampa->fillStyle() == 0 ? 1 : 0);
        ProssimoLampeggio_usec = adesso + 250000;
    }
}

// The colour is stored as a property as well, so that ColoreFascia can return the exact number
// without converting it back from the palette.
void FrmAutotuning::ImpostaColoreFascia(QLabel* fascia, uint32_t colore) {
    fascia->setProperty("colore", colore);
    ImpostaSfondo(fascia, colore);
}

uint32_t FrmAutotuning::ColoreFascia(const QLabel* fascia) const { return fascia->property("colore").toUInt(); }

// Blinks the band the slider's value falls in and sets the other two to their resting colours on
// every tick. Because of that, a value that moves from one band to another leaves nothing lit
// behind it. With no type chosen there are no limits to compare with, so nothing changes, not even
// the blink phase.
void FrmAutotuning::TmrLampeggio_Timer() {
    const TipoIniettore* tipo = TipoScelto();
    if (!tipo) return;
    faseLampeggio_ = !faseLampeggio_;
    switch (taratura::FasciaDelValore(SliIndicator->value(), tipo->LimiteTaratura1, tipo->LimiteTaratura2)) {
        case taratura::Fascia::Corretti:
            ImpostaColoreFascia(lblCorrect, faseLampeggio_ ? CorrettiAccesi : CorrettiSpenti);
            ImpostaColoreFascia(lblToobig, FasciaSpenta);
            ImpostaColoreFascia(lblToosmall, FasciaSpenta);
            break;
        case taratura::Fascia::TroppoGrandi:
            ImpostaColoreFascia(lblToobig, faseLampeggio_ ? FasciaGialla : FasciaSpenta);
            ImpostaColoreFascia(lblCorrect, CorrettiSpenti);
            ImpostaColoreFascia(lblToosmall, FasciaSpenta);
            break;
        case taratura::Fascia::TroppoPiccoli:
            ImpostaColoreFascia(lblToosmall, faseLampeggio_ ? FasciaGialla : FasciaSpenta);
            ImpostaColoreFascia(lblCorrect, CorrettiSpenti);
            ImpostaColoreFascia(lblToobig, FasciaSpenta);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Bars and slider

void FrmAutotuning::VisualizzaBarra(QWidget* pct, Shape* barra, QLabel* valore, int32_t us, uint32_t colore) {
    // The width is worked out in floating point and then cut to whole pixels: in a box 400 pixels
    // wide, 2500 us gives 100. A negative time gives an empty bar; one above 10000 us makes the
    // bar wider than the box, where Qt clips it.
    barra->setGeometry(0, 0, std::max(0, static_cast<int>(pct->width() / FondoScalaBarre_us * us)), pct->height());
    barra->setBackColor(colore);
    // Kept so that Form_Resize can draw the bar again for a new width without a new sample.
    barra->setProperty("us", us);
    valore->setText(taratura::TestoTempo(us));
}

// The lighter shade marks the bar as active and the full one as idle; the time is drawn the same
// way in both cases.
void FrmAutotuning::VisualizzaTempiCampionamentoBenzina(int32_t LocTBenz, bool Attivo) {
    VisualizzaBarra(PctTaraTbenz, ShpTaraTbenz, LblTaraTbenzVal, LocTBenz, Attivo ? BenzinaAttiva : BenzinaInattiva);
}

// The value is drawn on the gas bar as it comes, whatever the parameter's name suggests.
void FrmAutotuning::VisualizzaTempiCampionamentoGas(int32_t LocTBenz, bool Attivo) {
    VisualizzaBarra(PctTaraTGas, ShpTaraTGas, LblTaraTgasVal, LocTBenz, Attivo ? GasAttivo : GasInattivo);
}

// Fits the slider and its bands to the chosen type: the range runs from 0 to the sum of the two
// limits, and the bands share the slider's width as Fasce divides it. Height and vertical position
// are taken from the labels as they stand, so Form_Resize has to place them first.
void FrmAutotuning::Resizethebar() {
    const TipoIniettore* tipo = TipoScelto();
    if (!tipo) return;
    SliIndicator->setMinimum(0);
    SliIndicator->setMaximum(tipo->LimiteTaratura1 + tipo->LimiteTaratura2);
    // Whole-number division gives 0 for a maximum below 10, and Qt takes an interval of 0 as
    // "choose one yourself"; 1 is the least that can be asked for.
    SliIndicator->setTickInterval(std::max(1, SliIndicator->maximum() / 10));
    const double sinistra = geom::twips(SliIndicator->x());
    const auto f = taratura::Fasce(tipo->LimiteTaratura1, tipo->LimiteTaratura2, geom::widthTw(SliIndicator));
    const double alto = geom::twips(lblToobig->y()), altezza = geom::heightTw(lblToobig);
    place(lblToobig, sinistra, alto, f.troppoGrandi, altezza);
    place(lblCorrect, sinistra + f.troppoGrandi, alto, f.corretti, altezza);
    place(lblToosmall, sinistra + f.troppoGrandi + f.corretti, alto, f.troppoPiccoli, altezza);
}

// ---------------------------------------------------------------------------------------------
// Injector-type buttons

void FrmAutotuning::CaricaSceltaTipoIniettori() {
    // Only the missing buttons are created, so calling this again renames the existing ones
    // without duplicating them or their connections. If the table gets shorter, the surplus
    // buttons stay in the list.
    for (size_t i = 0; i < ModBlck::TipiIniettore.size(); ++i) {
        if (i >= CmdJet.size()) {
            auto* b = new QPushButton(FrmCalStatus);
            // Hidden explicitly, otherwise a button made before its frame is shown would appear
            // together with the frame.
            b->hide();
            // A copy for the lambda, which outlives the loop and needs the index of its own
            // button.
            const int indice = static_cast<int>(i);
            connect(b, &QPushButton::clicked, this, [this, indice] { CmdJet_Click(indice); });
            CmdJet.push_back(b);
        }
        CmdJet[i]->setText(ModBlck::TipiIniettore[i].Nome);
    }
    DisponiPulsantiIniettori();
}

// Spreads the buttons evenly from 150 right of the step label's edge to 150 before Cancel. With
// two buttons, Cancel at 7000 and the label at 150, each is (7000 - 600) / 2 = 3200 wide; they
// start at 300 and 3650 and the last ends at 6850. The row runs over the places of Start and OK.
void FrmAutotuning::DisponiPulsantiIniettori() {
    const double n = static_cast<double>(CmdJet.size());
    const double larghezza = (geom::twips(CmdCalCancel->x()) - 150.0 * (n + 2)) / n;
    double sinistra = geom::twips(LblCalStep->x()) + 150;
    for (QPushButton* b : CmdJet) {
        // Row, height and font are copied from Start, so Start must already have its final place
        // and font size.
        place(b, sinistra, geom::twips(CmdCalStart->y()), larghezza, geom::heightTw(CmdCalStart));
        b->setFont(CmdCalStart->font());
        sinistra += larghezza + 150;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

void FrmAutotuning::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Lays the whole page out in twips from the window's size. The order matters in places: buttons
// before the injector row, captions' fonts before those of the values, slider and bands before
// Resizethebar.
void FrmAutotuning::Form_Resize() {
    WaitCursor clessidra;
    const double W = geom::widthTw(this), H = geom::heightTw(this);
    // Below this size the previous layout is kept. The fixed margins would eat up the space: at a
    // height of 2370 the value frame is 480 high and its three rows have no height left.
    if (W < 3000 || H < 3000) return;
    place(Contorno, 0, 0, W, H);

    const double largo = W - 300;
    // The 450 is three gaps of 150: above, between and below the frames. With H at 8450 the
    // remaining 8000 is split into 6000 for the status and 2000 for the values, and the sum with
    // the gaps is 8450 again.
    const double hStato = (H - 450) * 3 / 4;
    const double hValori = (H - 450) / 4;
    place(FrmCalStatus, 150, 150, largo, hStato);
    place(FrmStatoTara, 150, 150 + hStato + 150, largo, hValori);
    place(FrmINJMeas, 150, 150 + hStato + 150, largo, hValori);

    // Status frame: step line with the lamp beside it, the message, the buttons along the bottom.
    const double hPasso = hStato * 0.2;
    // The lamp follows the caption's height up to 600: a caption 1200 high would give 960 and gets
    // 600. The caption's width is reduced by the same amount, which keeps a gap of 150 between the
    // two.
    const double lampada = std::min(hPasso * 0.8, 600.0);
    place(LblCalStep, 150, 300, largo - 600 - lampada, hPasso);
    place(ShpLampa, largo - 300 - lampada, 300 + (hPasso - lampada) / 2, lampada, lampada);
    const double hPulsante = std::max(375.0, hStato * 0.12);
    const double altoPulsanti = hStato - 150 - hPulsante;
    const double largoPulsante = largo * 0.22;
    place(LblCalMsg, 150, 300 + hPasso + 150, largo - 300, altoPulsanti - 300 - hPasso - 300);
    place(CmdCalStart, 150, altoPulsanti, largoPulsante, hPulsante);
    place(CmdCalOk, (largo - largoPulsante) / 2, altoPulsanti, largoPulsante, hPulsante);
    place(CmdCalCancel, largo - 150 - largoPulsante, altoPulsanti, largoPulsante, hPulsante);
    // The step caption starts with a line break: two lines must fit the label.
    ImpostaPunti(LblCalStep, geom::px(hPasso) * 0.21);
    ImpostaPunti(LblCalMsg, std::min(18.0, geom::px(hStato) * 0.04));
    for (QPushButton* b : {CmdCalStart, CmdCalOk, CmdCalCancel}) ImpostaPunti(b, std::min(14.0, geom::px(hPulsante) * 0.3));
    // Here and not earlier, because it reads the positions of Start and Cancel and copies Start's
    // font.
    DisponiPulsantiIniettori();

    // Value frame: three rows of caption, picture and value.
    const double hRiga = (hValori - 300 - 180) / 3;
    const double largoDida = largo * 0.22, largoBarra = largo * 0.5;
    const double xBarra = 150 + largoDida + 120, xValore = xBarra + largoBarra + 120;
    const double largoValore = largo - xValore - 150;
    // Tops of the three rows, 90 apart. For a frame 2000 high each row is (2000 - 480) / 3, about
    // 507, and the last one ends at 1925, inside the frame.
    auto riga = [&](int i) { return 225 + i * (hRiga + 90); };
    struct Riga {
        QLabel* dida;
        QWidget* figura;
        QLabel* valore;
    };
    // The correction row has no label beside its box: its value is written inside the box, which
    // is why that box is narrower and the third entry is null.
    const Riga righe[3] = {{LblTaraTbenz, PctTaraTbenz, LblTaraTbenzVal},
                           {LblTaraTGas, PctTaraTGas, LblTaraTgasVal},
                           {LblTaraCorr, PctTaraCorr, nullptr}};
    for (int i = 0; i < 3; ++i) {
        place(righe[i].dida, 150, riga(i), largoDida, hRiga);
        const double largoFigura = righe[i].valore ? largoBarra : largoBarra * 0.3;
        place(righe[i].figura, xBarra, riga(i), largoFigura, hRiga);
        if (auto* bordo = righe[i].figura->findChild<Shape*>(QStringLiteral("bordo")))
            bordo->setGeometry(0, 0, righe[i].figura->width(), righe[i].figura->height());
        if (righe[i].valore) place(righe[i].valore, xValore, riga(i), largoValore, hRiga);
    }
    // This label is a child of the box, so it is sized in the box's own pixels once the box has
    // been placed.
    LblTaraCorrVal->setGeometry(0, 0, PctTaraCorr->width(), PctTaraCorr->height());
    // The captions of the value rows share one size, the smaller of the two the bars' captions fit.
    const double puntiDida = std::min(ui::ResizeMyFont(LblTaraTbenz, LblTaraTbenz->text()),
                                      ui::ResizeMyFont(LblTaraTGas, LblTaraTGas->text()));
    for (QLabel* l : {LblTaraTbenz, LblTaraTGas, LblTaraCorr}) ImpostaPunti(l, puntiDida);
    // The size is read back from a caption already set above, after its clamp, and limited to half
    // the row's height; this loop cannot go before that one.
    for (QLabel* l : {LblTaraTbenzVal, LblTaraTgasVal, LblTaraCorrVal})
        ImpostaPunti(l, std::min(LblTaraTbenz->font().pointSizeF(), geom::px(hRiga) * 0.5));
    for (Shape* barra : {ShpTaraTbenz, ShpTaraTGas}) {
        QWidget* pct = barra->parentWidget();
        // A bar that has not shown a time yet has no such property; it reads as 0 and the bar
        // stays empty.
        const int32_t us = barra->property("us").toInt();
        barra->setGeometry(0, 0, std::max(0, static_cast<int>(pct->width() / FondoScalaBarre_us * us)), pct->height());
        barra->raise();
    }

    // Result frame: the slider, the three bands under it.
    const double hSlider = (hValori - 300) * 0.45;
    place(SliIndicator, 300, 300, largo - 600, hSlider);
    // Equal thirds are the starting layout and remain while no injector type is chosen; afterwards
    // Resizethebar replaces the widths.
    place(lblToobig, 300, 300 + hSlider + 60, (largo - 600) / 3, (hValori - 300) * 0.4);
    place(lblCorrect, 300 + (largo - 600) / 3, 300 + hSlider + 60, (largo - 600) / 3, (hValori - 300) * 0.4);
    place(lblToosmall, 300 + 2 * (largo - 600) / 3, 300 + hSlider + 60, (largo - 600) / 3, (hValori - 300) * 0.4);
    for (QLabel* l : {lblToobig, lblCorrect, lblToosmall}) ImpostaPunti(l, std::min(12.0, geom::px((hValori - 300) * 0.4) * 0.3));
    Resizethebar();
}

// ---------------------------------------------------------------------------------------------
// A run that did not finish

namespace {

// Why Start starts nothing while this file waits (it may be the unit's connected).
QString PercheNonAvviata(const TaraturaSospesa::Lettura& lettura, const IdentitaCentralina& connessa) {
    using ModTaratura::Testo;
    // Readability is tested first, since a file that cannot be read has nothing to write back
    // whichever unit it belongs to. What remains is a certain match or an uncertain one, because
    // the caller has already skipped files known to be another unit's.
    const Testo perche = !lettura.salvataggio                              ? Testo::NonAvviataIlleggibile
                         : lettura.centralina.StessaCentralina(connessa) ? Testo::NonAvviataSospesa
                                                                          : Testo::NonAvviataIncerta;
    return ModTaratura::Messaggio(perche).arg(QDir::toNativeSeparators(lettura.path));
}

}  // namespace

// Keeps the reason for a refused Start in view as long as it holds. The first file that still
// exists and is not known to be another unit's gives the text; when none is left, the flag drops
// and the opening message returns.
void FrmAutotuning::MostraCosaResta() {
    if (!motivoInVista_) return;
    const IdentitaCentralina connessa = IdentitaDaTabella();
    for (const QString& path : TaraturaSospesa::Elenco()) {
        const TaraturaSospesa::Lettura lettura = TaraturaSospesa::Leggi(path);
        if (!lettura.esiste || lettura.centralina.AltraCentralina(connessa)) continue;
        LblCalMsg->setText(Acapo + Acapo + PercheNonAvviata(lettura, connessa));
        return;
    }
    motivoInVista_ = false;
    LblCalMsg->setText(Acapo + Acapo + Str_InizioTaratura);
}

// Goes through the waiting files and asks about each one that concerns this occasion. Nessuna lets
// Start go on; any other result stops it. Rinviata outweighs Dimenticata in either order: one file
// forgotten and another left for later gives Rinviata.
FrmAutotuning::Offerta FrmAutotuning::OffriTaraturaSospesa(Occasione occasione) {
    using ModTaratura::Messaggio;
    using ModTaratura::Testo;
    const IdentitaCentralina connessa = IdentitaDaTabella();
    Offerta esito = Offerta::Nessuna;
    for (const QString& path : TaraturaSospesa::Elenco()) {
        const TaraturaSospesa::Lettura lettura = TaraturaSospesa::Leggi(path);
        // The file may have gone between the listing and the reading.
        if (!lettura.esiste) continue;
        const QString file = QDir::toNativeSeparators(path);
        const IdentitaCentralina& sua = lettura.centralina;
        prompt::RecoveryQuestion domanda;
        domanda.title = Lingue.Voce(0);
        domanda.forgetCaption = IdentitaCentralina::TestoDimentica();
        domanda.confirmForget = Messaggio(Testo::SospesaConfermaDimentica).arg(file, sua.Descrizione());

        if (sua.AltraCentralina(connessa)) {
            // Another unit's file does not hold up a run on this one, so Start passes over it
            // without a question.
            if (occasione == Occasione::Avvio) continue;
            // Its settings belong elsewhere, so writing them now is ruled out and only forgetting
            // has an effect here. The result stays untouched even then, as this file was no
            // obstacle.
            domanda.possibleNow = false;
            domanda.text =
                lettura.salvataggio
                    ? Messaggio(Testo::SospesaAltraCentralina).arg(sua.Descrizione(), file, connessa.Descrizione())
                    : Messaggio(Testo::AltraIlleggibile).arg(sua.Descrizione(), file, lettura.problema, connessa.Descrizione());
            if (prompt::askRecovery(domanda) == prompt::Recovery::Forget) CancellaTaraturaSospesa(path);
            continue;
        }

        if (const auto& s = lettura.salvataggio) {
            QStringList contenuto{Messaggio(Testo::ContenutoStato), Messaggio(Testo::ContenutoConfigurazione),
                                  Messaggio(Testo::ContenutoObd)};
            // The map is in the file only if the run got as far as the rescale, so it is listed
            // only when present.
            if (s->mappa) contenuto << Messaggio(Testo::ContenutoMappa);
            // Digits only: the same in every language of the dictionary.
            const QString quando = s->quando.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
            const QString elenco = contenuto.join(QStringLiteral(", "));
            // What cannot be known is never a match: a unit that cannot be told apart is asked about by
            // name, both units named.
            domanda.text = sua.StessaCentralina(connessa)
                               ? Messaggio(Testo::SospesaStessaCentralina).arg(sua.Descrizione(), quando, file, elenco)
                               : Messaggio(Testo::SospesaIncerta)
                                     .arg(sua.Descrizione(), quando, file, elenco, connessa.Descrizione());
            if (s->mappaIgnota) domanda.text += Acapo + Acapo + Messaggio(Testo::MappaIgnota);
            domanda.text += Acapo + Acapo + Messaggio(Testo::SospesaDomanda);
        } else {
            domanda.text = (sua.StessaCentralina(connessa)
                                ? Messaggio(Testo::IlleggibileStessaCentralina).arg(file, lettura.problema, connessa.Descrizione())
                                : Messaggio(Testo::SospesaIlleggibile)
                                      .arg(file, lettura.problema, connessa.Descrizione(), sua.Descrizione())) +
                           Acapo + Acapo + Messaggio(Testo::DomandaFuoriTaratura);
        }
        switch (prompt::askRecovery(domanda)) {
            case prompt::Recovery::Now:
                // Nothing is written to the unit from here: the request and the path are left for
                // the main window's tick. A readable file asks for its settings to be written
                // back, an unreadable one just for the unit to leave calibration mode.
                TaraturaSospesa::FlagScrittura =
                    lettura.salvataggio ? TaraturaSospesa::RiscriviImpostazioni : TaraturaSospesa::TogliTaratura;
                TaraturaSospesa::FileScrittura = path;
                return Offerta::Richiesta;   // one at a time: any other is offered at the next Start
            case prompt::Recovery::Forget:
                if (CancellaTaraturaSospesa(path)) {
                    // Does not replace a Rinviata set by an earlier file; the break leaves the
                    // switch and the loop goes on to the next file.
                    if (esito == Offerta::Nessuna) esito = Offerta::Dimenticata;
                    break;
                }
                [[fallthrough]];   // still there: as good as left for later
            case prompt::Recovery::NotNow: esito = Offerta::Rinviata; break;
        }
    }
    // Only a refused Start turns the explanation on. If the files that caused it have just been
    // forgotten, the call below finds none and turns it off again at once.
    if (occasione == Occasione::Avvio && esito != Offerta::Nessuna) motivoInVista_ = true;
    MostraCosaResta();
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->AggiornaAvvisoAggiornamento();
    return esito;
}
