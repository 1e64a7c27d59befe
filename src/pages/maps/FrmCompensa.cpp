// The compensation-tables page (page 3).
#include "pages/maps/FrmCompensa.h"
#include "lingue/ClsLingue.h"
#include "platform/UserPrompt.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include <QCheckBox>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <utility>

using namespace compensa;

namespace {

// Section of the language texts that CaricaLingua reads this page's captions from.
const QString Marcatore = QStringLiteral("[FrmCompensaTbl]");

void Carattere(QWidget* w, double punti, bool grassetto) {
    QFont f = w->font();
    f.setPointSizeF(punti);
    f.setBold(grassetto);
    w->setFont(f);
}

// Sets only the palette's window colour; the markers show it because the constructor turns on
// their automatic background fill.
void Colora(QWidget* w, uint32_t colore) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, geom::colour(colore));
    w->setPalette(p);
}

// Reads one element of the measurements block, or 0 while that block is not loaded or is too
// short.
int32_t Live(size_t elemento) {
    if (ModBlck::Blocchi.size() <= BloccoMisure) return 0;
    const auto& v = ModBlck::Blocchi[BloccoMisure].Val;
    return elemento < v.size() ? v[elemento] : 0;
}

// The frames that RicScriviCompensazioni writes, in the order of the page's tables.
void ImpostaTrame(const std::array<ByteString, 3>& trame) {
    ModBlck::TramaBlocco8 = trame[0];
    ModBlck::TramaBlocco7 = trame[1];
    ModBlck::TramaBlocco9 = trame[2];
}

}  // namespace

// Builds the widgets, wires the three grids alike through Tavole(), then fills the grids with
// zeros. The real values arrive with Form_Activate, when the page is shown.
FrmCompensa::FrmCompensa(QWidget* parent) : QWidget(parent) {
    Contorno = new Shape(this);
    FrmGrdTempRid = new QGroupBox(this);
    FrmGrdTemp = new QGroupBox(this);
    FrmGrdPres = new QGroupBox(this);
    LblHelp = new QLabel(this);
    LblHelp->setWordWrap(true);
    ChkGrdTempRid = new QCheckBox(FrmGrdTempRid);
    ChkGrdTemp = new QCheckBox(FrmGrdTemp);
    ChkGrdPres = new QCheckBox(FrmGrdPres);
    CmdZeroset = new QPushButton(FrmGrdPres);
    // Stays off until EvidenziaCella finds the pressure grid on its axis row.
    CmdZeroset->setEnabled(false);
    CmdZeroset->setFocusPolicy(Qt::NoFocus);   // the pressure grid keeps the focus and its selected column
    GrdTempRid = new FlexGrid(FrmGrdTempRid);
    GrdTemp = new FlexGrid(FrmGrdTemp);
    GrdPres = new FlexGrid(FrmGrdPres);
    PctGrdTempRid = new QWidget(FrmGrdTempRid);
    PctGrdTemp = new QWidget(FrmGrdTemp);
    PctGrdPres = new QWidget(FrmGrdPres);
    for (QWidget* f : {static_cast<QWidget*>(FrmGrdTempRid), static_cast<QWidget*>(FrmGrdTemp),
                       static_cast<QWidget*>(FrmGrdPres)})
        Carattere(f, 9.75, true);
    Carattere(LblHelp, 12, true);
    Carattere(CmdZeroset, 12, true);

    for (const auto& t : Tavole()) {
        Carattere(t.chk, 9.75, true);
        Carattere(t.grd, 11.25, true);
        t.marker->setAutoFillBackground(true);
        // The markers lie on top of the grids, so clicks have to pass through them to the cell
        // below.
        t.marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        t.grd->setScrollBars(FlexGrid::ScrollBarNone);
        FlexGrid* g = t.grd;
        // Three signals lead to the same highlight: the current cell can change, the focus can
        // return to a cell that did not change, and a click can land on the cell that is already
        // current.
        connect(g, &FlexGrid::EnterCell, this, [this, g] { EvidenziaCella(g); });
        connect(g, &FlexGrid::GotFocus, this, [this, g] { EvidenziaCella(g); });
        connect(g, &FlexGrid::MouseDown, this, [this, g](int, int, double, double) { EvidenziaCella(g); });
        // RipristinaCella repaints the grid's current cell, so it relies on this signal coming
        // before the grid moves to the new one.
        connect(g, &FlexGrid::LeaveCell, this, [this, g] { RipristinaCella(g); });
        connect(g, &FlexGrid::LostFocus, this, [this, g] {
            TastoPremuto.release();   // the release will not reach a grid without the keyboard
            RipristinaCella(g);
            if (g == GrdPres) CmdZeroset->setEnabled(false);
        });
        connect(g, &FlexGrid::KeyDown, this, [this, g](int& key, int shift) { Grd_KeyDown(g, key, shift); });
        connect(g, &FlexGrid::KeyUp, this, [this](int&, int) { Grd_KeyUp(); });
        QCheckBox* box = t.chk;
        // The clicked signal comes from the user only; setChecked in AggiornaTabelledaVettori does
        // not raise it.
        connect(box, &QCheckBox::clicked, this, [this, box] { Chk_Click(box); });
    }
    connect(CmdZeroset, &QPushButton::pressed, this, [this] { CmdZeroset_MouseDown(); });
    // Activation: the keyboard comes back to the page from another window of the main window (the
    // status bar, the switch panel); boxes and dialogs of its own do not count.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* prima, QWidget* ora) {
        // The previous widget is null when the focus returns from another application, and then
        // the tables are not reloaded.
        if (ora && isAncestorOf(ora) && prima && !isAncestorOf(prima) && prima != this &&
            prima->window() == window() && window() != this)
            Form_Activate();
    });

    // Form_Load.
    InCaricamento = true;
    CaricaLingua();
    // -1 means that no cell is highlighted; UnPasso then applies no neighbour rule.
    ColonnaEvidenziata = -1;
    RigaEvidenziata = -1;
    for (const auto& t : Tavole()) {
        t.grd->setRows(2);
        t.grd->setCols(ColonneGriglia);
        t.grd->setFixedRows(0);
        t.grd->setFixedCols(1);
        t.grd->setTopRow(0);   // the axis row is an ordinary row, always in view
        t.grd->setHighLight(FlexGrid::HighlightNever);
        for (int c = 0; c < ColonneGriglia; ++c) {
            t.grd->setTextMatrix(0, c, QStringLiteral("0"));
            t.grd->setTextMatrix(1, c, QStringLiteral("0"));
            t.grd->setColAlignment(c, FlexGrid::AlignCenterCenter);
        }
        // Cell colours apply to the current cell, so the selection walks along the axis row to
        // paint it. InCaricamento is set meanwhile, which keeps the highlight handlers from
        // repainting these cells.
        t.grd->setRow(0);
        for (int c = 1; c < ColonneGriglia; ++c) {
            t.grd->setCol(c);
            t.grd->setCellBackColor(t.grd->BackColorFixed());
        }
        const bool pressione = t.asse == Asse::Pressione;
        t.grd->setTextMatrix(0, 0, pressione ? QStringLiteral("Bar") : QStringLiteral("°C"));
        t.grd->setTextMatrix(1, 0, QStringLiteral("%"));
        t.grd->setRow(1);
        t.grd->setCol(1);
    }
    InCaricamento = false;
}

// The order matters: TrameDaTabelle and ImpostaTrame match the frames of blocks 8, 7 and 9 to
// these rows by position, and CmdZeroset_MouseDown takes index 2 as the pressure table. A change
// of order here must be made in all of them.
std::array<FrmCompensa::Tavola, 3> FrmCompensa::Tavole() const {
    return {{
        {GrdTemp, ChkGrdTemp, PctGrdTemp, BloccoCompensazioneGas, Asse::Temperatura, CompTempGas, 0x3A, 43},
        {GrdTempRid, ChkGrdTempRid, PctGrdTempRid, BloccoCompensazioneRiduttore, Asse::Temperatura,
         CompTempRiduttore, 0x39, 42},
        {GrdPres, ChkGrdPres, PctGrdPres, BloccoCompensazionePressione, Asse::Pressione, CompPressione, 0x3B, 33},
    }};
}

// Finds the table that owns a grid or an enable box; any other object gives nothing.
std::optional<FrmCompensa::Tavola> FrmCompensa::TavolaDi(const QObject* o) const {
    for (const auto& t : Tavole())
        if (t.grd == o || t.chk == o) return t;
    return std::nullopt;
}

void FrmCompensa::CaricaLingua() {
    FrmGrdTemp->setTitle(Lingue.VoceSezione(Marcatore, 1));
    FrmGrdTempRid->setTitle(Lingue.VoceSezione(Marcatore, 2));
    FrmGrdPres->setTitle(Lingue.VoceSezione(Marcatore, 3));
    LblHelp->setText(Lingue.VoceSezione(Marcatore, 4));
    Str_Enabled = Lingue.VoceSezione(Marcatore, 5);
    Str_Disabled = Lingue.VoceSezione(Marcatore, 6);
    CmdZeroset->setText(Lingue.VoceSezione(Marcatore, 7));
    for (QCheckBox* b : {ChkGrdTempRid, ChkGrdTemp, ChkGrdPres}) b->setText(Str_Enabled);
    ModMain::ImpostaFontForm(this);
}

// ---------------------------------------------------------------- tables <-> blocks

void FrmCompensa::AggiornaTabelledaVettori() {
    // Steps not yet written stay in view: those of an edit waiting (the unit is about to hold them), and
    // those of a key still held or tapped (a redraw now would take them back before they are posted).
    if (ModMain::EditWaiting(RicScriviCompensazioni) || TastoPremuto.running()) return;
    WaitCursor attesa;
    // Pending events run before the blocks are read, so the grids show whatever those events
    // changed.
    QCoreApplication::processEvents();
    for (const auto& t : Tavole()) {
        // A table whose block is not loaded keeps the texts it has.
        if (t.blocco >= static_cast<int>(ModBlck::Blocchi.size())) continue;
        const Tabella tab = DaBlocco(ModBlck::Blocchi[t.blocco], t.asse);
        for (int c = 1; c < ColonneGriglia; ++c) {
            t.grd->setTextMatrix(0, c, tab.asse[c]);
            t.grd->setTextMatrix(1, c, tab.correzione[c]);
        }
    }
    // Marks the box changes as the program's own: Chk_Click returns while this is set, so a
    // refresh cannot post a write.
    InAggiornamento = true;
    for (const auto& t : Tavole()) {
        if (t.blocco >= static_cast<int>(ModBlck::Blocchi.size())) continue;
        t.chk->setChecked(DaBlocco(ModBlck::Blocchi[t.blocco], t.asse).abilitata);
    }
    InAggiornamento = false;
}

// Takes the texts as shown, with no check; ValoreCella turns them into numbers when the frame is
// built.
compensa::Tabella FrmCompensa::LeggiTabella(const Tavola& t) const {
    Tabella tab;
    for (int c = 1; c < ColonneGriglia; ++c) {
        tab.asse[c] = t.grd->TextMatrix(0, c);
        tab.correzione[c] = t.grd->TextMatrix(1, c);
    }
    tab.abilitata = t.chk->checkState() != Qt::Unchecked;
    return tab;
}

std::array<ByteString, 3> FrmCompensa::TrameDaTabelle() const {
    // Starts from the current frames, so a table whose block is not loaded keeps its last one.
    std::array<ByteString, 3> trame{ModBlck::TramaBlocco8, ModBlck::TramaBlocco7, ModBlck::TramaBlocco9};
    const auto tavole = Tavole();
    for (size_t i = 0; i < tavole.size(); ++i) {
        const Tavola& t = tavole[i];
        if (t.blocco >= static_cast<int>(ModBlck::Blocchi.size())) continue;
        // InBlocco works on a copy: the live block stays as it was, and elements that are neither
        // points nor flags go out with their present values.
        trame[i] = Trama(InBlocco(ModBlck::Blocchi[t.blocco], LeggiTabella(t), t.asse), t.comando);
    }
    return trame;
}

// Sets the frames at once from what the grids show, without posting an edit.
void FrmCompensa::AggiornaVettoridaTabelle() { ImpostaTrame(TrameDaTabelle()); }

// The axis in the stepper's units (mbar for pressure), taken from the grid and not from the block,
// so steps not yet written count. Column 0 stays 0.
std::array<int32_t, ColonneGriglia> FrmCompensa::ValoriAsse(const Tavola& t) const {
    std::array<int32_t, ColonneGriglia> v{};
    for (int c = 1; c < ColonneGriglia; ++c) v[c] = ValoreCella(t.grd->TextMatrix(0, c), t.asse, true);
    return v;
}

// ---------------------------------------------------------------- edits

std::function<void()> FrmCompensa::Ripristino() {
    // The undo action given to PostEdit: it redraws the grids and boxes from the blocks, which the
    // edit itself never changes.
    return [this] { AggiornaTabelledaVettori(); };
}

// Posts one write for the given table together with any other table touched since the last post.
// The frames are built now; the shared frame variables and the selector are set only when the
// posted action runs.
void FrmCompensa::PostaTavola(int32_t selettore) {
    // An edit that joins one still waiting sends its tables too.
    if (!ModMain::EditWaiting(RicScriviCompensazioni)) TavoleInAttesa = 0;
    // Steps whose key hold ended without a post left their bits in TavoleToccate, and they join
    // here. If the gas table was left that way and the pressure table is posted, two bits are set
    // and SelettoreDi answers CompTutte.
    TavoleInAttesa |= std::exchange(TavoleToccate, 0) | BitTavola(selettore);
    ModMain::PostEdit(RicScriviCompensazioni,
                      [this, trame = TrameDaTabelle()] {
                          // These frames were captured by value at the time of the post, so later
                          // changes in the grids do not alter them.
                          ImpostaTrame(trame);
                          // Emptying the set as it is used keeps the next edit from sending these
                          // tables again.
                          ModBlck::SelezioneCompensazione = SelettoreDi(std::exchange(TavoleInAttesa, 0));
                      },
                      Ripristino());
}

// Turns a step key into changes of the current cell: row 1 steps a percentage, row 0 steps the
// axis in the unit of that table. Other keys are left alone.
void FrmCompensa::Grd_KeyDown(FlexGrid* grd, int keyCode, int shift) {
    const auto su = TastoPasso(keyCode);
    // A step is taken while the tables' own write waits or runs (it is written right after it); only while
    // another change waits with no room after it is the key refused, before anything changes.
    // The repeats of a key held are its loop's, whatever became of it.
    if (!su || TastoPremuto.held() || !ModMain::EditAllowed(RicScriviCompensazioni)) return;
    const auto t = TavolaDi(grd);
    if (!t) return;
    const Tavola tav = *t;
    bool rilasciato = false;
    if (grd->Row() == 1) rilasciato = Modifica(tav, Stepper::Percentuale, keyCode, shift);
    else if (grd->Row() == 0)
        rilasciato = Modifica(tav, tav.asse == Asse::Pressione ? Stepper::Pressione : Stepper::Temperatura, keyCode,
                              shift);
    // Posting waits until Modifica returns, so a key held through many steps causes one write and
    // not one per step.
    if (rilasciato) PostaTavola(tav.selettore);
}

// Runs the steps of one key press on the current cell and returns what the hold reports; on false
// the caller posts nothing, though the steps already made stay in the grid.
bool FrmCompensa::Modifica(const Tavola& t, Stepper s, int keyCode, int shift) {
    // Row and column are fixed here, so every step of this hold writes to the same cell even if
    // the selection moves meanwhile.
    const int r = t.grd->Row(), c = t.grd->Col();
    // The running value starts from the shown text and is then kept as a number: a pressure of
    // 1.22 bar starts at 1220, and a small step up gives 1230, shown as 1.23.
    int32_t v = ValoreCella(t.grd->TextMatrix(r, c), t.asse, r == 0);
    if (!TastoPremuto.hold(keyCode, AttesaPasso_usec, [&](int tasto) {
            // The key is passed in at each step, so the direction is worked out anew; a code that
            // is not a step key counts as up.
            const bool su = TastoPasso(tasto).value_or(true);
            // The highlighted cell is read at each step. If the highlight goes away during the
            // hold, both fields are -1 and only the range limit applies.
            v = UnPasso(s, v, su, shift, RigaEvidenziata == 0, ColonnaEvidenziata, ValoriAsse(t));
            t.grd->setTextMatrix(r, c, TestoPasso(s, v));
            // Marked at every step and not at the end, so a hold that ends without a post still
            // has its table sent with the next one.
            TavoleToccate |= BitTavola(t.selettore);
        }))
        return false;
    return true;
}

// The box already has its new state when this runs, so PostaTavola reads the changed flag straight
// from it.
void FrmCompensa::Chk_Click(QCheckBox* box) {
    if (InAggiornamento) return;
    const auto t = TavolaDi(box);
    if (!t) return;
    PostaTavola(t->selettore);
}

void FrmCompensa::CmdZeroset_MouseDown() {
    // Refused before the question is asked, so the user does not confirm something that cannot be
    // posted.
    if (!ModMain::EditAllowed(RicScriviCompensazioni)) return;
    // Puts the keyboard on the pressure grid, whose current column is the reference.
    GrdPres->setFocus();
    // No is the default answer, and anything but Yes leaves the table untouched.
    if (prompt::show(Lingue.VoceDizionario(Lingue.IdLingua(), 87), prompt::Buttons::YesNo, prompt::Icon::None,
                     prompt::applicationTitle(), prompt::Answer::No) != prompt::Answer::Yes)
        return;
    const Tavola pres = Tavole()[2];
    // The current column becomes the reference: with 1000 mbar there, a column at 250 mbar gets 50
    // and the reference itself 0.
    const auto percento = ZeroSet(ValoriAsse(pres), GrdPres->Col());
    // Only the percentage row is rewritten; the pressures stay as they are.
    for (int c = 1; c < ColonneGriglia; ++c) GrdPres->setTextMatrix(1, c, QString::number(percento[c]));
    PostaTavola(CompPressione);
}

void FrmCompensa::EvidenziaCella(FlexGrid* grd) {
    if (InCaricamento) return;
    // Zero Set needs a reference pressure, so it is offered only on the axis row of the pressure
    // grid, and moving to a percentage cell turns it off.
    CmdZeroset->setEnabled(grd == GrdPres && grd->Row() == 0);
    grd->setCellBackColor(0x00FFFF);   // yellow
    grd->setCellForeColor(0x000000);
    // Modifica passes these two on to UnPasso: the row decides whether the neighbour rules apply,
    // the column says which neighbours to compare.
    RigaEvidenziata = grd->Row();
    ColonnaEvidenziata = grd->Col();
}

void FrmCompensa::RipristinaCella(FlexGrid* grd) {
    if (InCaricamento) return;
    // Puts back the colours of an unselected cell: white for percentages, the fixed-cell colour
    // for the axis row, as the constructor painted it.
    grd->setCellBackColor(grd->Row() == 1 ? 0xFFFFFF : grd->BackColorFixed());
    grd->setCellForeColor(0x000000);
    RigaEvidenziata = -1;
    ColonnaEvidenziata = -1;
}

// ---------------------------------------------------------------- live markers

void FrmCompensa::VisualizzaPuntoTabella() {
    // The markers follow the unit's live temperatures and pressure: without a unit that answers none is shown
    // (each still stands on a column, ready for the next live value).
    const bool live = ModMain::ValoriLiveAttuali();
    for (const auto& t : Tavole()) {
        // Taken from the box and not from the block, so a change still waiting to be written
        // already shows.
        const bool abilitata = t.chk->checkState() == Qt::Checked;
        t.grd->setBackColorBkg(abilitata ? 0x008000 : 0x000080);
        t.marker->setVisible(live);
        // Colour numbers carry red in the lowest byte: green for an enabled table, red for a
        // disabled one.
        Colora(t.marker, abilitata ? 0x00FF00 : 0x0000FF);
        // The column comes from the axis as shown in the grid, so the marker also follows steps
        // that are not written yet. A live value above the whole axis puts it on column 15.
        const int c = ColonnaMarker(ValoriAsse(t), Live(t.elementoLive));
        // Adds the caption column and the points before this one to the grid's left edge; column 3
        // lies past the caption and two points. Column 1 stands for all widths, as Form_Resize
        // makes them equal.
        const double left = geom::twips(t.grd->x()) + t.grd->ColWidth(0) + (c - 1) * t.grd->ColWidth(1);
        t.marker->move(geom::px(left), t.marker->y());
        t.marker->raise();
    }
}

// ---------------------------------------------------------------- layout

void FrmCompensa::Form_Activate() {
    // The tables come first, because the markers are placed from the axis texts in the grids.
    AggiornaTabelledaVettori();
    VisualizzaPuntoTabella();
}

void FrmCompensa::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system, such as a restored window, and does not
    // reload the tables.
    if (!e->spontaneous()) Form_Activate();
}

void FrmCompensa::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

// Lays the page out in twips as four equal bands: the three tables and the help text.
void FrmCompensa::Form_Resize() {
    WaitCursor attesa;
    const double W = geom::widthTw(this), H = geom::heightTw(this);
    geom::place(Contorno, 0, -15, W, H);
    // The 750 taken from the height is five gaps of 150, and the 300 taken from the width is the
    // two side margins.
    const double fw = W - 300, fh = (H - 750) / 4;
    double top = -15 + 150;
    for (QWidget* f : {static_cast<QWidget*>(FrmGrdTempRid), static_cast<QWidget*>(FrmGrdTemp),
                       static_cast<QWidget*>(FrmGrdPres), static_cast<QWidget*>(LblHelp)}) {
        geom::place(f, 150, top, fw, fh);
        top += fh + 150;
    }
    const double chkW = fw / 7;
    // Inside a frame, the box column and the grid share the width with three gaps of 150, hence
    // the 450.
    const double gTop = 345, gH = fh - 495, gLeft = 150 + chkW + 150, gW = fw - 450 - chkW;
    // Sixteen equal columns, the caption and fifteen points, with 150 held back so that they fit
    // inside the grid.
    const int colW = static_cast<int>(ModGlobFunct::Arrotonda((gW - 150) / 16));
    const int rowH = static_cast<int>(ModGlobFunct::Arrotonda(gH / 2 - 30));
    for (const auto& t : Tavole()) {
        geom::place(t.grd, gLeft, gTop, gW, gH);
        for (int c = 0; c < ColonneGriglia; ++c) t.grd->setColWidth(c, colW);
        for (int r = 0; r < 2; ++r) t.grd->setRowHeight(r, rowH);
        const double mH = rowH / 2.0 - 60;
        // Only the height, width and vertical place are set here; the marker keeps its x until
        // VisualizzaPuntoTabella moves it to its column.
        geom::place(t.marker, geom::twips(t.marker->x()), gTop + gH / 2 - mH / 2, colW + 15, mH);
        // The pressure box is left out because it shares its strip with the Zero Set button: box
        // in the upper half, button in the lower.
        if (t.chk != ChkGrdPres) geom::place(t.chk, 150, gTop + gH / 2 - rowH / 2.0, chkW, rowH);
    }
    geom::place(ChkGrdPres, 150, gTop, chkW, gH / 2);
    geom::place(CmdZeroset, 150, gTop + gH / 2, chkW, gH / 2);
    // The markers stand on the columns just laid out: left where they were (where a new one starts, at
    // the frame's left edge) they would cover the enable boxes until the next live refresh, which does
    // not come while no unit is connected or an update holds the refresh.
    VisualizzaPuntoTabella();
}
