// The error page (page 7): error list, freeze frame, clearing, diagnosis switch and gas pressure.
#include "pages/diagnostics/FrmError.h"
#include "lingue/ClsLingue.h"
#include "pages/diagnostics/ErrorLogic.h"
#include "pages/maps/FrmMatrix.h"
#include "platform/UserPrompt.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/WaitCursor.h"

using namespace diagnostics;

namespace {

// Twips, as geom::place and the widths and heights in Form_Resize count them.
constexpr int AltezzaRiga = 450;
constexpr int AltezzaPulsante = 495;
// These positions belong to different blocks: 33 here indexes the filtered block 1, 37 the
// measurements block, 2 the status block, while the second 33 and 42 index the configuration
// block.
constexpr int ElementoPressioneGas = 33;
constexpr int ElementoStatoEcu = 37;
constexpr int32_t BitChiave = 0x01;
constexpr int ElementoOpzioni = 2;
constexpr int32_t BitAbilDiagnosi = 0x40;
constexpr int ElementoOpzioniConfigurazione = 33;
constexpr int32_t BitNoFiloRpm = 0x01;
constexpr int ElementoFattoreGiri = 42;
// An error's state now, while no unit answers.
const QString NonNoto = QStringLiteral("---");

// A missing block or element reads as 0, so a bit tested on the result counts as clear. With a
// measurements block too short for element 37, for instance, the key bit is off and clearing the
// errors is refused.
int32_t Elemento(int blocco, int e) {
    if (blocco < 0 || blocco >= static_cast<int>(ModBlck::Blocchi.size())) return 0;
    const auto& v = ModBlck::Blocchi[blocco].Val;
    return e >= 0 && e < static_cast<int>(v.size()) ? v[e] : 0;
}

// Skips a cell outside the grid and one that already shows the text, so a refresh with unchanged
// values leaves the grid untouched. Negative positions are not checked.
void ScriviCella(FlexGrid* g, int r, int c, const QString& t) {
    if (r < g->Rows() && c < g->Cols() && g->TextMatrix(r, c) != t) g->setTextMatrix(r, c, t);
}

// The colour goes to the grid's current cell, so this moves the current cell to (r, c) and leaves
// it there. Unlike ScriviCella it does not check the range.
void ColoraCella(FlexGrid* g, int r, int c, uint32_t colore) {
    g->setRow(r);
    g->setCol(c);
    g->setCellBackColor(colore);
}

}  // namespace

FrmError::FrmError(QWidget* parent) : QWidget(parent) {
    Contorno = new Shape(this);
    GrdErr = new FlexGrid(this);
    GrdFrz = new FlexGrid(this);
    CmdPageErrFrz = new QPushButton(QStringLiteral("### Freeze"), this);
    CmdErrInjCanc = new QPushButton(QStringLiteral("### Cancel"), this);
    ChkAbilDiag = new QCheckBox(QStringLiteral("### Diagnosis"), this);
    lblPressGas = new QLabel(QStringLiteral("### Pressure"), this);
    lblPressGas->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QPushButton* b : {CmdPageErrFrz, CmdErrInjCanc}) b->setAutoFillBackground(true);

    // Form_Load
    GrdErr->setCols(7);
    GrdErr->setFixedRows(1);
    GrdErr->setFixedCols(0);
    GrdErr->setLeftCol(0);
    GrdErr->setHighLight(FlexGrid::HighlightNever);
    GrdErr->setFocusRect(FlexGrid::FocusNone);
    GrdFrz->setCols(3);
    // The header plus the RigheFreeze value rows: 1 + 28.
    GrdFrz->setRows(29);
    GrdFrz->setFixedRows(1);
    GrdFrz->setFixedCols(0);
    GrdFrz->setLeftCol(0);
    GrdFrz->setHighLight(FlexGrid::HighlightNever);
    GrdFrz->setFocusRect(FlexGrid::FocusNone);
    GrdFrz->setColAlignment(1, FlexGrid::AlignLeftCenter);
    GrdFrz->setColAlignment(0, FlexGrid::AlignLeftCenter);
    for (int r = 1; r < GrdFrz->Rows(); ++r) ColoraCella(GrdFrz, r, 0, coloreFacciaGriglia());
    GrdFrz->hide();
    ImpostaColorePulsante(ColoreFacciaPulsante);

    connect(CmdPageErrFrz, &QPushButton::clicked, this, &FrmError::CmdPageErrFrz_Click);
    connect(CmdErrInjCanc, &QPushButton::clicked, this, &FrmError::CmdErrInjCanc_Click);
    connect(ChkAbilDiag, &QCheckBox::stateChanged, this, &FrmError::ChkAbilDiag_Click);
    // Comes last because it fills both grids and the captions and then lays the page out, which
    // needs every widget created above.
    CaricaLingua();
}

uint32_t FrmError::coloreFacciaGriglia() const { return geom::number(palette().color(QPalette::Button)); }

// The colour kept in colorePulsante_ is more than a cache: VisualizzaFreezeFrame reads it to
// decide whether there is a snapshot to show. The button face is a system colour number, not an
// RGB value, so it is taken from the page's palette.
void FrmError::ImpostaColorePulsante(uint32_t colore) {
    if (colore == colorePulsante_) return;
    colorePulsante_ = colore;
    QPalette p = CmdPageErrFrz->palette();
    p.setColor(QPalette::Button, colore == ColoreFacciaPulsante ? palette().color(QPalette::Button)
                                                                : geom::colour(colore));
    CmdPageErrFrz->setPalette(p);
}

// ---------------------------------------------------------------- texts

void FrmError::CaricaLingua() {
    // Stays -1 when either marker is missing from the dictionary. The function then returns with
    // captions and grids as they were, and VisualizzaErrori fills no rows.
    NumeroErroriEcu = -1;
    int inizio = -1, fine = -1;
    for (int n = 0; n <= Lingue.UboundVoci(); ++n) {
        const QString v = Lingue.Voce(n);
        if (v == QLatin1String("[ERROR_ECU_max_255]")) inizio = n;
        if (v == QLatin1String("[END_ERROR_ECU]")) fine = n;
    }
    if (inizio < 0 || fine < 0) return;

    // The entries lie strictly between the markers: with them at 10 and 14 there are 3 errors, at
    // 11 to 13. An end marker before the start gives a negative difference, which is cut to 0.
    NumeroErroriEcu = std::max(fine - inizio - 1, 0);
    // Without any error entry the list shows its header only, not an empty error row.
    GrdErr->setRows(1 + NumeroErroriEcu);
    for (int k = 1; k <= NumeroErroriEcu; ++k) {
        const VoceErroreEcu voce = DividiVoceErrore(Lingue.Voce(inizio + k));
        GrdErr->setTextMatrix(k, 1, voce.Descrizione);
        for (int i = 0; i < 3; ++i) GrdErr->setTextMatrix(k, 4 + i, voce.Stati[i]);
    }
    const uint32_t faccia = coloreFacciaGriglia();
    for (int r = 1; r < GrdErr->Rows(); ++r) {
        ColoraCella(GrdErr, r, 0, faccia);
        ColoraCella(GrdErr, r, 1, faccia);
        ColoraCella(GrdErr, r, 2, ColoreArancioChiaro);
        ColoraCella(GrdErr, r, 3, ColoreArancio);
        // Labels count from zero, rows from one: row 1 is "Err 00" and shows element 0 of the
        // error block.
        GrdErr->setTextMatrix(r, 0, EtichettaErrore(r - 1));
    }

    const QString errEcu = QStringLiteral("[FrmErrEcu]");
    for (int c = 1; c <= 3; ++c) GrdErr->setTextMatrix(0, c, Lingue.VoceSezione(errEcu, c));
    CmdErrInjCanc->setText(Lingue.VoceSezione(errEcu, 4));
    // The captions for both directions are kept because the button is relabelled at every switch.
    // The one set here suits the error list; AggiornaAbilitazioni corrects it if the freeze frame
    // is showing.
    DidaPassaAFreeze = Lingue.VoceSezione(errEcu, 5);
    CmdPageErrFrz->setText(DidaPassaAFreeze);
    ChkAbilDiag->setText(Lingue.VoceSezione(errEcu, 6));
    DidaPassaAErrori = Lingue.VoceSezione(errEcu, 7);
    GrdErr->setTextMatrix(0, 0, QStringLiteral("#"));

    const QString freeze = QStringLiteral("[Frm_FreezeFrame]");
    GrdFrz->setTextMatrix(0, 0, Lingue.VoceSezione(freeze, 1));
    GrdFrz->setTextMatrix(0, 1, Lingue.VoceSezione(freeze, 2));
    for (int i = 0; i < 4; ++i) TestiStatoFreeze[i] = Lingue.VoceSezione(freeze, 3 + i);
    // Entries 3 to 6 are the four state texts, so the row labels run from entry 7 for row 1 to
    // entry 34 for row 28.
    for (int r = 1; r <= RigheFreeze; ++r) GrdFrz->setTextMatrix(r, 0, Lingue.VoceSezione(freeze, 6 + r));

    DidaPressioneGas = Lingue.VoceSezione(QStringLiteral("[FrmBar]"), 2);
    lblPressGas->setText(DidaPressioneGas + QStringLiteral(": ----"));

    ModMain::ImpostaFontForm(this);
    // Rows may have been added and captions changed above, so row heights and font sizes have to
    // be worked out again.
    Form_Resize();
}

// ---------------------------------------------------------------- refresh

void FrmError::VisualizzaErrori() {
    // Without a unit that answers, the gas pressure and the errors present now are not known: the table holds
    // an earlier reading (the last unit's, or a file's). The errors stored are the memory as it was read.
    const bool live = ModMain::ValoriLiveAttuali();
    // If values are live but this block is too short for the pressure, the label keeps its
    // previous text.
    const auto& filtrati = ModBlck::Blocco1Filtrato.Val;
    if (!live)
        lblPressGas->setText(DidaPressioneGas + QStringLiteral(": ----"));
    else if (ElementoPressioneGas < static_cast<int>(filtrati.size()))
        lblPressGas->setText(DidaPressioneGas + QStringLiteral(": ") +
                             ModGlobFunct::FormattaDecimali(filtrati[ElementoPressioneGas], 2));

    // A named empty vector, so that the reference below has something to refer to when the error
    // block does not exist.
    const std::vector<int32_t> vuoto;
    const std::vector<int32_t>& b4 =
        BloccoErrori < static_cast<int>(ModBlck::Blocchi.size()) ? ModBlck::Blocchi[BloccoErrori].Val : vuoto;
    if (NumeroErroriEcu > 0) {
        for (int r = 1; r < GrdErr->Rows(); ++r) {
            const std::array<QString, 3> stati = {GrdErr->TextMatrix(r, 4), GrdErr->TextMatrix(r, 5),
                                                  GrdErr->TextMatrix(r, 6)};
            // Row r reads element r - 1 for the present state and r - 1 + 32 for the stored one:
            // row 5 uses elements 4 and 36. The state texts come from the row's own hidden
            // columns.
            ScriviCella(GrdErr, r, 2, live ? TestoStato(r, ValoreErrore(b4, r - 1), stati) : NonNoto);
            ScriviCella(GrdErr, r, 3, TestoStato(r, ValoreErrore(b4, r - 1 + InizioMemorizzati), stati));
        }
    }
    ImpostaColorePulsante(ErroriPresenti(b4, NumeroErroriEcu, live) ? ColoreArancio : ColoreFacciaPulsante);
}

// isVisibleTo tells which grid is selected even while the page itself is hidden. The flag keeps
// the box's stateChanged signal from reaching the unit: without it, showing the unit's own setting
// would post a write of that setting.
void FrmError::AggiornaAbilitazioni() {
    const QString dida = GrdFrz->isVisibleTo(this) ? DidaPassaAErrori : DidaPassaAFreeze;
    if (CmdPageErrFrz->text() != dida) CmdPageErrFrz->setText(dida);
    InAggiornamento = true;
    ChkAbilDiag->setCheckState((Elemento(BloccoStato, ElementoOpzioni) & BitAbilDiagnosi) ? Qt::Checked
                                                                                         : Qt::Unchecked);
    InAggiornamento = false;
}

void FrmError::AggiornaVisualizzazioniFreeze() {
    if (ModGlobFunct::TempoAttuale_usec() > ProssimaLetturaFreeze_usec) {
        // Six seconds in microseconds. The time is moved on before the request and whatever
        // becomes of it, so calls in between do not ask again.
        ProssimaLetturaFreeze_usec = ModGlobFunct::TempoAttuale_usec() + 6000000.0;
        ModMain::RichiediComando(RicLeggiFreezeFrame);
    }
    if (BloccoFreezeFrame >= static_cast<int>(ModBlck::Blocchi.size())) return;
    Blocco& blk = ModBlck::Blocchi[BloccoFreezeFrame];
    // A reply must pass here once: VisualizzaFreezeFrame converts the block's values in place, and
    // a second pass would convert values already in display units.
    if (blk.Risposta != UltimaRispostaFreeze) {
        UltimaRispostaFreeze = blk.Risposta;
        VisualizzaFreezeFrame(blk);
    }
}

// Converts first, even when the dashes are shown afterwards, so the block holds display units in
// both cases. The choice between dashes and values rests on the button colour last set by
// VisualizzaErrori.
void FrmError::VisualizzaFreezeFrame(Blocco& Blk) {
    ParametriConversione p;
    p.CostanteGiri = ModBlck::CostanteGiri;
    p.SommaTempoInj_usec = ModBlck::SommaTempoInj_usec;
    p.NoFiloRpm = (Elemento(BloccoConfigurazione, ElementoOpzioniConfigurazione) & BitNoFiloRpm) != 0;
    p.FattoreGiri = Elemento(BloccoConfigurazione, ElementoFattoreGiri);
    ConvertiFreeze(Blk.Val, p);

    if (colorePulsante_ == ColoreFacciaPulsante) {
        for (int r = 1; r <= RigheFreeze; ++r) ScriviCella(GrdFrz, r, 1, NessunFreeze);
        return;
    }
    // Without a map page the size stays 0 by 0 and Testo stays unset.
    GrigliaMappa mappa;
    if (window())
        if (FrmMatrix* m = window()->findChild<FrmMatrix*>(); m && m->GrdInj) {
            FlexGrid* g = m->GrdInj;
            mappa.Cols = g->Cols();
            mappa.Rows = g->Rows();
            mappa.Testo = [g](int r, int c) { return g->TextMatrix(r, c); };
        }
    const auto testi = TestiFreeze(Blk.Val, TestiStatoFreeze, mappa);
    for (int r = 1; r <= RigheFreeze; ++r)
        if (testi[r - 1]) ScriviCella(GrdFrz, r, 1, *testi[r - 1]);
}

// ---------------------------------------------------------------- handlers

void FrmError::CmdErrInjCanc_Click() {
    // Clearing needs the key bit of the measurements block; otherwise no request is posted and a
    // message appears. There is nothing to prepare or put back, hence the two null callbacks.
    if (Elemento(BloccoMisure, ElementoStatoEcu) & BitChiave) {
        ModMain::PostChange(RicCancellaErrori, nullptr, nullptr);
        return;
    }
    prompt::show(Lingue.Voce(42), prompt::Buttons::Ok, prompt::Icon::Critical);
}

void FrmError::ChkAbilDiag_Click() {
    if (InAggiornamento) return;
    Modifica m;
    // The value is 0 or 1, not the bit in place; the mask 0x40 says which bit of element 2 is
    // meant.
    m.Valore = ChkAbilDiag->checkState() != Qt::Unchecked ? 1 : 0;
    m.Indice = ElementoOpzioni;
    m.Maschera = BitAbilDiagnosi;
    // Not stored: the box shows the unit's diagnosis switch again.
    ModMain::PostChange(RicScriviBlocco2, [&] { ModBlck::ModificheBlocco2 = {m}; }, [this] { AggiornaAbilitazioni(); });
}

// Exactly one of the two grids is selected afterwards, and the caption names the other one, to
// which the next click leads.
void FrmError::CmdPageErrFrz_Click() {
    const bool freeze = !GrdFrz->isVisibleTo(this);
    GrdFrz->setVisible(freeze);
    GrdErr->setVisible(!freeze);
    CmdPageErrFrz->setText(freeze ? DidaPassaAErrori : DidaPassaAFreeze);
}

// ---------------------------------------------------------------- layout

void FrmError::resizeEvent(QResizeEvent*) { Form_Resize(); }

void FrmError::Form_Resize() {
    WaitCursor attesa;
    const int w = geom::widthTw(this), h = geom::heightTw(this);
    geom::place(Contorno, 0, 0, w, h);
    const int lg = std::max(w - 300, 600);
    // Takes off the two control rows and four gaps of 150. The lower limits keep sizes positive in
    // a very small window.
    const int ag = std::max(h - 2 * AltezzaPulsante - 600, 600);
    geom::place(GrdErr, 150, 150, lg, ag);
    geom::place(GrdFrz, 150, 150, lg, ag);
    // Three equal columns with two gaps of 150: a grid width of 9600 gives 3100 each, starting at
    // 150, 3400 and 6650 and ending at 9750, level with the grid's right edge.
    const int lb = (lg - 300) / 3;
    const int top = 150 + ag + 150;
    geom::place(ChkAbilDiag, 150, top, lb, AltezzaPulsante);
    geom::place(CmdErrInjCanc, 150 + lb + 150, top, lb, AltezzaPulsante);
    geom::place(CmdPageErrFrz, 150 + 2 * (lb + 150), top, lb, AltezzaPulsante);
    geom::place(lblPressGas, 150, top + AltezzaPulsante + 150, lb, AltezzaPulsante);

    // Sixteenths of the grid width, adding up to 15 so that one stays free: 9600 gives 1200, 3000,
    // 2400 and 2400. The zeros hide the state texts.
    const int larghezze[7] = {2, 5, 4, 4, 0, 0, 0};
    for (int c = 0; c < 7; ++c) GrdErr->setColWidth(c, lg * larghezze[c] / 16);
    for (int r = 0; r < GrdErr->Rows(); ++r) GrdErr->setRowHeight(r, AltezzaRiga);
    GrdFrz->setColWidth(0, lg * 9 / 16);
    GrdFrz->setColWidth(1, lg * 6 / 16);
    GrdFrz->setColWidth(2, 0);
    for (int r = 0; r < GrdFrz->Rows(); ++r) GrdFrz->setRowHeight(r, AltezzaRiga);
    AdattaCaratteri();
}

// Called at the end of Form_Resize, once the widgets have their new sizes. The pressure label is
// fitted to its placeholder rather than its current reading, so its font size does not depend on
// the value shown.
void FrmError::AdattaCaratteri() {
    auto adatta = [](QWidget* c, const QString& testo) {
        QFont f = c->font();
        f.setPointSizeF(ui::ResizeMyFont(c, testo));
        c->setFont(f);
    };
    adatta(ChkAbilDiag, ChkAbilDiag->text());
    adatta(CmdErrInjCanc, CmdErrInjCanc->text());
    adatta(CmdPageErrFrz, CmdPageErrFrz->text());
    adatta(lblPressGas, DidaPressioneGas + QStringLiteral(": ----"));
}
