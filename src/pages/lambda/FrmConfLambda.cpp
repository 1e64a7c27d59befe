// The lambda page (page 4): controls, layout, refresh from the block table and the edit handlers.
#include "pages/lambda/FrmConfLambda.h"
#include "lingue/ClsLingue.h"
#include "pages/dashboard/FrmBar.h"
#include "pages/lambda/FrmEnterValueLambda.h"
#include "platform/UserPrompt.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/ImageBox.h"
#include "ui/LanguageFont.h"
#include "ui/MessageBoxes.h"
#include "ui/PageTitle.h"
#include "ui/PictureBox.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <utility>

using namespace lambda;

namespace {

constexpr uint32_t Giallo = 0xFFFF, Nero = 0;
constexpr uint32_t FacciaPulsante = 0xF0F0F0;   // system button face
constexpr uint32_t FondoMappa = 0xFFFFFF;       // system highlight text, the map cells at rest
constexpr uint32_t FondoFinestra = 0xFFFFFF;    // system window background, the level boxes at rest
// The engine's working point: a green of its own, never taken for the current cell's yellow or the
// selected block, with black text readable on it.
constexpr uint32_t VerdePuntoLavoro = 0x78DC78;
constexpr double Margine = 150;                 // twips
// The waits passed to TastoPremuto.hold, in microseconds: a quarter of a second for an axis cell,
// 0.15 s for the map block.
constexpr double AttesaAsse_usec = 250000, AttesaMappa_usec = 150000;

// The colours of a box that takes input; a disabled box keeps the system's disabled colours.
void ColoriCasella(QLineEdit* box, uint32_t fondo, uint32_t testo) {
    QPalette p = box->palette();
    // Naming the groups one by one leaves the Disabled group alone; setColor without a group would
    // overwrite that one too.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, geom::colour(fondo));
        p.setColor(g, QPalette::Text, geom::colour(testo));
    }
    box->setPalette(p);
}

void DimensioneFont(QWidget* w, double punti) {
    QFont f = w->font();
    f.setPointSizeF(punti);
    w->setFont(f);
}

// Sets a combo's selection without the Click that a user's choice raises.
void Seleziona(QComboBox* c, int indice) {
    // An index past the end becomes -1, no selection: index 3 in a list of three items shows an
    // empty box. setCurrentIndex still emits its signal when the index changes; the handlers
    // ignore it because AggiornaSelezioni keeps InAggiornamento non-zero around these calls.
    if (indice >= c->count()) indice = -1;
    c->setCurrentIndex(indice);
}

QStringList Voci(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

}  // namespace

// The order matters: the controls come first, then their signals, then texts and lists, then the
// grid sizes, and the layout last because it measures all of them. The lists start with no
// selection and the grids without values; AggiornaSelezioni fills them from the block table.
FrmConfLambda::FrmConfLambda(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmConfLambda"));
    // The page is not visible yet, so Qt holds the resize event back until it is shown.
    // Form_Resize therefore does not run here, before the controls it places exist.
    resize(geom::px(11000), geom::px(6800));
    // Created before the other children, so it lies at the bottom of the stacking order;
    // Form_Resize stretches it over the whole page behind them.
    Shape1 = new Shape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    titolo_ = ui::CreaTitoloPagina(this, 4);

    auto etichetta = [&](const char* name, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(a);
        l->setProperty("Appearance", 0);
        return l;
    };
    // Each list calls its member handler whenever the index changes, whether by the user or by
    // code. That is why the handlers test InAggiornamento first.
    auto combo = [&](const char* name, void (FrmConfLambda::*handler)()) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        connect(c, &QComboBox::currentIndexChanged, this, [this, handler](int) { (this->*handler)(); });
        return c;
    };
    LblTipoSonda = etichetta("LblTipoSonda");
    LblSonda1 = etichetta("LblSonda1");
    LblSonda2 = etichetta("LblSonda2");
    LblAbilEmula = etichetta("LblAbilEmula");
    LblRitardo = etichetta("LblRitardo");
    LblAnte = etichetta("LblAnte", Qt::AlignCenter);
    LblPost = etichetta("LblPost", Qt::AlignCenter);
    LblEmulLevAlto = etichetta("LblEmulLevAlto");
    LblEmulLevBasso = etichetta("LblEmulLevBasso");
    LblTabSoglie = etichetta("LblTabSoglie", Qt::AlignHCenter | Qt::AlignTop);
    LblTabSoglie->setFrameStyle(QFrame::Box | QFrame::Sunken);
    LblHelpTabDelay = etichetta("LblHelpTabDelay");
    LblHelpTabDelay->setWordWrap(true);
    CmbSondaSel = combo("CmbSondaSel", &FrmConfLambda::CmbSondaSel_Click);
    CmbSonda1 = combo("CmbSonda1", &FrmConfLambda::CmbSonda1_Click);
    CmbSonda2 = combo("CmbSonda2", &FrmConfLambda::CmbSonda2_Click);
    CmbAbilEmula = combo("CmbAbilEmula", &FrmConfLambda::CmbAbilEmula_Click);
    CmbRitardo = combo("CmbRitardo", &FrmConfLambda::CmbRitardo_Click);

    auto livello = [&](const char* name) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QLatin1String(name));
        t->setAlignment(Qt::AlignCenter);
        // textChanged also fires for setText, so code that writes a box without wanting it yellow
        // has to hold InAggiornamento non-zero meanwhile.
        connect(t, &QLineEdit::textChanged, this, [this, t] { EvidenziaTesto(t); });
        // Focus and key events of the four boxes reach the Livello_ methods through eventFilter,
        // not through signals.
        t->installEventFilter(this);
        return t;
    };
    TxtEmulLevAltoAnte = livello("TxtEmulLevAltoAnte");
    TxtEmulLevBassoAnte = livello("TxtEmulLevBassoAnte");
    TxtEmulLevAltoPost = livello("TxtEmulLevAltoPost");
    TxtEmulLevBassoPost = livello("TxtEmulLevBassoPost");

    // The grids draw no selection or focus mark of their own: EvidenziaCella and RipristinaCelle
    // colour the cells instead.
    auto griglia = [&](const char* name) {
        auto* g = new FlexGrid(this);
        g->setObjectName(QLatin1String(name));
        g->setFixedRows(0);
        g->setFixedCols(0);
        g->setScrollBars(FlexGrid::ScrollBarNone);
        g->setHighLight(FlexGrid::HighlightNever);
        g->setFocusRect(FlexGrid::FocusNone);
        return g;
    };
    GrdTitolo = griglia("GrdTitolo");
    GrdRpm = griglia("GrdRpm");
    GrdBar = griglia("GrdBar");
    GrdEmul = griglia("GrdEmul");
    GrdTitolo->setFocusPolicy(Qt::NoFocus);
    for (FlexGrid* g : {GrdRpm, GrdBar, GrdEmul}) {
        // While InAggiornamento is set, cell and focus events leave the colours alone; this covers
        // a refresh, the sizing in the constructor and the value dialog. A mouse press marks the
        // cell regardless of it.
        connect(g, &FlexGrid::EnterCell, this, [this, g] { if (InAggiornamento == 0) EvidenziaCella(g); });
        connect(g, &FlexGrid::GotFocus, this, [this, g] { if (InAggiornamento == 0) EvidenziaCella(g); });
        connect(g, &FlexGrid::MouseDown, this, [this, g](int, int, double, double) { EvidenziaCella(g); });
        // For an axis grid RipristinaCelle clears just the current cell, so it relies on this
        // event coming while the cell being left is still the current one.
        connect(g, &FlexGrid::LeaveCell, this, [this, g] { if (InAggiornamento == 0) RipristinaCelle(g); });
        connect(g, &FlexGrid::LostFocus, this, [this, g] { if (InAggiornamento == 0) RipristinaCelle(g); });
    }
    // The block the map's keys and the value dialog act on shows as it grows, by keys or by the mouse.
    connect(GrdEmul, &FlexGrid::SelChange, this, [this] { if (InAggiornamento == 0) EvidenziaCella(GrdEmul); });
    // Step keys are handled as they arrive: the hold loop sees the release of a press and release that
    // came in one batch in its first wait.
    connect(GrdBar, &FlexGrid::KeyDown, this, [this](int& k, int s) { GrdBar_KeyDown(k, s); });
    connect(GrdRpm, &FlexGrid::KeyDown, this, [this](int& k, int s) { GrdRpm_KeyDown(k, s); });
    connect(GrdEmul, &FlexGrid::KeyDown, this, [this](int& k, int s) { GrdEmul_KeyDown(k, s); });
    // Releasing ends the hold loop that ModificaAsse is still inside; the map's own handler does
    // the same and also reacts to Enter.
    connect(GrdBar, &FlexGrid::KeyUp, this, [this](int&, int) { TastoPremuto.release(); });
    connect(GrdRpm, &FlexGrid::KeyUp, this, [this](int&, int) { TastoPremuto.release(); });
    connect(GrdEmul, &FlexGrid::KeyUp, this, [this](int& k, int) { GrdEmul_KeyUp(k); });
    // A grid that loses the keyboard will not see the release: the held step ends there.
    for (FlexGrid* g : {GrdRpm, GrdBar, GrdEmul}) connect(g, &FlexGrid::LostFocus, this, [this] { TastoPremuto.release(); });

    PicMtx = new PictureBox(this);
    PicMtx->setObjectName(QStringLiteral("PicMtx"));
    PicMtx->setBackColor(VerdePuntoLavoro);
    PicMtx->setBorderStyle(0);
    // A child of PicMtx, so it moves and hides with the marker.
    TxtMtx = new QLabel(PicMtx);
    TxtMtx->setObjectName(QStringLiteral("TxtMtx"));
    TxtMtx->setAlignment(Qt::AlignCenter);
    // The label covers the marker, so a click usually lands on the label; both are watched so that
    // either one counts as a click on the working point.
    PicMtx->installEventFilter(this);
    TxtMtx->installEventFilter(this);

    // exec is modal: it returns when the dialog closes, and GrdEmul_KeyUp then reads the outcome
    // from OperazioneSceltaLambda and ValoreSceltoLambda. Being held in a member, the call can be
    // replaced without touching the handler.
    MostraDialogoValore = [this] {
        FrmEnterValueLambda dialogo(this);
        dialogo.exec();
    };
    // Both arguments are ignored, since QApplication::beep takes neither pitch nor length.
    Beep = [](int, int) { QApplication::beep(); };

    // Loading: texts, lists, grid sizes and formats.
    CaricaLingua();
    RiempiCmbSwtch(ModMain::RigheConfigScale);
    InAggiornamento = -1;   // the cell events of the resizing change no colours
    GrdEmul->setRows(NumRighe);
    GrdEmul->setCols(NumColonne);
    GrdRpm->setRows(1);
    GrdRpm->setCols(NumColonne);
    GrdBar->setRows(NumRighe);
    GrdBar->setCols(1);
    GrdTitolo->setRows(1);
    GrdTitolo->setCols(1);
    GrdTitolo->setTextMatrix(0, 0, QStringLiteral("mbar/rpm"));
    for (FlexGrid* g : {GrdEmul, GrdRpm, GrdBar, GrdTitolo}) {
        // The colours at rest are the grids' own, so that a grid that takes no input shows disabled.
        g->setBackColor(g == GrdEmul ? FondoMappa : FacciaPulsante);
        // The whole grid is selected, from the first cell to the last, so that one alignment call
        // under FillRepeat reaches every cell. FillSingle comes back straight after; otherwise
        // later changes to one cell would spread over the selection.
        g->setRow(0);
        g->setCol(0);
        g->setRowSel(g->Rows() - 1);
        g->setColSel(g->Cols() - 1);
        g->setFillStyle(FlexGrid::FillRepeat);
        g->setCellAlignment(FlexGrid::AlignCenterCenter);
        g->setFillStyle(FlexGrid::FillSingle);
        g->setRow(0);
        g->setCol(0);
    }
    InAggiornamento = 0;
    // Called directly so that the geometry is set before the page is first shown.
    Form_Resize();
}

// ---------------------------------------------------------------- texts and lists

void FrmConfLambda::CaricaLingua() {
    // Callable again after a change of language. It renews the captions but not the items of the
    // lists, which take their texts in RiempiCmbSwtch.
    ui::AggiornaTitoloPagina(titolo_, 4);
    const QString marcatore = QStringLiteral("[Frm_ConfLambda]");
    // The order is that of the entries in the language section: entry 1 goes to LblTipoSonda,
    // entry 11 to LblHelpTabDelay, and entry 12 to the corner cell of the table. Moving a label in
    // the array gives it another label's text.
    QLabel* etichette[] = {LblTipoSonda, LblAbilEmula, LblSonda1, LblSonda2, LblRitardo, LblAnte,
                           LblPost, LblEmulLevAlto, LblEmulLevBasso, LblTabSoglie, LblHelpTabDelay};
    for (int i = 0; i < 11; ++i) etichette[i]->setText(Lingue.VoceSezione(marcatore, i + 1));
    GrdTitolo->setTextMatrix(0, 0, Lingue.VoceSezione(marcatore, 12));
    ModMain::ImpostaFontForm(this);
}

void FrmConfLambda::RiempiCmbSwtch(const QStringList& righe) {
    // Filling a list is not a choice: no Click may reach the handlers meanwhile.
    const QSignalBlocker b1(CmbSondaSel), b2(CmbSonda1), b3(CmbSonda2), b4(CmbAbilEmula), b5(CmbRitardo);
    for (int i = 0; i < righe.size(); ++i) {
        // The line after this heading holds the delays, separated by a bar: "1|2|3" makes three
        // items. Without the heading CmbRitardo keeps the items it had; with several headings the
        // last one that has a following line wins.
        if (righe[i] != QLatin1String("[Ritardo attivazione Emulaz s]")) continue;
        // A heading on the very last line has no values after it: the error is shown and the list
        // is left as it was.
        if (i + 1 >= righe.size()) {
            ModGlobFunct::VisualizzaErrore(objectName() + QStringLiteral(" **RiempiCmbSwtch_Err"),
                                           QStringLiteral("**Config error"), false);
            continue;
        }
        CmbRitardo->clear();
        CmbRitardo->addItems(righe[i + 1].split(QLatin1Char('|')));
    }
    CmbAbilEmula->clear();
    // The position is what CmbAbilEmula_Click passes on, so text 19 has to stay at index 0 and
    // text 18 at index 1.
    CmbAbilEmula->addItems({Lingue.Voce(19), Lingue.Voce(18)});
    for (QComboBox* c : {CmbSonda1, CmbSonda2}) {
        // Here too the position is the value handed to ModificaSonda. Position 0 has a further
        // meaning: with both lists on it, AggiornaSelezioni disables CmbAbilEmula.
        c->clear();
        c->addItems({Lingue.Voce(51), Lingue.Voce(52), Lingue.Voce(53)});
    }
    CmbSondaSel->clear();
    // The list runs parallel to ModBlck::SondeLambda: its index is passed on together with that
    // table, so sorting or skipping items would pick another type's data.
    for (const SondaLambda& s : ModBlck::SondeLambda) CmbSondaSel->addItem(s.Nome);
    // Items 0, 2 and 3 show texts 19, 91 and 92 of the language file in place of the names in the
    // table. The test below skips positions that a shorter table doesn't have.
    const std::pair<int, int> sostituite[] = {{0, 19}, {2, 91}, {3, 92}};
    for (auto [item, testo] : sostituite)
        if (item < CmbSondaSel->count()) CmbSondaSel->setItemText(item, Lingue.Voce(testo));
    // Adding items to an empty combo makes Qt select the first one. Going back to -1 avoids
    // showing a choice that was not read from the unit.
    for (QComboBox* c : {CmbSondaSel, CmbSonda1, CmbSonda2, CmbAbilEmula, CmbRitardo}) c->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- refresh

void FrmConfLambda::AggiornaSelezioni() {
    // Held until the last line: the list handlers post nothing, changed level texts don't turn
    // yellow and cell events don't recolour. A return added in between would leave the page deaf
    // to edits.
    InAggiornamento = -1;
    // A block the table does not hold gives an empty list instead of an access out of range; a
    // negative number becomes a huge one in the cast and fails the same test.
    auto valori = [](int b) {
        return static_cast<size_t>(b) < ModBlck::Blocchi.size() ? ModBlck::Blocchi[static_cast<size_t>(b)].Val
                                                                : std::vector<int32_t>{};
    };
    // All reading of the raw values happens in CalcolaVista; what follows only copies its result
    // to the controls. An optional field without a value leaves its control as it is.
    const Vista v = CalcolaVista(valori(BloccoStato), valori(BloccoConfigurazione), valori(BloccoEmulazioneLambda),
                                 ModBlck::SondeLambda, Voci(CmbRitardo));
    Seleziona(CmbSondaSel, v.SondaSel);
    if (auto* barra = window()->findChild<FrmBar*>()) {
        // Index 0 and no selection (-1) both hide the lambda readings of the dashboard bar; any
        // later item shows them. Without a FrmBar in the window this step is skipped.
        const bool visibile = CmbSondaSel->currentIndex() > 0;
        for (QWidget* w : std::initializer_list<QWidget*>{barra->TxtBarLam, barra->LblBarLam, barra->LblBarLam1,
                                                          barra->TxtBarLam1, barra->ImgLanda1, barra->ImgLanda2})
            if (w) w->setVisible(visibile);
    }
    TxtEmulLevAltoAnte->setEnabled(v.AnteAbilitato);
    TxtEmulLevBassoAnte->setEnabled(v.AnteAbilitato);
    for (QWidget* w : std::initializer_list<QWidget*>{TxtEmulLevAltoPost, TxtEmulLevBassoPost, GrdBar, GrdEmul, GrdRpm})
        w->setEnabled(v.PostAbilitato);
    // A grid that takes no input marks no cell for its keys.
    if (!v.PostAbilitato)
        for (FlexGrid* g : {GrdBar, GrdEmul, GrdRpm}) RipristinaCelle(g);
    // Refreshed even while an emulation edit waits, because this choice is written through
    // RicScriviBlocco2 and is not among the waiting entries.
    if (v.AbilEmula) Seleziona(CmbAbilEmula, *v.AbilEmula);
    // Steps not yet written stay in view: those of an edit of the emulation block waiting (the unit is about
    // to hold them), and those of a key still held or tapped (a redraw now would take them back before they
    // are posted).
    if (!ModMain::EditWaiting(RicScriviEmulazione) && !TastoPremuto.running()) {
        if (v.Sonda1) Seleziona(CmbSonda1, *v.Sonda1);
        if (v.Sonda2) Seleziona(CmbSonda2, *v.Sonda2);
        if (v.Ritardo) Seleziona(CmbRitardo, *v.Ritardo);
        for (int i = 0; i < 4; ++i)
            if (v.Livelli[static_cast<size_t>(i)]) Livello(i)->setText(*v.Livelli[static_cast<size_t>(i)]);
        for (int c = 0; c < NumColonne; ++c)
            if (v.Rpm[static_cast<size_t>(c)]) GrdRpm->setTextMatrix(0, c, *v.Rpm[static_cast<size_t>(c)]);
        for (int r = 0; r < NumRighe; ++r)
            if (v.Bar[static_cast<size_t>(r)]) GrdBar->setTextMatrix(r, 0, *v.Bar[static_cast<size_t>(r)]);
        for (int r = 0; r < NumRighe; ++r)
            for (int c = 0; c < NumColonne; ++c)
                if (const auto& t = v.Mappa[static_cast<size_t>(r)][static_cast<size_t>(c)])
                    GrdEmul->setTextMatrix(r, c, *t);
    }
    // Modo() reads this tag back to tell how the map's texts are to be stepped and written: "1"
    // for offsets, "0" for voltages.
    GrdEmulTag = v.Modo == CelleOffset ? QStringLiteral("1") : QStringLiteral("0");
    CmbSonda1->setEnabled(v.SondeAbilitate);
    CmbSonda2->setEnabled(v.SondeAbilitate);
    CmbRitardo->setEnabled(v.RitardoAbilitato);
    // Has to follow the selections above, as it reads the lists and not the view. Indexes 0 and 0
    // disable the choice, 0 and 2 enable it, and an empty list (-1) counts as different from 0.
    CmbAbilEmula->setEnabled(CmbSonda1->currentIndex() != 0 || CmbSonda2->currentIndex() != 0);
    // Takes away the yellow that typing left; a refresh ends with all four boxes in their resting
    // colours.
    for (int i = 0; i < 4; ++i) RipristinaTesto(Livello(i));
    InAggiornamento = 0;
}

// ---------------------------------------------------------------- combos

std::function<void()> FrmConfLambda::Ripristino() {
    // Redrawing from the block table puts the controls back to what it holds. The function keeps a
    // pointer to this page, so it must not be called after the page is gone.
    return [this] { AggiornaSelezioni(); };
}

void FrmConfLambda::CmbAbilEmula_Click() {
    if (InAggiornamento) return;
    const Modifica m = ModificaAbilEmula(CmbAbilEmula->currentIndex());
    // The first lambda refers to the local m, so it is valid only while this call lasts. It
    // replaces the whole list of changes for block 2 rather than adding to it.
    ModMain::PostChange(RicScriviBlocco2, [&] { ModBlck::ModificheBlocco2 = {m}; }, Ripristino());
}

void FrmConfLambda::CmbRitardo_Click() {
    if (InAggiornamento || CmbRitardo->currentIndex() < 0) return;
    // The delay is taken from the item's text, not from its position, so the list in the
    // configuration can change without touching this code.
    const auto m = ModificaRitardo(CmbRitardo->currentText());
    if (!m) return;   // an item that is not a number names no delay
    PostaEmulazione({*m});
}

void FrmConfLambda::CmbSonda1_Click() {
    if (InAggiornamento || CmbSonda1->currentIndex() < 0) return;
    // The first argument tells which of the two probes is meant, the second is the position in its
    // list. PostaEmulazione joins the entry to any edit of the same block that still waits.
    PostaEmulazione({ModificaSonda(1, CmbSonda1->currentIndex())});
}

void FrmConfLambda::CmbSonda2_Click() {
    if (InAggiornamento || CmbSonda2->currentIndex() < 0) return;
    PostaEmulazione({ModificaSonda(2, CmbSonda2->currentIndex())});
}

void FrmConfLambda::CmbSondaSel_Click() {
    if (InAggiornamento || CmbSondaSel->currentIndex() < 0) return;
    // The result carries changes for two blocks and the cell mode that goes with them, or nothing
    // when the type has no defaults.
    const auto scelta = ModificheSceltaSonda(CmbSondaSel->currentIndex(), ModBlck::SondeLambda);
    if (!scelta) {
        // No defaults for this type: nothing is written and the list shows the unit's type again.
        AggiornaSelezioni();
        return;
    }
    ModMain::PostChange(RicScriviBlocco3Emulazione,
                        [&] {
                            // Both lists are filled for one request, so the new type and its
                            // emulation values are posted together. The tag changes in the same
                            // step, and from then on Modo() fits the new map values.
                            ModBlck::ModificheBlocco3 = scelta->Blocco3;
                            ModBlck::ModificheBlocco11 = scelta->Blocco11;
                            GrdEmulTag = scelta->Modo == CelleOffset ? QStringLiteral("1") : QStringLiteral("0");
                        },
                        Ripristino());
}

// ---------------------------------------------------------------- grids

ModoCelle FrmConfLambda::Modo() const {
    // A tag that is empty or not a number counts as 0 and so as voltages.
    return LeggiNumero(GrdEmulTag).value_or(0) == 1 ? CelleOffset : CelleTensione;
}

void FrmConfLambda::EvidenziaCella(FlexGrid* grid) {
    // RipristinaCelle holds this flag while it clears colours, so an event raised by its own
    // changes cannot mark the cells again.
    if (RipristinoInCorso != 0) return;
    if (grid == GrdEmul) {
        // Every cell of the block that the step keys and the value dialog change, in the system's
        // selection colours; the current cell in yellow within it.
        const QPalette& p = grid->palette();
        // The whole map is cleared first; otherwise the cells of a larger earlier block would stay
        // coloured when the selection shrinks.
        grid->setRangeColors(0, 0, grid->Rows() - 1, grid->Cols() - 1, 0, 0);
        grid->setRangeColors(grid->Row(), grid->Col(), grid->RowSel(), grid->ColSel(),
                             geom::number(p.color(QPalette::Active, QPalette::Highlight)),
                             geom::number(p.color(QPalette::Active, QPalette::HighlightedText)));
    }
    // Comes after the block's colours because the current cell lies inside the block and would be
    // painted over.
    grid->setCellBackColor(Giallo);
    grid->setCellForeColor(Nero);
}

void FrmConfLambda::RipristinaCelle(FlexGrid* grid) {
    if (RipristinoInCorso != 0) return;
    RipristinoInCorso = -1;
    // Back to the grid's own colours: every map cell, or the axis's current cell.
    if (grid != GrdEmul) {
        grid->setCellBackColor(0);
        grid->setCellForeColor(0);
    } else {
        // Clears the whole map and not just the current cell, since the marked block can cover
        // many.
        grid->setRangeColors(0, 0, grid->Rows() - 1, grid->Cols() - 1, 0, 0);
    }
    RipristinoInCorso = 0;
}

// Steps the current cell of an axis for as long as the key is held, writing each value straight
// into the grid. The return value is that of the hold loop and tells the caller whether to post
// the result.
bool FrmConfLambda::ModificaAsse(FlexGrid* grid, int keyCode, int shift, bool bar) {
    const LimitiAsse& a = bar ? AsseBar : AsseRpm;
    const bool grande = PassoGrande(shift);
    auto testo = [&](int i) { return bar ? grid->TextMatrix(i, 0) : grid->TextMatrix(0, i); };
    const int n = bar ? grid->Rows() : grid->Cols();
    const int fine = bar ? grid->RowSel() : grid->ColSel();
    const int corrente = bar ? grid->Row() : grid->Col();
    // The neighbours bound the step. With cells 1000, 1500 and 2000 and the middle one selected,
    // PassoAsse gets 1000 and 2000. The first cell has 0 below it and the last one a.Massimo above
    // it; a neighbour that is not a number is replaced by the same values.
    const int32_t superiore = fine + 1 < n ? R(LeggiNumero(testo(fine + 1)).value_or(a.Massimo)) : a.Massimo;
    const int32_t inferiore = fine > 0 ? R(LeggiNumero(testo(fine - 1)).value_or(0)) : 0;
    // Read once before the loop; each step then starts from the result of the one before. A cell
    // without a number stays as it is, however long the key is held.
    auto v = LeggiNumero(testo(corrente));
    return TastoPremuto.hold(keyCode, AttesaAsse_usec, [&](int tasto) {
        if (!v) return;
        v = PassoAsse(R(*v), DirezioneTasto(tasto, true), grande, a, inferiore, superiore);
        if (bar) grid->setTextMatrix(corrente, 0, QString::number(R(*v)));
        else grid->setTextMatrix(0, corrente, QString::number(R(*v)));
        (bar ? barToccati_ : giriToccati_) = true;
    });
}

// A step is taken while the block's own write waits or runs (it is written right after it); only while
// another change waits with no room after it is the key refused, before anything changes. The repeats of a key
// held are its loop's, whatever became of it.
bool FrmConfLambda::PassoPossibile(int keyCode, bool asse) {
    // ModificaAsse and ModificaCelleEmulazione write to the grid at once, so this test has to come
    // before them: a refused key leaves the cells untouched.
    return DirezioneTasto(keyCode, asse) != Tasto::Nessuno && !TastoPremuto.held() &&
           ModMain::EditAllowed(RicScriviEmulazione);
}

void FrmConfLambda::GrdBar_KeyDown(int keyCode, int shift) {
    // The list is empty because PostaEmulazione collects the changed axis itself through
    // VociToccate. If the hold returns false nothing is posted here, but the mark stays set and
    // the axis goes out with the next post.
    if (PassoPossibile(keyCode, true) && ModificaAsse(GrdBar, keyCode, shift, true)) PostaEmulazione({});
}

void FrmConfLambda::GrdRpm_KeyDown(int keyCode, int shift) {
    if (PassoPossibile(keyCode, true) && ModificaAsse(GrdRpm, keyCode, shift, false)) PostaEmulazione({});
}

bool FrmConfLambda::ModificaCelleEmulazione(FlexGrid* grid, int keyCode, int shift) {
    const bool grande = PassoGrande(shift);
    // A block can be extended upwards or to the left, so the corners are put in order: Row 3 with
    // RowSel 1 gives rows 1 to 3. They are fixed before the hold, so every step changes the same
    // cells even if the selection moves.
    const int r1 = std::min(grid->Row(), grid->RowSel()), r2 = std::max(grid->Row(), grid->RowSel());
    const int c1 = std::min(grid->Col(), grid->ColSel()), c2 = std::max(grid->Col(), grid->ColSel());
    const int sonda = CmbSondaSel->currentIndex();
    // Each step starts from a cell's own text, so cells with different values each move from where
    // they are instead of becoming equal.
    const bool rilasciato = TastoPremuto.hold(keyCode, AttesaMappa_usec, [&](int tasto) {
        const Tasto t = DirezioneTasto(tasto, false);
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                grid->setTextMatrix(r, c, PassoCella(grid->TextMatrix(r, c), t, grande, Modo(), sonda));
        mappaToccata_ = true;
    });
    return rilasciato;
}

void FrmConfLambda::GrdEmul_KeyDown(int keyCode, int shift) {
    if (PassoPossibile(keyCode, false) && ModificaCelleEmulazione(GrdEmul, keyCode, shift)) PostaEmulazione({});
}

void FrmConfLambda::GrdEmul_KeyUp(int keyCode) {
    // Done for every key, before the test for Enter, because any release has to end a running
    // hold.
    TastoPremuto.release();
    // Only Enter (13) opens the value dialog, and only if the result could be posted; the test
    // comes before the user types anything.
    if (keyCode != 13 || !ModMain::EditAllowed(RicScriviEmulazione)) return;
    // The dialog takes the focus from the grid. With the flag set, LostFocus does not clear the
    // colours and the block stays visible behind it.
    InAggiornamento = -1;
    // Set to cancelled before the dialog opens, so closing it without a choice leaves the map as
    // it is and sounds the beep.
    OperazioneSceltaLambda = OpAnnullata;
    ValoreSceltoLambda = 0;
    MostraDialogoValore();
    InAggiornamento = 0;
    if (OperazioneSceltaLambda != OpAnnullata) {
        ApplicaOperazioneCelle(GrdEmul, ValoreSceltoLambda, OperazioneSceltaLambda);
        PostaEmulazione({});
    } else {
        Beep(600, 100);
    }
    // Back on the grid with the flag at 0, the focus event marks the block again. A hidden or
    // disabled grid is left out because it cannot take the focus.
    if (GrdEmul->isEnabled() && GrdEmul->isVisible()) GrdEmul->setFocus();
}

void FrmConfLambda::ApplicaOperazioneCelle(FlexGrid* grid, double valore, int32_t operazione) {
    // The same ordered corners as for the step keys, so key and dialog act on the same block. A
    // selection of two rows by three columns gets the operation on six cells, each from its own
    // text.
    const int r1 = std::min(grid->Row(), grid->RowSel()), r2 = std::max(grid->Row(), grid->RowSel());
    const int c1 = std::min(grid->Col(), grid->ColSel()), c2 = std::max(grid->Col(), grid->ColSel());
    const int sonda = CmbSondaSel->currentIndex();
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            grid->setTextMatrix(r, c, OperazioneCella(grid->TextMatrix(r, c), valore, operazione, Modo(), sonda));
    mappaToccata_ = true;
}

// A copy of the map as shown on screen, including steps not yet written, in the form CodaMappa
// takes.
std::array<std::array<QString, lambda::NumColonne>, lambda::NumRighe> FrmConfLambda::CelleMappa() const {
    std::array<std::array<QString, lambda::NumColonne>, lambda::NumRighe> celle;
    for (int r = 0; r < NumRighe; ++r)
        for (int c = 0; c < NumColonne; ++c) celle[static_cast<size_t>(r)][static_cast<size_t>(c)] = GrdEmul->TextMatrix(r, c);
    return celle;
}

// Turns the parts edited since the last call into entries for the block. An axis goes out with all
// its cells even if only one was stepped.
ListaModifiche FrmConfLambda::VociToccate() {
    ListaModifiche voci;
    auto aggiungi = [&voci](const ListaModifiche& l) { voci.insert(voci.end(), l.begin(), l.end()); };
    // exchange reads the mark and clears it in one go, so a part is not posted twice for the same
    // edit; a later step sets it again.
    if (std::exchange(giriToccati_, false)) {
        QStringList testi;
        for (int c = 0; c < NumColonne; ++c) testi << GrdRpm->TextMatrix(0, c);
        aggiungi(CodaAsse(testi, ElAsseGiri));
    }
    if (std::exchange(barToccati_, false)) {
        QStringList testi;
        for (int r = 0; r < NumRighe; ++r) testi << GrdBar->TextMatrix(r, 0);
        aggiungi(CodaAsse(testi, ElAssePressione));
    }
    // The mode is read now, at posting, because it decides how the cell texts become values.
    if (std::exchange(mappaToccata_, false)) aggiungi(CodaMappa(CelleMappa(), Modo()));
    return voci;
}

bool FrmConfLambda::PostaEmulazione(const ListaModifiche& voci) {
    // With no edit waiting, entries still in the list belong to a post that was not carried out;
    // they must not slip into this one.
    if (!ModMain::EditWaiting(RicScriviEmulazione)) inAttesa_.clear();
    // Entries of a waiting edit are kept and the new ones merged in, so a probe chosen just after
    // an axis step goes out in the same write.
    UnisciModifiche(inAttesa_, VociToccate());
    UnisciModifiche(inAttesa_, voci);
    return ModMain::PostEdit(RicScriviEmulazione,
                             [this] {
                                 // Run when the edit is taken up, which may be after this method
                                 // returns. It therefore uses the member list and no locals, and
                                 // also picks up what was merged in the meantime. An empty list is
                                 // replaced by ListaVuota().
                                 ModBlck::ModificheBlocco11 = inAttesa_.empty() ? ModBlck::ListaVuota() : inAttesa_;
                                 inAttesa_.clear();
                             },
                             Ripristino());
}

// ---------------------------------------------------------------- levels

QLineEdit* FrmConfLambda::Livello(int l) const {
    // The order is high and low before, then high and low after. It matches v.Livelli and the
    // levels in the emulation block from ElLivelli on, so the index serves for all three. The mask
    // keeps it within 0 to 3.
    QLineEdit* caselle[] = {TxtEmulLevAltoAnte, TxtEmulLevBassoAnte, TxtEmulLevAltoPost, TxtEmulLevBassoPost};
    return caselle[l & 3];
}

// The reverse of Livello; -1 means the box is not one of the four, which eventFilter uses to leave
// other line edits alone.
int FrmConfLambda::LivelloDi(const QLineEdit* box) const {
    for (int l = 0; l < 4; ++l)
        if (Livello(l) == box) return l;
    return -1;
}

void FrmConfLambda::EvidenziaTesto(QLineEdit* box) {
    if (InAggiornamento == 0) ColoriCasella(box, Giallo, Nero);
}

void FrmConfLambda::RipristinaTesto(QLineEdit* box) { ColoriCasella(box, FondoFinestra, Nero); }

// Keeps the value to go back to if the user leaves without Enter. A text that is not a number is
// kept as 0.
void FrmConfLambda::Livello_GotFocus(QLineEdit* box) { ValorePrecedente = LeggiNumero(box->text()).value_or(0); }

// Only Enter confirms a level. With 0.5 on entry, typing 0.8 and moving to another control brings
// 0.5 back.
void FrmConfLambda::Livello_LostFocus(QLineEdit* box) {
    // The earlier state is saved rather than assumed to be 0, because the focus can leave while a
    // refresh or a dialog already holds the flag.
    const int16_t prima = InAggiornamento;
    InAggiornamento = -1;   // putting the held value back is not an edit
    box->setText(TestoNumero(ValorePrecedente));
    InAggiornamento = prima;
    RipristinaTesto(box);
}

bool FrmConfLambda::VerificaValore(QLineEdit* box) {
    // setText moves the cursor to the end, so its position is noted first and put back after each
    // change.
    const int s = box->cursorPosition();
    box->setText(CorreggiSeparatore(box->text(), ModMain::SeparatoreDecimale));
    box->setCursorPosition(s);
    // No result means the text is not a number: the user is told and the previous value returns.
    // Otherwise the text comes back in its accepted form, which can differ from what was typed.
    const auto t = VerificaLivello(box->text(), CmbSondaSel->currentIndex());
    if (!t) {
        prompt::show(QStringLiteral("***Inserire un numero!"), prompt::Buttons::Ok);
        box->setText(TestoNumero(ValorePrecedente));
        box->setCursorPosition(s > 0 ? s - 1 : 0);
        return false;
    }
    if (box->text() != *t) {
        box->setText(*t);
        box->setCursorPosition(s > 0 ? s - 1 : 0);
    }
    return true;
}

void FrmConfLambda::Livello_KeyUp(QLineEdit* box, int keyCode) {
    const int l = LivelloDi(box);
    if (l < 0) return;
    const int s = box->cursorPosition();
    // Done at each key release, not just at Enter, so the decimal separator is put right while
    // typing. The text is written only if it differs, which spares the cursor and the colour.
    const QString corretto = CorreggiSeparatore(box->text(), ModMain::SeparatoreDecimale);
    if (corretto != box->text()) {
        box->setText(corretto);
        box->setCursorPosition(s);
    }
    // If the edit cannot be taken now, the typed value goes no further; Ripristino is handed over
    // so that the box can be redrawn from the table.
    if (keyCode != 13 || !ModMain::EditAllowed(RicScriviEmulazione, Ripristino())) return;
    // Kept before VerificaValore can replace the text: the notice below compares what was typed
    // with what was accepted.
    const QString digitato = box->text();
    if (!VerificaValore(box)) return;
    RipristinaTesto(box);
    const int caret = box->cursorPosition();
    // The partner level as the unit holds it (its box may show a value typed but never confirmed).
    const auto& emulazione = static_cast<size_t>(BloccoEmulazioneLambda) < ModBlck::Blocchi.size()
                                 ? ModBlck::Blocchi[BloccoEmulazioneLambda].Val
                                 : std::vector<int32_t>{};
    // The partner sits in the block at the same offset as in Livello. If the block is too short to
    // hold it, the text of its box is used instead.
    const size_t partner = static_cast<size_t>(ElLivelli + Partner(l));
    const QString testoPartner =
        partner < emulazione.size() ? TestoVolt(emulazione[partner]) : Livello(Partner(l))->text();
    // Sets the level against its partner. The result holds the text to show, the entry to write
    // and whether the partner changed the value.
    const ConfermaLivello c = ConfermaLivelloTesto(l, box->text(), testoPartner);
    InAggiornamento = -1;
    box->setText(c.TestoFinale);
    // The final text can be shorter than the one typed, so the cursor is kept inside it: position
    // 5 in "0.45" becomes 4.
    box->setCursorPosition(std::min(caret, static_cast<int>(c.TestoFinale.size())));
    InAggiornamento = 0;
    // The confirmed value becomes the one to go back to. Without this, leaving the box would bring
    // the old text back over the new level.
    ValorePrecedente = LeggiNumero(box->text()).value_or(0);
    if (!PostaEmulazione({c.Voce})) return;
    // The partner takes precedence: only when it did not change the value is the typed text
    // compared with the range of the probe type.
    const Limite limite = c.DalPartner ? Limite::Partner : LimiteIntervallo(digitato, CmbSondaSel->currentIndex());
    DiLimiteLivello(l, limite, digitato, c.TestoFinale, testoPartner);
}

void FrmConfLambda::DiLimiteLivello(int livello, Limite limite, const QString& digitato, const QString& finale,
                                    const QString& testoPartner) {
    // One notice for the four levels: a bound met again brings it up to date instead of piling up.
    static const QString chiave = QStringLiteral("emulation level bound");
    // A level confirmed within its bounds closes the notice only if the notice is its own: one
    // about level 0 stays open when level 2 is confirmed.
    if (limite == Limite::Nessuno) {
        if (livelloAvvisato_ == livello) {
            ui::closeNotice(chiave);
            livelloAvvisato_ = -1;
        }
        return;
    }
    // The bound named in the notice is the partner's text or the highest level of the probe type,
    // turned from millivolts to volts: 1200 becomes 1.2.
    const QString testoLimite =
        limite == Limite::Partner ? testoPartner : TestoNumero(MassimoLivello_mV(CmbSondaSel->currentIndex()) / 1000.0);
    livelloAvvisato_ = livello;
    prompt::notify(AvvisoLivello(livello, limite, digitato, finale, testoLimite, CmbSondaSel->currentText()),
                   prompt::Icon::Warning, QString(), chiave);
}

// ---------------------------------------------------------------- working point

void FrmConfLambda::CalcolaCellaLavoro(int& riga, int& colonna) const {
    const auto& blocchi = ModBlck::Blocchi;
    // A named empty list, because misure is a reference and needs something to refer to for the
    // whole method when the block is absent.
    const std::vector<int32_t> vuoto;
    const auto& misure = static_cast<size_t>(BloccoMisure) < blocchi.size() ? blocchi[BloccoMisure].Val : vuoto;
    // Speed is read at index 32 and pressure at index 46 of the measurements; a block too short to
    // hold them gives 0.
    const double giri = misure.size() > 32 ? misure[32] : 0;
    const double pressione = misure.size() > 46 ? misure[46] : 0;
    std::vector<std::optional<double>> rpm, bar;
    // The axes are read from the grids, so the working cell follows steps on screen before they
    // are written. A cell without a number stays empty in the list and does not pass for 0.
    for (int c = 0; c < NumColonne; ++c) rpm.push_back(LeggiNumero(GrdRpm->TextMatrix(0, c)));
    for (int r = 0; r < NumRighe; ++r) bar.push_back(LeggiNumero(GrdBar->TextMatrix(r, 0)));
    colonna = CellaLavoro(rpm, giri);
    riga = CellaLavoro(bar, pressione);
}

void FrmConfLambda::AggiornaVisualizzazioni() {
    // The working point follows the unit's live speed and pressure: without a unit that answers none is shown.
    PicMtx->setVisible(ModMain::ValoriLiveAttuali());
    // Worked out even when the marker is hidden, so that its place and text are right once it
    // shows again.
    CalcolaCellaLavoro(rigaLavoro_, colonnaLavoro_);
    const double w = GrdEmul->ColWidth(0), h = GrdEmul->RowHeight(0);
    // All map columns have the same width, so the cell's left edge is a multiple of it. With a
    // cell of 900 and a marker of 615, column 2 gives 1800 + 142.5 + 15 from the grid's edge.
    const double left = geom::twips(GrdEmul->x()) + w * colonnaLavoro_ + (w - geom::widthTw(PicMtx)) / 2 + 15;
    const double top = geom::twips(GrdEmul->y()) + h * rigaLavoro_ + (h - geom::heightTw(PicMtx)) / 2 + 15;
    PicMtx->move(geom::px(left), geom::px(top));
    PicMtx->raise();
    TxtMtx->setText(GrdEmul->TextMatrix(rigaLavoro_, colonnaLavoro_));
}

void FrmConfLambda::PicMtx_Click() {
    int r = 0, c = 0;
    // Worked out afresh, because the axes may have been stepped since the marker was last placed.
    CalcolaCellaLavoro(r, c);
    GrdEmul->setRow(r);
    GrdEmul->setCol(c);
    // Setting both ends to the same cell drops any larger block, so the next step key changes the
    // working cell alone.
    GrdEmul->setRowSel(r);
    GrdEmul->setColSel(c);
    if (GrdEmul->isEnabled()) GrdEmul->setFocus();
}

// ---------------------------------------------------------------- layout and events

void FrmConfLambda::DimensionaGriglie() {
    // Reads the frame's size and the positions of GrdBar and GrdRpm, so Form_Resize has to place
    // these three first.
    const double larghezza = geom::widthTw(LblTabSoglie), altezza = geom::heightTw(LblTabSoglie);
    // The width less 300 twips is split into 13 shares: 10700 gives 800 each. The lower limit of
    // 15 keeps a column from vanishing or going negative in a very small window.
    const int w = std::max(R((larghezza - 300) / 13), 15);
    // The caption's line, taken as 15 twips per point of its font, comes off first, then the rest
    // is split into 5. A height of 2870 with an 8 point font gives (2870 - 120 - 300) / 5 = 490.
    const int h = std::max(R((altezza - LblTabSoglie->font().pointSizeF() * 15 - 300) / 5), 15);
    GrdBar->setColWidth(0, w);
    for (int c = 0; c < NumColonne; ++c) {
        GrdRpm->setColWidth(c, w);
        GrdEmul->setColWidth(c, w);
    }
    GrdRpm->setRowHeight(0, h);
    for (int r = 0; r < NumRighe; ++r) {
        GrdBar->setRowHeight(r, h);
        GrdEmul->setRowHeight(r, h);
    }
    const double barLeft = geom::twips(GrdBar->x()), rpmTop = geom::twips(GrdRpm->y());
    // The three grids share the same cell sizes and edges, so each speed stands over its column
    // and each pressure beside its row. The extra 30 leaves room around the cells.
    geom::place(GrdRpm, barLeft + w, rpmTop, w * NumColonne + 30, h + 30);
    geom::place(GrdBar, barLeft, rpmTop + h + 30, w + 30, h * NumRighe + 30);
    geom::place(GrdEmul, barLeft + w, rpmTop + h + 30, w * NumColonne + 30, h * NumRighe + 30);
    GrdTitolo->setColWidth(0, w);
    GrdTitolo->setRowHeight(0, h);
    geom::place(GrdTitolo, barLeft, rpmTop, w + 30, h + 30);
    // The whole table always fits: nothing is ever scrolled away.
    for (FlexGrid* g : {GrdRpm, GrdBar, GrdEmul, GrdTitolo}) {
        g->setTopRow(0);
        g->setLeftCol(0);
    }
}

void FrmConfLambda::Form_Resize() {
    // The wait cursor lasts as long as this object, until the method returns.
    WaitCursor attesa;
    const double W = geom::widthTw(this), H = geom::heightTw(this);
    geom::place(Shape1, 0, -15, W, H + 15);
    // The row height follows the list's own height but never falls below 315, and it serves the
    // labels and level boxes too.
    const double hc = std::max(315, geom::heightTw(CmbSondaSel));
    const double top = 600;
    // Left block: the five lists with their captions.
    const double lblW = W * 0.17, cmbW = W * 0.27;
    // The two arrays are parallel: a caption and its list have the same position and land on the
    // same row.
    QLabel* etichette[] = {LblTipoSonda, LblSonda1, LblSonda2, LblAbilEmula, LblRitardo};
    QComboBox* liste[] = {CmbSondaSel, CmbSonda1, CmbSonda2, CmbAbilEmula, CmbRitardo};
    for (int i = 0; i < 5; ++i) {
        // With hc at 315 the rows are 390 apart, so the third one starts at 600 + 2 * 390 = 1380.
        const double y = top + i * (hc + Margine / 2);
        geom::place(etichette[i], Margine, y, lblW, hc);
        geom::place(liste[i], 2 * Margine + lblW, y, cmbW, hc);
    }
    // Right block: the four level boxes under their headings.
    const double x0 = 4 * Margine + lblW + cmbW, resto = W - x0 - Margine;
    // The headings take 40% of what is left and the two box columns share the rest. With 4300 left
    // that is 1720 for the headings and (4300 - 1720 - 300) / 2 = 1140 for each box.
    const double headW = resto * 0.4, boxW = (resto - headW - 2 * Margine) / 2;
    geom::place(LblAnte, x0 + headW + Margine, top, boxW, hc);
    geom::place(LblPost, x0 + headW + 2 * Margine + boxW, top, boxW, hc);
    geom::place(LblEmulLevAlto, x0, top + hc + Margine, headW, hc);
    geom::place(LblEmulLevBasso, x0, top + 2 * (hc + Margine), headW, hc);
    geom::place(TxtEmulLevAltoAnte, x0 + headW + Margine, top + hc + Margine, boxW, hc);
    geom::place(TxtEmulLevAltoPost, x0 + headW + 2 * Margine + boxW, top + hc + Margine, boxW, hc);
    geom::place(TxtEmulLevBassoAnte, x0 + headW + Margine, top + 2 * (hc + Margine), boxW, hc);
    geom::place(TxtEmulLevBassoPost, x0 + headW + 2 * Margine + boxW, top + 2 * (hc + Margine), boxW, hc);
    // The table, with the help line under it.
    const double tabTop = top + 5 * (hc + Margine / 2) + Margine / 2;
    const double helpH = 2 * hc;
    // Placed from the bottom edge upwards; the table frame then takes the height left between the
    // lists and this text.
    geom::place(LblHelpTabDelay, Margine, H - helpH - Margine, W - 2 * Margine, helpH);
    geom::place(LblTabSoglie, Margine, tabTop, W - 2 * Margine, H - helpH - 2 * Margine - tabTop);
    const double grigliaTop = tabTop + LblTabSoglie->font().pointSizeF() * 15 + 150;
    // Only the left and top count here: DimensionaGriglie reads them and gives both grids their
    // real size.
    geom::place(GrdBar, Margine + 150, grigliaTop, 100, 100);
    geom::place(GrdRpm, Margine + 150, grigliaTop, 100, 100);
    DimensionaGriglie();
    const double w = GrdEmul->ColWidth(0), h = GrdEmul->RowHeight(0);
    // The marker covers about two thirds of a cell, so the cell's own colours stay visible around
    // it. It needs the cell sizes set just before.
    geom::place(PicMtx, 0, 0, w * 2 / 3 + 15, h * 2 / 3 + 15);
    DimensioneFont(TxtMtx, GrdEmul->font().pointSizeF());
    geom::place(TxtMtx, -15, -15, w * 2 / 3 + 15, h * 2 / 3 + 15);
    // The fonts are fitted after the labels have their final size. LblTabSoglie is not among them:
    // its font size has already been used above to place the grids.
    for (QLabel* l : {LblAbilEmula, LblAnte, LblPost, LblEmulLevAlto, LblEmulLevBasso, LblHelpTabDelay, LblRitardo,
                      LblSonda1, LblSonda2, LblTipoSonda})
        DimensioneFont(l, ui::ResizeMyFont(l, l->text()));
    titolo_->raise();
    // Raised last, so the working point stays above the grid and the title.
    PicMtx->raise();
    // The marker was put at 0, 0 above; this moves it to its cell in the new layout.
    AggiornaVisualizzazioni();
}

void FrmConfLambda::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void FrmConfLambda::keyReleaseEvent(QKeyEvent* e) {
    // A key that a control did not consume arrives here and is passed to the handling shared by
    // the whole program, then to the base class.
    ModMain::GestisciTasto(static_cast<int16_t>(FlexGrid::keyCodeOf(*e)));
    QWidget::keyReleaseEvent(e);
}

bool FrmConfLambda::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == PicMtx || watched == TxtMtx) && event->type() == QEvent::MouseButtonPress) {
        PicMtx_Click();
        // The press is consumed here, so neither the label nor the marker handles it again.
        return true;
    }
    // These events are only observed: they still go on to the box, which edits as usual. A release
    // counts for Livello_KeyUp only if rilasciLivelli_, which is told of each press, accepts it as
    // real.
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && LivelloDi(box) >= 0) {
        if (event->type() == QEvent::FocusIn) Livello_GotFocus(box);
        else if (event->type() == QEvent::FocusOut) Livello_LostFocus(box);
        else if (event->type() == QEvent::KeyPress) rilasciLivelli_.pressed(*static_cast<QKeyEvent*>(event));
        else if (event->type() == QEvent::KeyRelease && rilasciLivelli_.realRelease(*static_cast<QKeyEvent*>(event)))
            Livello_KeyUp(box, FlexGrid::keyCodeOf(*static_cast<QKeyEvent*>(event)));
    }
    return QWidget::eventFilter(watched, event);
}
