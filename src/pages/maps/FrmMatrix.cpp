// The correction-map page (pages 6 and 11).
#include "pages/maps/FrmMatrix.h"
#include "comm/ChangeNotices.h"
#include "comm/MDIFrm.h"
#include "lingue/ClsLingue.h"
#include "pages/maps/FrmEnterValue.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include "ui/WrapButton.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

using namespace mappe;

namespace {

QString Voce(int n) { return Lingue.VoceDizionario(Lingue.IdLingua(), n); }

// Gives 0 for a block or an element that is not there, so the page can be drawn before any block
// has been read. The block number must not be negative.
int32_t ValoreBlocco(int blocco, size_t elemento) {
    if (blocco >= static_cast<int>(ModBlck::Blocchi.size())) return 0;
    const auto& v = ModBlck::Blocchi[blocco].Val;
    return elemento < v.size() ? v[elemento] : 0;
}

// The tag remembers which button started a change: DisabilitaTasti sets it, and AbilitaTasti uses
// it to put the focus back and then clears it.
bool Tag(const QPushButton* b) { return b->property("Tag").toString() == QLatin1String("1"); }
void SetTag(QPushButton* b, bool on) { b->setProperty("Tag", on ? QStringLiteral("1") : QStringLiteral("0")); }

}  // namespace

FrmMatrix::FrmMatrix(QWidget* parent) : QWidget(parent) {
    Contorno = new Shape(this);
    GrdInj = new FlexGrid(this);
    GrdInj->setScrollBars(FlexGrid::ScrollBarNone);
    CmdDw = new QPushButton(this);
    CmdUp = new QPushButton(this);
    CmdUndo = new QPushButton(this);
    CmdDw->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    CmdUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    CmdUndo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    for (auto* b : {CmdDw, CmdUp, CmdUndo}) SetTag(b, false);
    CmdResMap = new WrapButton(this);
    ChkFreeT = new WrapButton(this);
    ChkFreeT->setCheckable(true);   // drawn as a toggle button: pressed look while ticked
    ChkAbilitaAll = new QCheckBox(this);
    ChkAbilitaAll->hide();
    Image1 = new QLabel(this);
    Image2 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16));
    Image1->hide();
    Image2->hide();
    Lblms = new QLabel(QStringLiteral("(ms)"), this);
    LblRpm = new QLabel(QStringLiteral("(x10 rpm)"), this);
    lblfantoccio = new QLabel(QStringLiteral("000"), this);
    lblfantoccio->hide();
    PicMtx = new QWidget(this);
    PicMtx->setAutoFillBackground(true);
    TxtMtx = new QLabel(PicMtx);
    TxtMtx->setAlignment(Qt::AlignCenter);
    // The marker's background colour changes with the working point, and its number is written in
    // white on top of it.
    QPalette bianco = TxtMtx->palette();
    bianco.setColor(QPalette::WindowText, Qt::white);
    TxtMtx->setPalette(bianco);
    // The label covers nearly the whole marker, so both widgets are watched and a click on either
    // one counts.
    PicMtx->installEventFilter(this);
    TxtMtx->installEventFilter(this);

    connect(CmdDw, &QPushButton::clicked, this, [this] { CmdDw_Click(); });
    connect(CmdUp, &QPushButton::clicked, this, [this] { CmdUp_Click(); });
    connect(CmdUndo, &QPushButton::clicked, this, [this] { CmdUndo_Click(); });
    connect(CmdResMap, &QPushButton::clicked, this, [this] { CmdResMap_Click(); });
    // Connected to clicked, which setChecked does not emit: when CambiaTipoGriglia or Form_Resize
    // sets the toggle, no second page change starts.
    connect(ChkFreeT, &QAbstractButton::clicked, this, [this] { ChkFreeT_Click(); });
    connect(ChkAbilitaAll, &QCheckBox::clicked, this, [this] { ChkAbilitaAll_Click(); });
    connect(GrdInj, &FlexGrid::Click, this, [this] { GrdInj_Click(); });
    connect(GrdInj, &FlexGrid::KeyUp, this, [this](int& key, int) { GrdInj_KeyUp(key); });

    // Kept as a replaceable function. Whatever stands here must return its answer in
    // OperazioneScelta and ValoreScelto, as the dialog does.
    MostraDialogoValore = [this] {
        FrmEnterValue dlg(this);
        dlg.exec();
    };

    // Form_Load.
    GrdInj->setCols(ColonneGriglia);
    GrdInj->setRows(RigheGriglia);
    for (int c = 0; c < ColonneGriglia; ++c) GrdInj->setColAlignment(c, FlexGrid::AlignCenterCenter);
    // Starting marks for the bands. They must be in place before ColoraMatriceFascie below reads
    // them.
    const uint8_t marche[5] = {8, 21, 10, 15, 20};
    std::copy(std::begin(marche), std::end(marche), ModBlck::ParametriMappa.begin());
    Selezione = SelNessuna;
    CaricaScaleGriglia(ModMain::RigheConfigScale);
    ColoraMatriceFascie(GrdInj, ModBlck::ParametriMappa[ParY1], ModBlck::ParametriMappa[ParY2],
                        ModBlck::ParametriMappa[ParY3], Selezione);
    // The button follows every drop of undo at once, also while the page is in view.
    UndoDimenticato = [pagina = QPointer<FrmMatrix>(this)] {
        // The hook may be called after the page is gone: the QPointer is null by then and nothing
        // is touched.
        if (pagina) pagina->AggiornaTastoUndo();
    };
    // The copies taken now hold no map read from the unit: undo stays off until the first edit,
    // so that it can never send this empty map to the unit.
    DimenticaUndo();
    CaricaLingua();
}

void FrmMatrix::CaricaLingua() {
    // Entry 15 is the caption while the toggle is ticked (free mode), 14 while it is not.
    ChkFreeT->setText(Voce(ChkFreeT->isChecked() ? 15 : 14));
    CmdResMap->setText(Voce(88));
    // The form font comes first, because AdattaDidascalie starts from each button's current font
    // and then sets the fitted size.
    ModMain::ImpostaFontForm(this);
    AdattaDidascalie();
}

void FrmMatrix::AdattaDidascalie() {
    // The two captions wrap onto more lines on their square buttons; their size follows every new
    // caption (a language, the mode) as well as every new size, so that no word is ever cut.
    for (WrapButton* b : {ChkFreeT, CmdResMap}) {
        QFont fb = b->font();
        fb.setPointSizeF(ui::ResizeMyFontWrapped(b->captionRect().size(), fb, b->text()));
        b->setFont(fb);
    }
}

// ---------------------------------------------------------------- grid contents

mappe::Testi FrmMatrix::LeggiTesti(FlexGrid* Grd) const {
    // Takes the axis row and column along with the data. Edits are worked out on this copy and go
    // back to the grid through ScriviDati.
    Testi t;
    for (int r = 0; r < RigheGriglia; ++r)
        for (int c = 0; c < ColonneGriglia; ++c) t[r][c] = Grd->TextMatrix(r, c);
    return t;
}

// Writes the data cells only, from row 1 and column 1, so an edit can never overwrite the axis
// labels. Cells whose text is unchanged are left alone, which spares needless updates.
void FrmMatrix::ScriviDati(FlexGrid* Grd, const mappe::Testi& t) {
    for (int r = 1; r < RigheGriglia; ++r)
        for (int c = 1; c < ColonneGriglia; ++c)
            if (Grd->TextMatrix(r, c) != t[r][c]) Grd->setTextMatrix(r, c, t[r][c]);
}

// The counterpart of ScriviDati for the axes: only row 0 and column 0 are written back. The corner
// cell is written by the first loop, so the second one starts at column 1.
void FrmMatrix::CaricaScaleGriglia(const QStringList& righe) {
    Testi t = LeggiTesti(GrdInj);
    ScaleGriglia(t, righe);
    for (int r = 0; r < RigheGriglia; ++r) GrdInj->setTextMatrix(r, 0, t[r][0]);
    for (int c = 1; c < ColonneGriglia; ++c) GrdInj->setTextMatrix(0, c, t[0][c]);
}

void FrmMatrix::CaricaMatriceInGriglia(FlexGrid* Grd, const Mappa& MatX) {
    if (!Grd) return;
    Testi t = LeggiTesti(Grd);
    MappaInTesti(t, MatX);
    ScriviDati(Grd, t);
}

// For display only: the texts come from two maps, so they must not be read back as the correction
// map. Passo and GrdInj_KeyUp reload the plain map before they edit.
void FrmMatrix::CaricaMatriceInGrigliaAll(FlexGrid* Grd, const Mappa& MatX, const Mappa& MatY) {
    if (!Grd) return;
    Testi t = LeggiTesti(Grd);
    MappaSommaInTesti(t, MatX, MatY);
    ScriviDati(Grd, t);
}

// The way back from the screen to the stored map. MemorizzaEPosta uses it, after the edit has been
// made in the grid.
void FrmMatrix::CaricaGrigliaInMatrice(FlexGrid* Grd, Mappa& MatX) {
    if (!Grd) return;
    TestiInMappa(LeggiTesti(Grd), MatX);
}

// Brings the grid back to the stored maps, dropping any text that was not stored. The combined
// view is possible in band mode only; a ticked box has no effect in the other modes.
void FrmMatrix::RicaricaGriglia() {
    if (TipoMat == ModoMappaObd) CaricaMatriceInGriglia(GrdInj, ModBlck::MappaObd);
    else if (ChkAbilitaAll->isChecked() && TipoMat == ModoMappaFasce)
        CaricaMatriceInGrigliaAll(GrdInj, ModBlck::MappaCorrezione, ModBlck::MappaObd);
    else CaricaMatriceInGriglia(GrdInj, ModBlck::MappaCorrezione);
}

// ---------------------------------------------------------------- colours and modes

void FrmMatrix::ApplicaColori(FlexGrid* Grd, const mappe::Colori& k) {
    // Kept because GrdInj_Click needs the background last painted under the clicked cell to work
    // out the selection.
    colori_ = k;
    const uint32_t facciata = geom::number(palette().color(QPalette::Button));
    // A cell is coloured by making it the current one, so the installer's cell and selection are
    // saved here and put back after the loop.
    const int riga = Grd->Row(), col = Grd->Col(), rigaSel = Grd->RowSel(), colSel = Grd->ColSel();
    Grd->setRedraw(false);
    const bool bloccati = Grd->blockSignals(true);   // painting is no move of the installer's
    for (int r = 0; r < RigheGriglia; ++r)
        for (int c = 0; c < ColonneGriglia; ++c) {
            Grd->setRow(r);
            Grd->setCol(c);
            // ColoreSistemaPulsante is a marker and not a colour to paint: it is replaced by the
            // button colour of the present palette.
            const uint32_t sfondo = k.sfondo[r][c] == ColoreSistemaPulsante ? facciata : k.sfondo[r][c];
            Grd->setCellBackColor(sfondo);
            Grd->setCellForeColor(k.testo[r][c]);
        }
    // The current cell goes back first and the other corner of the selection after it, so that a
    // selected rectangle survives the repaint.
    Grd->setRow(riga);
    Grd->setCol(col);
    Grd->setRowSel(rigaSel);
    Grd->setColSel(colSel);
    // Restores the earlier state instead of plain false, so that a caller that had already blocked
    // the signals keeps them blocked.
    Grd->blockSignals(bloccati);
    Grd->setRedraw(true);
}

void FrmMatrix::ColoraMatriceFascie(FlexGrid* Grd, uint8_t Y1, uint8_t Y2, uint8_t Y3, int32_t Sel) {
    // Works on a copy: the boundaries passed in affect the colours only and leave the stored marks
    // as they are.
    ParametriMappaT p = ModBlck::ParametriMappa;
    p[ParY1] = Y1;
    p[ParY2] = Y2;
    p[ParY3] = Y3;
    ApplicaColori(Grd, ColoriFasce(p, Sel, ChkAbilitaAll->isChecked()));
}

void FrmMatrix::ColoraMatriceVuota(FlexGrid* Grd, uint32_t ForeClr, uint32_t BackClr) {
    ApplicaColori(Grd, ColoriVuota(ForeClr, BackClr));
    // The cursor ends on the first data cell, so a selection made before the mode change is not
    // carried over.
    Grd->setRow(1);
    Grd->setCol(1);
}

// Sets up the grid for the band page or the free page. Each branch must set TipoMat before the
// common end, because RicaricaGriglia and AbilitaTasti choose the map and the undo state by it.
// With any other page number the mode and the selection stay as they are, and only the reload and
// the enabling take place.
void FrmMatrix::CambiaTipoGriglia(int32_t pagina) {
    if (pagina == PaginaMappaFasce) {
        Selezione = SelFascia1;
        ChkAbilitaAll->hide();
        // Without fixed cells the axis cells can become the current cell, so a click on them
        // reaches SelezioneDaClick like one on the data.
        GrdInj->setFixedCols(0);
        GrdInj->setFixedRows(0);
        GrdInj->setTopRow(0);   // the axis row and column stay in view as ordinary cells
        GrdInj->setLeftCol(0);
        // The grid's own highlight is off in this mode: the selection is shown by the colours from
        // ColoriFasce.
        GrdInj->setHighLight(FlexGrid::HighlightNever);
        GrdInj->setFocusRect(FlexGrid::FocusNone);
        ColoraMatriceFascie(GrdInj, ModBlck::ParametriMappa[ParY1], ModBlck::ParametriMappa[ParY2],
                            ModBlck::ParametriMappa[ParY3], Selezione);
        TipoMat = ModoMappaFasce;
    } else if (pagina == PaginaMappaLibera) {
        ChkAbilitaAll->hide();
        // In free mode the axes are fixed again, and the highlight shows the rectangle that an
        // edit will change.
        GrdInj->setFixedCols(1);
        GrdInj->setFixedRows(1);
        GrdInj->setHighLight(FlexGrid::HighlightAlways);
        GrdInj->setFocusRect(FlexGrid::FocusLight);
        ColoraMatriceVuota(GrdInj, Nero, BluChiaro);
        Selezione = SelLibera;
        TipoMat = ModoMappaLibera;
    }
    // The toggle always shows the mode in view, however the page was reached.
    if (pagina == PaginaMappaFasce || pagina == PaginaMappaLibera) {
        // Done from code, so ChkFreeT_Click does not run again.
        ChkFreeT->setChecked(pagina == PaginaMappaLibera);
        ChkFreeT->setText(Voce(pagina == PaginaMappaLibera ? 15 : 14));
        AdattaDidascalie();
    }
    RicaricaGriglia();
    AbilitaTasti();
}

void FrmMatrix::ChkFreeT_Click() {
    // While Form_Resize is at work the toggle must not change the page.
    if (InRidimensionamento == 1) return;
    const bool libera = ChkFreeT->isChecked();
    // With a main window the change goes through it, so that its selected page agrees with the
    // mode; without one the page switches itself.
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->SelezioneScheda(libera ? PaginaMappaLibera : PaginaMappaFasce);
    else CambiaTipoGriglia(libera ? PaginaMappaLibera : PaginaMappaFasce);
    ChkFreeT->setText(Voce(libera ? 15 : 14));
    AdattaDidascalie();
}

void FrmMatrix::ChkAbilitaAll_Click() {
    const bool somma = ChkAbilitaAll->isChecked();
    ChkAbilitaAll->setIcon(QIcon((somma ? Image1 : Image2)->pixmap()));
    // Outside band mode only the icon changes, since the combined view does not exist there.
    if (TipoMat != ModoMappaFasce) return;
    if (somma) CaricaMatriceInGrigliaAll(GrdInj, ModBlck::MappaCorrezione, ModBlck::MappaObd);
    else CaricaMatriceInGriglia(GrdInj, ModBlck::MappaCorrezione);
    // The colours depend on the box too, so they are worked out again after the texts.
    ColoraMatriceFascie(GrdInj, ModBlck::ParametriMappa[ParY1], ModBlck::ParametriMappa[ParY2],
                        ModBlck::ParametriMappa[ParY3], Selezione);
}

void FrmMatrix::GrdInj_Click() {
    // Outside band mode the grid's own rectangle is the selection, and the click needs no further
    // decoding.
    if (TipoMat != ModoMappaFasce) {
        Selezione = SelLibera;
    } else {
        const int r = GrdInj->Row(), c = GrdInj->Col();
        // The cell's position alone is not enough: the marks and the painted background are passed
        // as well. colori_ must therefore match what is on the screen, which holds because
        // ApplicaColori stores it at every repaint.
        Selezione = SelezioneDaClick(r, c, ModBlck::ParametriMappa, colori_.sfondo[r][c]);
        ColoraMatriceFascie(GrdInj, ModBlck::ParametriMappa[ParY1], ModBlck::ParametriMappa[ParY2],
                            ModBlck::ParametriMappa[ParY3], Selezione);
    }
    // The focus makes the next Enter reach GrdInj_KeyUp. A click that selects nothing leaves the
    // focus where it was.
    if (Selezione != SelNessuna) GrdInj->setFocus();
}

// ---------------------------------------------------------------- edits

void FrmMatrix::ModificaValoriGrigliaFascie(FlexGrid* Grd, int32_t Sel, int32_t TpyO, int32_t Value) {
    Testi t = LeggiTesti(Grd);
    OperaFascia(t, Sel, TpyO, Value, ModBlck::ParametriMappa);
    ScriviDati(Grd, t);
}

void FrmMatrix::ModificaValoriGrigliaLibera(FlexGrid* Grd, int32_t TpyO, int32_t Value) {
    // A cancelled dialog leaves every cell as it is.
    if (TpyO == OpAnnullata) return;
    Testi t = LeggiTesti(Grd);
    // The rectangle runs from the current cell to RowSel and ColSel; when they coincide, just that
    // one cell is changed.
    OperaRettangolo(t, Grd->Row(), Grd->Col(), Grd->RowSel(), Grd->ColSel(), TpyO, Value);
    ScriviDati(Grd, t);
}

// Blocks further edits while a change is on its way, until AbilitaTasti is called. A disabled
// widget loses the keyboard focus in Qt, which is why the pressed button is tagged.
void FrmMatrix::DisabilitaTasti(QPushButton* premuto) {
    CmdUndo->setEnabled(false);
    CmdUp->setEnabled(false);
    CmdDw->setEnabled(false);
    GrdInj->setEnabled(false);
    SetTag(premuto, true);
}

// Band mode and free mode edit the same correction map and so share one write request; only the
// OBD mode has its own.
int32_t FrmMatrix::CodiceScrittura() const { return TipoMat == ModoMappaObd ? RicScriviMappaObd : RicScriviMappa; }

void FrmMatrix::MemorizzaEPosta() {
    // Every edit of the grid is checked before it is made, so nothing is left to put back here.
    auto& mappa = TipoMat == ModoMappaObd ? ModBlck::MappaObd : ModBlck::MappaCorrezione;
    // The edit exists only in the grid until this callback copies it into the map, so the grid
    // must already hold the new texts when this method is called. The captured reference is to a
    // map in ModBlck, not to a local copy.
    ModMain::PostChange(CodiceScrittura(), [this, &mappa] { CaricaGrigliaInMatrice(GrdInj, mappa); }, nullptr);
}

// One press of the up or down button. The order matters: permission, keys off, plain map in the
// grid, undo copy, edit, colours, and last the write.
void FrmMatrix::Passo(bool su) {
    // The grid and the maps are touched only when the change can be written.
    if (!ModMain::ChangeAllowed(nullptr, CodiceScrittura())) return;
    DisabilitaTasti(su ? CmdUp : CmdDw);
    // The combined view must go before the edit, or the OBD part would be stored inside the
    // correction map. After the step the grid shows the plain correction map, even though the box
    // is still ticked.
    if (TipoMat == ModoMappaFasce && ChkAbilitaAll->isChecked()) CaricaMatriceInGriglia(GrdInj, ModBlck::MappaCorrezione);
    // Taken before the edit. The stored map still has its old values here, since only
    // MemorizzaEPosta writes to it.
    if (TipoMat == ModoMappaObd) AggiornaUndoObd();
    else AggiornaUndo();

    const int32_t passo = su ? 1 : -1;
    switch (Selezione) {
        case SelFascia1:
        case SelFascia2:
        case SelFascia3:
        case SelFascia4: ModificaValoriGrigliaFascie(GrdInj, Selezione, OpLineare, passo); break;
        case SelLibera: ModificaValoriGrigliaLibera(GrdInj, OpLineare, passo); break;
        case SelY1:
        case SelY2:
        case SelY3: {
            Testi t = LeggiTesti(GrdInj);
            // The marks are handed over with the texts, and the grid is rewritten only when the
            // call returns true.
            if (SpostaConfine(t, ModBlck::ParametriMappa, Selezione, su)) ScriviDati(GrdInj, t);
            break;
        }
        // This mark reacts to the up button only; the down button leaves the texts alone.
        case SelX2:
            if (su) {
                Testi t = LeggiTesti(GrdInj);
                if (SpostaColonnaX2(t, ModBlck::ParametriMappa)) ScriviDati(GrdInj, t);
            }
            break;
        default: break;   // the first column mark and nothing selected change no value
    }
    // The marks may have moved, so the bands are coloured again from their present values.
    if (TipoMat == ModoMappaFasce)
        ColoraMatriceFascie(GrdInj, ModBlck::ParametriMappa[ParY1], ModBlck::ParametriMappa[ParY2],
                            ModBlck::ParametriMappa[ParY3], Selezione);
    // Reached from every case of the switch, also from those that changed no text.
    MemorizzaEPosta();
}

void FrmMatrix::GrdInj_KeyUp(int keyCode) {
    // Only a band or a free rectangle takes a typed value; the boundary and column marks move by
    // the step buttons alone.
    const bool modificabile = Selezione == SelFascia1 || Selezione == SelFascia2 || Selezione == SelFascia3 ||
                              Selezione == SelFascia4 || Selezione == SelLibera;
    if (keyCode != 13 || !modificabile) return;
    // Asked before the dialog opens, so that the installer does not type a value that could not be
    // written.
    if (!ModMain::ChangeAllowed(nullptr, CodiceScrittura())) return;
    // Cancelled is the starting answer: if no dialog is set, or it leaves these untouched, nothing
    // is edited.
    OperazioneScelta = OpAnnullata;
    ValoreScelto = 0;
    if (MostraDialogoValore) MostraDialogoValore();
    // Needed for the same reason as in Passo. It is done after a cancelled dialog as well.
    if (TipoMat == ModoMappaFasce && ChkAbilitaAll->isChecked()) CaricaMatriceInGriglia(GrdInj, ModBlck::MappaCorrezione);
    // The main window kept ticking while the dialog was open: another change it took meanwhile owns the
    // slot, and an edit applied now could not be written (the installer is told so).
    if (OperazioneScelta == OpAnnullata) {
        QApplication::beep();
    } else if (ModMain::ChangeAllowed(nullptr, CodiceScrittura())) {
        // The undo copy is the map right before the edit that is applied: a dialog that is cancelled, or
        // opened again and again by a key, leaves the copy of the last real change alone.
        if (TipoMat == ModoMappaObd) AggiornaUndoObd();
        else AggiornaUndo();
        // In free mode the value goes to the grid's rectangle, otherwise to the whole band in
        // Selezione.
        if (Selezione == SelLibera) ModificaValoriGrigliaLibera(GrdInj, OperazioneScelta, ValoreScelto);
        else ModificaValoriGrigliaFascie(GrdInj, Selezione, OperazioneScelta, ValoreScelto);
        MemorizzaEPosta();
    }
    // The focus returns to the grid on every path past the dialog, so Enter can be used again at
    // once.
    GrdInj->setFocus();
}

// ---------------------------------------------------------------- undo, buttons, reset, cursor

void FrmMatrix::AggiornaUndo() { mappe::AggiornaUndo(); }
// The mappe:: prefix is required: without it the name would find this member and the call would
// never end.
void FrmMatrix::AggiornaUndoObd() { mappe::AggiornaUndoObd(); }

void FrmMatrix::ReplaceUndo() {
    DisabilitaTasti(CmdUndo);
    // Undo is a change like any other: it goes through PostChange with the same request as an
    // edit, and the restored map is written to the unit too.
    ModMain::PostChange(RicScriviMappa, [] { ScambiaUndo(); }, nullptr);
}

void FrmMatrix::ReplaceUndoObd() {
    DisabilitaTasti(CmdUndo);
    ModMain::PostChange(RicScriviMappaObd, [] { RipristinaUndoObd(); }, nullptr);
}

void FrmMatrix::CmdUndo_Click() {
    // Checked before DisabilitaTasti runs, so a change that cannot be made does not leave the keys
    // off.
    if (!ModMain::ChangeAllowed(nullptr, CodiceScrittura())) return;
    if (TipoMat == ModoMappaObd) {
        ReplaceUndoObd();
        CaricaMatriceInGriglia(GrdInj, ModBlck::MappaObd);
    } else {
        ReplaceUndo();
        // Reads the map straight after the post, so it relies on the callback having already put
        // the old values back by then.
        CaricaMatriceInGriglia(GrdInj, ModBlck::MappaCorrezione);
    }
    if (TipoMat == ModoMappaFasce)
        ColoraMatriceFascie(GrdInj, ModBlck::ParametriMappa[ParY1], ModBlck::ParametriMappa[ParY2],
                            ModBlck::ParametriMappa[ParY3], Selezione);
}

void FrmMatrix::AggiornaTastoUndo() {
    // Each map has its own flag. The copy of the correction map serves both band and free mode, so
    // an edit made in one can be undone from the other.
    CmdUndo->setEnabled((FlagUndoMappa == 1 && (TipoMat == ModoMappaFasce || TipoMat == ModoMappaLibera)) ||
                        (FlagUndoObd == 1 && TipoMat == ModoMappaObd));
}

// The counterpart of DisabilitaTasti. The widgets are enabled before the focus is given, because a
// disabled widget cannot take it.
void FrmMatrix::AbilitaTasti() {
    CmdUp->setEnabled(true);
    CmdDw->setEnabled(true);
    GrdInj->setEnabled(true);
    AggiornaTastoUndo();
    if (Tag(CmdUp)) {
        CmdUp->setFocus();
        SetTag(CmdUp, false);
    }
    if (Tag(CmdDw)) {
        CmdDw->setFocus();
        SetTag(CmdDw, false);
    }
    if (Tag(CmdUndo)) {
        // The focus goes to the down button, since AggiornaTastoUndo may just have left the undo
        // button disabled, while the down button is always enabled here.
        CmdDw->setFocus();
        SetTag(CmdUndo, false);
    }
}

void FrmMatrix::CmdResMap_Click() {
    // The question names everything the fuel's default file replaces: in the unit, more than the maps.
    const bool metano = (ValoreBlocco(BloccoConfigurazione, 33) & 0x20) != 0;
    // Asked first, so that the installer is not questioned about a reset that cannot be started.
    if (!ModMain::ChangeAllowed(nullptr, RicRipristinaMappe)) return;
    const QString domanda = ChangeNotices::DomandaRipristinoMappe(
        Voce(metano ? 21 : 20), ModMain::StatoComunicazione == StatoScollegato);
    // No is the preset answer: only an explicit Yes goes on.
    if (prompt::show(domanda, prompt::Buttons::YesNo, prompt::Icon::None, QString(), prompt::Answer::No) !=
        prompt::Answer::Yes)
        return;
    const QString file = metano ? ModMain::PathXarCng : ModMain::PathXarGpl;
    // Without a default file for this fuel nothing is posted.
    if (file.isEmpty()) return;
    // The callback captures the local file name by reference, so it has to run before this handler
    // returns. When the post is refused, LoadedFile keeps its name.
    if (!ModMain::PostChange(RicRipristinaMappe, [&] { ModMain::FileDaCaricare = file; }, nullptr)) return;
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->LoadedFile.clear();
}

void FrmMatrix::VisualizzaPuntoMatrice(int32_t rw, int32_t cl) {
    // The working point follows the unit's live data: without a unit that answers none is shown.
    PicMtx->setVisible(ModMain::ValoriLiveAttuali());
    const bool chiave = (ValoreBlocco(BloccoMisure, 37) & 0x01) != 0;
    // Turns the two readings into a grid cell and a colour; the bit above and the status value are
    // passed along with them.
    const auto punto = PuntoMatrice(rw, cl, chiave, ValoreBlocco(BloccoStato, 1));
    QPalette pal = PicMtx->palette();
    pal.setColor(QPalette::Window, geom::colour(punto.colore));
    PicMtx->setPalette(pal);
    // Multiplying by the width of column 0 works because Form_Resize gives all columns the same
    // width. With columns of 415 twips, column 3 puts the marker 3 * 415 + 30 = 1275 to the right
    // of the grid's edge. It also assumes that the grid is not scrolled.
    const int left = geom::twips(GrdInj->x()) + punto.colonna * GrdInj->ColWidth(0) + 30;
    const int top = geom::twips(GrdInj->y()) + punto.riga * GrdInj->RowHeight(0) + 30;
    PicMtx->move(geom::px(left), geom::px(top));
    // Kept above the grid, which would otherwise cover it.
    PicMtx->raise();
    // The marker hides the cell beneath, so it repeats that cell's text.
    TxtMtx->setText(GrdInj->TextMatrix(punto.riga, punto.colonna));
}

void FrmMatrix::PicMtx_Click() {
    // Only free mode has a cursor to move; in band mode a click on the marker does nothing.
    if (Selezione != SelLibera) return;
    // Only the row and the column are used here, so the last two arguments, false and 0, are
    // placeholders for the call.
    const auto punto = PuntoMatrice(ValoreBlocco(BloccoMisure, 49), ValoreBlocco(BloccoMisure, 48), false, 0);
    GrdInj->setRow(punto.riga);
    GrdInj->setCol(punto.colonna);
    // Pulls the far corner onto the current cell, so the selection shrinks to the single cell
    // under the marker.
    GrdInj->setColSel(GrdInj->Col());
    GrdInj->setRowSel(GrdInj->Row());
    GrdInj->setFocus();
}

bool FrmMatrix::eventFilter(QObject* obj, QEvent* ev) {
    if ((obj == PicMtx || obj == TxtMtx) && ev->type() == QEvent::MouseButtonRelease) {
        PicMtx_Click();
        return true;
    }
    return QWidget::eventFilter(obj, ev);
}

// ---------------------------------------------------------------- layout

void FrmMatrix::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void FrmMatrix::Form_Resize() {
    // Stops a layout started from within this one. The flag is cleared on the last line, so no
    // early return may be added in between.
    if (InRidimensionamento == 1) return;
    WaitCursor attesa;
    InRidimensionamento = 1;
    // Follows the page in view; the caption is not changed here.
    ChkFreeT->setChecked(ModMain::PaginaAttiva == PaginaMappaLibera);
    const double W = geom::widthTw(this), H = geom::heightTw(this);
    geom::place(Contorno, 0, -15, W, H);
    // The buttons are squares of one fifteenth of the width. With W = 12000 the side is 800, the
    // grid starts at 1100 and is 10750 wide, which leaves 150 free on the right.
    const double lato = W / 15;
    const double gTop = 300;
    const double gLeft = 150 + 150 + lato;
    const double gW = W - 450 - lato, gH = H - 300 - 150;
    double y = gTop;
    // Stacked from the grid's top with gaps of 150: with a side of 800 they start at 300, 1250,
    // 2200, 3150 and 4100.
    for (QWidget* w : std::initializer_list<QWidget*>{CmdDw, CmdUp, CmdUndo, ChkFreeT, CmdResMap}) {
        geom::place(w, 150, y, lato, lato);
        y += lato + 150;
    }
    geom::place(GrdInj, gLeft, gTop, gW, gH);
    // For a grid 10750 wide this gives (10750 - 360) / 25 = 415 after the fraction is dropped. The
    // lower limits keep the cells from vanishing in a very small window.
    const int colW = std::max(360, static_cast<int>((gW - 360) / 25));
    const int rowH = std::max(15, static_cast<int>((gH - 345) / 24));
    for (int c = 0; c < ColonneGriglia; ++c) GrdInj->setColWidth(c, colW);
    for (int r = 0; r < RigheGriglia; ++r) GrdInj->setRowHeight(r, rowH);
    // The hidden label takes the size of one cell, and the font that fits its three digits is used
    // for the whole grid and the marker. It must be resized before the font is measured.
    geom::place(lblfantoccio, 0, 0, colW, rowH + 30);
    QFont f = GrdInj->font();
    f.setPointSizeF(ui::ResizeMyFont(lblfantoccio, lblfantoccio->text()));
    GrdInj->setFont(f);
    TxtMtx->setFont(f);
    // The buttons have their new size by now, so their captions can be fitted again.
    AdattaDidascalie();
    geom::place(LblRpm, gLeft, 30, 2000, 255);
    // Level with grid row 23, in the strip to the left of the grid.
    geom::place(Lblms, 150, gTop + 23 * rowH, lato + 150, rowH);
    geom::place(ChkAbilitaAll, 150, gTop, lato, lato);
    // The marker is 15 twips larger than a cell each way, so it stands out around its number.
    geom::place(PicMtx, 0, 0, colW + 15, rowH + 15);
    geom::place(TxtMtx, 0, 0, colW, rowH);   // centred in the cursor, 15 twips up and left
    InRidimensionamento = 0;
}
