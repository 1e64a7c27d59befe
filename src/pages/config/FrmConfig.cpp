// The installation-configuration page (page 1): thin window over ConfigLogic.
#include "pages/config/FrmConfig.h"
#include "comm/ChangeNotices.h"
#include "comm/FrmSchermate.h"
#include "comm/MDIFrm.h"
#include "lingue/ClsLingue.h"
#include "pages/config/ConfigLogic.h"
#include "pages/injectors/FrmInjSet.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include "ui/TwoRowTabStrip.h"
#include "ui/WaitCursor.h"
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

using namespace config;

namespace {

// Hands out a reference into the live block table, not a copy, so later reads see what the unit
// last delivered. A block number outside the table gives the shared empty vector; Elemento then
// yields nothing for each index and callers need no check of their own. The vector is static
// because the reference must outlive the call.
const std::vector<int32_t>& Valori(int blocco) {
    static const std::vector<int32_t> vuoto;
    if (blocco < 0 || blocco >= static_cast<int>(ModBlck::Blocchi.size())) return vuoto;
    return ModBlck::Blocchi[static_cast<size_t>(blocco)].Val;
}

// The texts in list order, so that an index found by ConfigLogic in this copy is also the index in
// the widget.
QStringList Voci(const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

// A list that already has these items is left alone, selection included; only a changed list is
// rebuilt, and it then stands without a selection until Seleziona is called.
void Riempi(QComboBox* c, const QStringList& voci) {
    if (Voci(c) == voci) return;
    const QSignalBlocker b(c);
    c->clear();
    c->addItems(voci);
    // Qt makes the first item current when items go into an empty combo box. Without this reset
    // the page would show a value that the unit may not hold.
    c->setCurrentIndex(-1);
}

// An empty index leaves the control as it was, while -1 clears the selection. An index past the
// end also clears it: with 5 items, index 5 shows nothing and index 4 the last item.
void Seleziona(QComboBox* c, const std::optional<int>& i) {
    if (!i) return;
    const QSignalBlocker b(c);
    c->setCurrentIndex(*i < c->count() ? *i : -1);
}

// A 24 x 24 spanner drawn on the page: grey while its panel is closed, red while it is open.
QPixmap Spanner(bool aperto) {
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor c = aperto ? QColor(200, 30, 30) : QColor(90, 90, 90);
    g.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(6, 18, 15, 9);
    g.setPen(QPen(c, 3));
    g.drawEllipse(QPointF(17, 7), 4.5, 4.5);
    return p;
}

}  // namespace

// The order matters. Controls are built first, then named and connected, then given the event
// filter, because findChildren sees only what exists by then. Texts and lists come last;
// selections stay empty until AggiornaSelezioni and SelezionaSensoreLivello run.
FrmConfig::FrmConfig(QWidget* parent) : QWidget(parent) {
    // The names run against the state: spannerOn_ holds the grey picture of a closed panel and
    // spannerOff_ the red one of an open panel. ImpostaSpanner chooses between them in the same
    // sense.
    spannerOn_ = Spanner(false);
    spannerOff_ = Spanner(true);
    Contorno = new Shape(this);
    FrmCommutazione = new QGroupBox(this);
    FrmSensoristica = new QGroupBox(this);
    FrmFineGas = new QGroupBox(this);
    FrmLivello = new QGroupBox(this);
    FrmHiddenConfig = new QGroupBox(this);
    auto lbl = [](QWidget* p) { return new QLabel(p); };
    auto cmb = [](QWidget* p) {
        auto* c = new QComboBox(p);
        c->setMaxVisibleItems(20);
        return c;
    };
    QWidget* fc = FrmCommutazione;
    LblNumCil = lbl(fc), CmbNumCilindri = cmb(fc), LblNumBobine = lbl(fc), CmbNumBobine = cmb(fc);
    LblSwtchRpm = lbl(fc), CmbSwtchRpm = cmb(fc), LblDirSwtich = lbl(fc), CmbSwtchAccDec = cmb(fc);
    LblSwtchTemp = lbl(fc), CmbSwtchTemp = cmb(fc), LblRitardoCommutazione = lbl(fc), CmbSwtchRitardo = cmb(fc);
    LblSwtchForce = lbl(fc), CmbSwtchForce = cmb(fc), LblTempoSeqInj = lbl(fc), CmbTempoSeqInj = cmb(fc);
    LblSwitchSovra = lbl(fc), CmbSwitchSovrap = cmb(fc), LblSogliaMaxPower = lbl(fc), CmbSogliaMaxPw = cmb(fc);
    LblDissuasore = lbl(fc), CmbDissuasore = cmb(fc);
    QWidget* fs = FrmSensoristica;
    LblTipoCarburante = lbl(fs), CmbTipoAlim = cmb(fs), LblBadBit = lbl(fs), LblSens = lbl(fs);
    SldSens = new QScrollBar(Qt::Horizontal, fs);
    // AggiornaSelezioni tests the filter position against these limits before it moves the bar,
    // and SldSens_Change passes the position on to EditFiltro, so the range must agree with the
    // positions ConfigLogic works with.
    SldSens->setRange(1, 25);
    SldSens->setPageStep(1);
    SldSens->setTracking(false);   // a drag writes where the thumb is let go
    LblBancata = lbl(fs), CmbBancata = cmb(fs), LblTipoSensMap = lbl(fs), CmbTipoSensMap = cmb(fs);
    CmdSensPressPannello = new QPushButton(fs);
    LblTipoLev = lbl(fs), CmbTipoLev = cmb(fs);
    CmdLivelloPannello = new QPushButton(fs);
    LblSens->setAlignment(Qt::AlignCenter);
    // This width, like that of the two spanner buttons below, is read back in Form_Resize as an
    // input of the layout, so it has to be set before the first resize.
    LblSens->resize(geom::px(1620), LblSens->height());
    for (QPushButton* b : {CmdSensPressPannello, CmdLivelloPannello}) {
        b->resize(geom::px(405), b->height());
        b->setIconSize(QSize(24, 24));
        ImpostaSpanner(b, false);
    }
    QWidget* ff = FrmFineGas;
    LblFineGas = lbl(ff), CmbFineGas = cmb(ff), LblSwtchBar = lbl(ff), CmbSwtchBar = cmb(ff);
    LblSwtchDelayPress = lbl(ff), CmbSwtchDelayPress = cmb(ff);
    static const char* titoli[] = {"3/4 - 4/4", "2/4 - 3/4", "1/4 - 2/4", "R - 1/4"};
    // Bar 0 is the top quarter of the tank and bar 3 the reserve. Which stored threshold a bar
    // shows is not fixed here: it depends on the sensor's direction, through BarraSoglia.
    for (int k = 0; k < 4; ++k) {
        LblLevel[k] = lbl(FrmLivello);
        LblLevel[k]->setText(QString::fromLatin1(titoli[k]));
        LblLevel[k]->setAutoFillBackground(true);
        LblLevel[k]->setStyleSheet(QStringLiteral("background-color: rgb(255,255,255)"));
        LblLevel[k]->setAlignment(Qt::AlignCenter);
        HScrLevel[k] = new QScrollBar(Qt::Horizontal, FrmLivello);
        // Positions are raw counts, shown as count × 5 / 1024 volts. A single step of 16 is
        // therefore about 0.078 V and a page of 80 about 0.39 V.
        HScrLevel[k]->setRange(0, 1023);
        HScrLevel[k]->setSingleStep(16);
        HScrLevel[k]->setPageStep(80);
        // With tracking on, a drag would emit valueChanged at each position it passes, and
        // HScrLevel_Change would post a write for each of them.
        HScrLevel[k]->setTracking(false);
        LblLevelVal[k] = lbl(FrmLivello);
        LblLevelVal[k]->setAlignment(Qt::AlignCenter);
        connect(HScrLevel[k], &QScrollBar::valueChanged, this, [this, k] { HScrLevel_Change(k); });
    }
    CmdLevDef = new QPushButton(FrmLivello);
    LblSensValFiltrato = lbl(FrmLivello);
    LblSensValNoFiltrato = lbl(FrmLivello);
    GrdTemp = new FlexGrid(FrmHiddenConfig);
    // Row 0 holds the temperatures and row 1 the delays. Column 0 is the fixed title column, so
    // the eight pairs sit in columns 1 to 8 and pair k is at index k - 1 in the arrays exchanged
    // with ConfigLogic.
    GrdTemp->setRows(2);
    GrdTemp->setCols(9);
    GrdTemp->setFixedRows(0);
    GrdTemp->setFixedCols(1);
    GrdTemp->setTopRow(0);
    GrdTemp->setRow(0);
    GrdTemp->setCol(1);
    GrdTemp->setScrollBars(FlexGrid::ScrollBarNone);
    GrdTemp->setHighLight(FlexGrid::HighlightNever);

    // Names by which the layout places the controls.
    const std::pair<QWidget*, const char*> nomi[] = {
        {Contorno, "Contorno"},
        {FrmCommutazione, "FrmCommutazione"},
        {FrmSensoristica, "FrmSensoristica"},
        {FrmFineGas, "FrmFineGas"},
        {FrmLivello, "FrmLivello"},
        {FrmHiddenConfig, "FrmHiddenConfig"},
        {LblNumCil, "LblNumCil"},
        {CmbNumCilindri, "CmbNumCilindri"},
        {LblNumBobine, "LblNumBobine"},
        {CmbNumBobine, "CmbNumBobine"},
        {LblSwtchRpm, "LblSwtchRpm"},
        {CmbSwtchRpm, "CmbSwtchRpm"},
        {LblDirSwtich, "LblDirSwtich"},
        {CmbSwtchAccDec, "CmbSwtchAccDec"},
        {LblSwtchTemp, "LblSwtchTemp"},
        {CmbSwtchTemp, "CmbSwtchTemp"},
        {LblRitardoCommutazione, "LblRitardoCommutazione"},
        {CmbSwtchRitardo, "CmbSwtchRitardo"},
        {LblSwtchForce, "LblSwtchForce"},
        {CmbSwtchForce, "CmbSwtchForce"},
        {LblTempoSeqInj, "LblTempoSeqInj"},
        {CmbTempoSeqInj, "CmbTempoSeqInj"},
        {LblSwitchSovra, "LblSwitchSovra"},
        {CmbSwitchSovrap, "CmbSwitchSovrap"},
        {LblSogliaMaxPower, "LblSogliaMaxPower"},
        {CmbSogliaMaxPw, "CmbSogliaMaxPw"},
        {LblDissuasore, "LblDissuasore"},
        {CmbDissuasore, "CmbDissuasore"},
        {LblTipoCarburante, "LblTipoCarburante"},
        {CmbTipoAlim, "CmbTipoAlim"},
        {LblBadBit, "LblBadBit"},
        {LblSens, "LblSens"},
        {SldSens, "SldSens"},
        {LblBancata, "LblBancata"},
        {CmbBancata, "CmbBancata"},
        {LblTipoSensMap, "LblTipoSensMap"},
        {CmbTipoSensMap, "CmbTipoSensMap"},
        {CmdSensPressPannello, "CmdSensPressPannello"},
        {LblTipoLev, "LblTipoLev"},
        {CmbTipoLev, "CmbTipoLev"},
        {CmdLivelloPannello, "CmdLivelloPannello"},
        {LblFineGas, "LblFineGas"},
        {CmbFineGas, "CmbFineGas"},
        {LblSwtchBar, "LblSwtchBar"},
        {CmbSwtchBar, "CmbSwtchBar"},
        {LblSwtchDelayPress, "LblSwtchDelayPress"},
        {CmbSwtchDelayPress, "CmbSwtchDelayPress"},
        {CmdLevDef, "CmdLevDef"},
        {LblSensValFiltrato, "LblSensValFiltrato"},
        {LblSensValNoFiltrato, "LblSensValNoFiltrato"},
        {GrdTemp, "GrdTemp"},
    };
    // The object name is the key under which Form_Resize looks up a control's place. A control
    // left out of this table keeps whatever geometry it has.
    for (const auto& [w, n] : nomi) w->setObjectName(QString::fromLatin1(n));
    for (int k = 0; k < 4; ++k) {
        LblLevel[k]->setObjectName(QStringLiteral("LblLevel%1").arg(k));
        HScrLevel[k]->setObjectName(QStringLiteral("HScrLevel%1").arg(k));
        LblLevelVal[k]->setObjectName(QStringLiteral("LblLevelVal%1").arg(k));
    }

    // Panels closed; the maximum-power row is replaced by the anti-theft start.
    FrmFineGas->hide();
    FrmLivello->hide();
    FrmHiddenConfig->hide();
    LblSogliaMaxPower->hide();
    CmbSogliaMaxPw->hide();

    // One handler for each list. A new list needs an entry here as well as one in the name table
    // above, otherwise its choices post nothing.
    const std::pair<QComboBox*, void (FrmConfig::*)()> liste[] = {
        {CmbDissuasore, &FrmConfig::CmbDissuasore_Click},   {CmbFineGas, &FrmConfig::CmbFineGas_Click},
        {CmbSwtchAccDec, &FrmConfig::CmbSwtchAccDec_Click}, {CmbTipoSensMap, &FrmConfig::CmbTipoSensMap_Click},
        {CmbSwitchSovrap, &FrmConfig::CmbSwitchSovrap_Click}, {CmbTempoSeqInj, &FrmConfig::CmbTempoSeqInj_Click},
        {CmbSwtchBar, &FrmConfig::CmbSwtchBar_Click},       {CmbSwtchDelayPress, &FrmConfig::CmbSwtchDelayPress_Click},
        {CmbSwtchForce, &FrmConfig::CmbSwtchForce_Click},   {CmbSwtchTemp, &FrmConfig::CmbSwtchTemp_Click},
        {CmbSogliaMaxPw, &FrmConfig::CmbSogliaMaxPw_Click}, {CmbNumBobine, &FrmConfig::CmbNumBobine_Click},
        {CmbSwtchRpm, &FrmConfig::CmbSwtchRpm_Click},       {CmbBancata, &FrmConfig::CmbBancata_Click},
        {CmbNumCilindri, &FrmConfig::CmbNumCilindri_Click}, {CmbTipoAlim, &FrmConfig::CmbTipoAlim_Click},
        {CmbTipoLev, &FrmConfig::CmbTipoLev_Click},         {CmbSwtchRitardo, &FrmConfig::CmbSwtchRitardo_Click},
    };
    // The activated signal comes from a user's choice and not from setCurrentIndex in code, so a
    // refresh does not reach these handlers through it. It also comes when the item already shown
    // is picked again.
    for (const auto& [c, h] : liste) connect(c, &QComboBox::activated, this, h);
    // Unlike activated, valueChanged is emitted for a setValue from code too. That is why this
    // handler depends on InAggiornamento, and those of the level bars on InAggiornamentoLivello.
    connect(SldSens, &QScrollBar::valueChanged, this, &FrmConfig::SldSens_Change);
    connect(CmdLevDef, &QPushButton::clicked, this, &FrmConfig::CmdLevDef_Click);
    connect(CmdLivelloPannello, &QPushButton::clicked, this, &FrmConfig::CmdLivelloPannello_Click);
    connect(CmdSensPressPannello, &QPushButton::clicked, this, &FrmConfig::CmdSensPressPannello_Click);
    connect(GrdTemp, &FlexGrid::KeyDown, this, [this](int& k, int s) { GrdTemp_KeyDown(k, s); });
    connect(GrdTemp, &FlexGrid::KeyUp, this, [this](int&, int) { GrdTemp_KeyUp(); });
    // A grid that loses the keyboard will not see the release: the held step ends there.
    connect(GrdTemp, &FlexGrid::LostFocus, this, [this] { TastoPremuto.release(); });
    connect(GrdTemp, &FlexGrid::EnterCell, this, &FrmConfig::EvidenziaCella);
    connect(GrdTemp, &FlexGrid::GotFocus, this, &FrmConfig::EvidenziaCella);
    connect(GrdTemp, &FlexGrid::MouseDown, this, [this] { EvidenziaCella(); });
    connect(GrdTemp, &FlexGrid::LeaveCell, this, &FrmConfig::RipristinaCella);
    connect(GrdTemp, &FlexGrid::LostFocus, this, &FrmConfig::RipristinaCella);

    // Key preview: every control's key releases pass the page first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    ui::takeKeyboardWhenShown(this);

    // Load: captions, lists, the grid's geometry and titles, the level-sensor list.
    CaricaLingua();
    RiempiCmbSwtch(ModMain::RigheConfigScale);
    GrdTemp->setColWidth(0, 1725);
    GrdTemp->setRowHeight(0, 300);
    GrdTemp->setRowHeight(1, 300);
    GrdTemp->setTextMatrix(0, 0, Lingue.VoceDizionario(Lingue.IdLingua(), 23));
    GrdTemp->setTextMatrix(1, 0, Lingue.VoceDizionario(Lingue.IdLingua(), 24));
    for (int c = 1; c < GrdTemp->Cols(); ++c) {
        GrdTemp->setColWidth(c, 450);
        GrdTemp->setColAlignment(c, FlexGrid::AlignCenterCenter);
    }
    // The columns take 1725 + 8 × 450 = 5325 of the 5400 twips, and two rows of 300 with the 45
    // extra give a height of 645. Form_Resize skips the grid, so this placement stays.
    geom::place(GrdTemp, 120, 240, 5400, GrdTemp->RowHeight(1) + GrdTemp->RowHeight(0) + 45);
    CaricaComboSensori();
}

// ---------------------------------------------------------------- texts and lists

void FrmConfig::CaricaLingua() {
    const auto v = [](const char* m, int o) { return Lingue.VoceSezione(QString::fromLatin1(m), o); };
    FrmFineGas->setTitle(v("[Frm_ConfigAbil]", 1));
    LblFineGas->setText(v("[Frm_ConfigAbil]", 2));
    LblSwtchBar->setText(v("[Frm_ConfigAbil]", 3));
    LblSwtchDelayPress->setText(v("[Frm_ConfigAbil]", 4));
    LblSogliaMaxPower->setText(v("[Frm_ConfigAbil]", 11));
    LblTipoSensMap->setText(v("[Frm_ConfigAbil]", 14));
    LblBancata->setText(v("[Frm_ConfigAbil]", 16));
    LblDissuasore->setText(v("[Frm_Config]", 1));
    LblNumBobine->setText(v("[Frm_Config]", 3));
    FrmCommutazione->setTitle(v("[Frm_Config]", 5));
    LblSwtchRpm->setText(v("[Frm_Config]", 6));
    LblRitardoCommutazione->setText(v("[Frm_Config]", 7));
    LblSwtchTemp->setText(v("[Frm_Config]", 8));
    LblSwtchForce->setText(v("[Frm_Config]", 9));
    LblSwitchSovra->setText(v("[Frm_Config]", 10));
    LblTempoSeqInj->setText(v("[Frm_Config]", 11));
    LblDirSwtich->setText(v("[Frm_Config]", 12));
    // These two are kept as fields because CaricaLivelliAttuale puts them in front of the voltage
    // each time it shows a new reading.
    Str_Immediato = v("[Frm_Config]", 13);
    Str_Filtrato = v("[Frm_Config]", 14);
    LblTipoLev->setText(v("[FrmLevel]", 1));
    FrmLivello->setTitle(v("[FrmLevel]", 2));
    CmdLevDef->setText(v("[FrmLevel]", 5));
    LblNumCil->setText(v("[Frm_InjSet]", 8));
    LblBadBit->setText(v("[Frm_InjSet]", 10));
    LblTipoCarburante->setText(v("[Frm_InjSet]", 11));
    // Text +12 of "[Frm_InjSet]" captions the injector page's minimum-time group.
    if (FrmInjSet* iniettori = parentWidget() ? parentWidget()->findChild<FrmInjSet*>(QString(), Qt::FindDirectChildrenOnly)
                                              : nullptr)
        iniettori->FrmCmbMinOn->setTitle(v("[Frm_InjSet]", 12));
    ModMain::ImpostaFontForm(this, Lingue.CharsetLingua(Lingue.IdLingua()), Lingue.FontLingua(Lingue.IdLingua()));
}

// Starts from the items now in the lists, lets RiempiListe replace those whose section is present,
// and puts the result back. A list without its section comes back unchanged, so Riempi leaves it
// and its selection alone. The fixed two-item lists below are always rebuilt and lose their
// selection.
void FrmConfig::RiempiCmbSwtch(const QStringList& righe) {
    // The initialisers follow the field order of ListeConfig. As the fields are all QStringList,
    // two swapped entries would still compile and would fill the wrong lists; AggiornaSelezioni
    // repeats the same order.
    ListeConfig liste{Voci(CmbNumBobine), Voci(CmbSwtchBar),    Voci(CmbSwtchDelayPress), Voci(CmbSogliaMaxPw),
                      Voci(CmbTipoSensMap), Voci(CmbSwtchRpm),  Voci(CmbSwtchRitardo),    Voci(CmbSwtchTemp),
                      Voci(CmbSwtchForce), Voci(CmbSwitchSovrap), Voci(CmbTempoSeqInj),   Voci(CmbBancata)};
    RiempiListe(righe, liste, Lingue.Voce(19), [] {
        ModGlobFunct::VisualizzaErrore(QStringLiteral("RiempiCmbSwtch_Err"), QStringLiteral("Config error"), false);
    });
    const std::pair<QComboBox*, const QStringList*> tutte[] = {
        {CmbNumBobine, &liste.NumBobine},       {CmbSwtchBar, &liste.SwtchBar},
        {CmbSwtchDelayPress, &liste.SwtchDelayPress}, {CmbSogliaMaxPw, &liste.SogliaMaxPw},
        {CmbTipoSensMap, &liste.TipoSensMap},   {CmbSwtchRpm, &liste.SwtchRpm},
        {CmbSwtchRitardo, &liste.SwtchRitardo}, {CmbSwtchTemp, &liste.SwtchTemp},
        {CmbSwtchForce, &liste.SwtchForce},     {CmbSwitchSovrap, &liste.SwitchSovrap},
        {CmbTempoSeqInj, &liste.TempoSeqInj},   {CmbBancata, &liste.Bancata}};
    for (const auto& [c, l] : tutte) Riempi(c, *l);
    const QString on = Lingue.Voce(18), off = Lingue.Voce(19);
    // The position carries the meaning: item 0 is off and item 1 is on. The handlers pass the
    // index, not the text, to the edits, so the order must not change with the language.
    for (QComboBox* c : {CmbFineGas, CmbDissuasore}) {
        const QSignalBlocker b(c);
        c->clear();
        c->addItems({off, on});
        c->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker b(CmbSwtchAccDec);
        CmbSwtchAccDec->clear();
        // Here too the index goes straight to EditAccDec and comes back from the refresh, so the
        // order of the two texts is part of the logic.
        CmbSwtchAccDec->addItems({Lingue.Voce(17), Lingue.Voce(16)});
        CmbSwtchAccDec->setCurrentIndex(-1);
    }
    const QSignalBlocker b(CmbTipoAlim);
    CmbTipoAlim->clear();
    // Item 0 is the fuel for which CmbTipoAlim_Click sends RicAlimentazioneGpl; item 1 leads to
    // RicAlimentazioneCng.
    CmbTipoAlim->addItems({Lingue.Voce(20), Lingue.Voce(21)});
    CmbTipoAlim->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- refresh

void FrmConfig::AggiornaSelezioni() {
    // Needed above all for SldSens: its setValue below runs without a signal blocker, and
    // SldSens_Change would otherwise post the value just read as a new edit.
    InAggiornamento = 1;
    const ListeConfig liste{Voci(CmbNumBobine), Voci(CmbSwtchBar),    Voci(CmbSwtchDelayPress), Voci(CmbSogliaMaxPw),
                            Voci(CmbTipoSensMap), Voci(CmbSwtchRpm),  Voci(CmbSwtchRitardo),    Voci(CmbSwtchTemp),
                            Voci(CmbSwtchForce), Voci(CmbSwitchSovrap), Voci(CmbTempoSeqInj),   Voci(CmbBancata)};
    // The first delay cell is read here, before the loop below rewrites the grid, because
    // CalcolaSelezioni expects it as it stood before the refresh.
    const Selezioni s = CalcolaSelezioni(liste, CmbTipoSensMap->count(), Valori(BloccoConfigurazione),
                                         Valori(BloccoProduzione), Valori(BloccoRitardoCommutazione),
                                         GrdTemp->TextMatrix(1, 1));
    Seleziona(CmbDissuasore, s.Dissuasore);
    Seleziona(CmbFineGas, s.FineGas);
    Seleziona(CmbSwtchBar, s.SwtchBar);
    Seleziona(CmbSwtchDelayPress, s.SwtchDelayPress);
    Seleziona(CmbNumBobine, s.NumBobine);
    Seleziona(CmbSwtchRpm, s.SwtchRpm);
    Seleziona(CmbSwtchTemp, s.SwtchTemp);
    Seleziona(CmbSwtchForce, s.SwtchForce);
    Seleziona(CmbSwitchSovrap, s.SwitchSovrap);
    Seleziona(CmbTempoSeqInj, s.TempoSeqInj);
    // Steps of the grid not yet written stay in view: those of an edit waiting (the unit is about to hold
    // them), and those of a key still held or tapped (a redraw now would take them back before they are posted).
    const bool passiNonScritti = ModMain::EditWaiting(RicScriviBlocco6) || TastoPremuto.running();
    // An empty entry leaves its cell as it is, so a block that is too short does not blank the
    // grid.
    for (int k = 1; k < GrdTemp->Cols() && k <= 8 && !passiNonScritti; ++k) {
        if (s.Temperature[k - 1]) GrdTemp->setTextMatrix(0, k, *s.Temperature[k - 1]);
        if (s.Ritardi[k - 1]) GrdTemp->setTextMatrix(1, k, *s.Ritardi[k - 1]);
    }
    Seleziona(CmbSwtchRitardo, s.SwtchRitardo);
    // Clears the mark of the current cell whether or not the grid has the keyboard; the next step
    // puts it back only where it is wanted.
    RipristinaCella();
    // The keyboard stays on the grid through a refresh (after each of its writes): so does the mark of
    // the cell its keys step.
    if (GrdTemp->hasFocus()) EvidenziaCella();
    Seleziona(CmbSwtchAccDec, s.SwtchAccDec);
    // The items have to be in place before the selection: NumCilindri is a position in this new
    // list, and Riempi drops the selection when the items differ.
    Riempi(CmbNumCilindri, s.Cilindri);
    Seleziona(CmbNumCilindri, s.NumCilindri);
    if (s.BancataAbilitata) CmbBancata->setEnabled(*s.BancataAbilitata);
    Seleziona(CmbSogliaMaxPw, s.SogliaMaxPw);
    Seleziona(CmbTipoAlim, s.TipoAlim);
    // QScrollBar would force a value outside 1 to 25 to the nearest end and so show a filter the
    // unit does not hold. Such a value leaves the bar where it is, while the label below is set
    // independently of this check.
    if (s.Filtro && *s.Filtro >= SldSens->minimum() && *s.Filtro <= SldSens->maximum()) SldSens->setValue(*s.Filtro);
    if (s.TestoFiltro) LblSens->setText(*s.TestoFiltro);
    Seleziona(CmbTipoSensMap, s.TipoSensMap);
    Seleziona(CmbBancata, s.Bancata);
    InAggiornamento = 0;
}

// ---------------------------------------------------------------- edits of block 3

std::function<void()> FrmConfig::Ripristino() {
    return [this] {
        AggiornaSelezioni();
        SelezionaSensoreLivello();
        CaricaSoglieLivello();
    };
}

// The common way for the edits of block 3. The first lambda holds the list by reference, so it has
// to run before PostChange returns; the restoring callback holds only the page and may be called
// later.
void FrmConfig::PostaBlocco3(const ListaModifiche& l) {
    ModMain::PostChange(RicScriviBlocco3, [&] { ModBlck::ModificheBlocco3 = l; }, Ripristino());
}

namespace {
// Without a selection the text is empty, which is not a number, so the optional edits built from
// it come back empty and nothing is posted.
QString Scelta(const QComboBox* c) { return c->currentIndex() >= 0 ? c->currentText() : QString(); }
}  // namespace

void FrmConfig::CmbDissuasore_Click() {
    if (!InAggiornamento) PostaBlocco3(EditDissuasore(CmbDissuasore->currentIndex()));
}
void FrmConfig::CmbFineGas_Click() {
    if (!InAggiornamento) PostaBlocco3(EditFineGas(CmbFineGas->currentIndex()));
}
void FrmConfig::CmbSwtchAccDec_Click() {
    if (!InAggiornamento) PostaBlocco3(EditAccDec(CmbSwtchAccDec->currentIndex()));
}
// The index is checked here because EditTipoSensMap returns a plain list, not an optional one, and
// so cannot report that there was no choice.
void FrmConfig::CmbTipoSensMap_Click() {
    if (!InAggiornamento && CmbTipoSensMap->currentIndex() >= 0) PostaBlocco3(EditTipoSensMap(CmbTipoSensMap->currentIndex()));
}
void FrmConfig::CmbSwitchSovrap_Click() {
    if (InAggiornamento) return;
    if (auto l = EditIntero(Scelta(CmbSwitchSovrap), el::TempoSovrapposizione)) PostaBlocco3(*l);
}
void FrmConfig::CmbTempoSeqInj_Click() {
    if (InAggiornamento) return;
    if (auto l = EditIntero(Scelta(CmbTempoSeqInj), el::RitardoCommutazioneIniettori)) PostaBlocco3(*l);
}
// This list, the pressure delay and the forced-changeover time are stored in thousandths: an item
// of 1.5 goes to the unit as 1500. The two lists above store whole numbers unscaled.
void FrmConfig::CmbSwtchBar_Click() {
    if (InAggiornamento) return;
    if (auto l = EditMilli(Scelta(CmbSwtchBar), el::PressioneFineGas)) PostaBlocco3(*l);
}
void FrmConfig::CmbSwtchDelayPress_Click() {
    if (InAggiornamento) return;
    if (auto l = EditMilli(Scelta(CmbSwtchDelayPress), el::TempoFineGas)) PostaBlocco3(*l);
}
void FrmConfig::CmbSwtchForce_Click() {
    if (InAggiornamento) return;
    if (auto l = EditMilli(Scelta(CmbSwtchForce), el::TempoForzaCommutazione)) PostaBlocco3(*l);
}
void FrmConfig::CmbSwtchTemp_Click() {
    if (InAggiornamento || CmbSwtchTemp->currentIndex() < 0) return;
    if (auto l = EditTemperatura(CmbSwtchTemp->currentIndex(), Scelta(CmbSwtchTemp), Valori(BloccoConfigurazione)))
        PostaBlocco3(*l);
}
void FrmConfig::CmbSogliaMaxPw_Click() {
    if (InAggiornamento) return;
    if (auto l = EditSogliaMaxPw(CmbSogliaMaxPw->currentIndex(), Voci(CmbSogliaMaxPw))) PostaBlocco3(*l);
}
// The stored changeover threshold is a period count that depends on the number of coils, not an
// rpm. The edit therefore also gets the rpm item now held, so that the changeover speed survives
// the new coil count.
void FrmConfig::CmbNumBobine_Click() {
    if (InAggiornamento) return;
    if (auto l = EditBobine(Scelta(CmbNumBobine), GiriTenuti(), Valori(BloccoConfigurazione))) PostaBlocco3(*l);
}
// Here the rpm is the new choice itself, so the text comes from the list and not from GiriTenuti;
// block 3 supplies the rest of what the threshold depends on.
void FrmConfig::CmbSwtchRpm_Click() {
    if (InAggiornamento) return;
    if (auto l = EditGiri(Scelta(CmbSwtchRpm), Valori(BloccoConfigurazione))) PostaBlocco3(*l);
}
void FrmConfig::CmbBancata_Click() {
    if (InAggiornamento || CmbBancata->currentIndex() < 0) return;
    if (auto l = EditBancata(CmbBancata->currentIndex(), Scelta(CmbBancata), Valori(BloccoConfigurazione)))
        PostaBlocco3(*l);
}
void FrmConfig::SldSens_Change() {
    if (InAggiornamento) return;
    SldSens->setEnabled(false);
    // The list is built from the position before posting, since the change is posted together with
    // Ripristino, which can move the bar. The label with the time is not touched here; it follows
    // at the next refresh.
    const ListaModifiche l = EditFiltro(SldSens->value());
    SldSens->setEnabled(true);
    PostaBlocco3(l);
}

QString FrmConfig::TitoloPrincipale() const { return window()->windowTitle(); }

// Takes the item that matches the threshold in the table, not the one the list shows: the list can
// already stand on a choice that has not been written. Empty when no item matches, and the edits
// then keep the rpm estimated from the threshold.
std::optional<QString> FrmConfig::GiriTenuti() const {
    const int k = VoceGiri(Voci(CmbSwtchRpm), Valori(BloccoConfigurazione));
    return k >= 0 ? std::optional<QString>(CmbSwtchRpm->itemText(k)) : std::nullopt;
}

// Changes the cylinder count through the block-3 sequence instead of an edit list, because other
// values of the block have to be worked out again with it. It is refused while the key bit of the
// unit's state is set.
void FrmConfig::CmbNumCilindri_Click() {
    if (InAggiornamento) return;
    const auto n = NumeroIntero(Scelta(CmbNumCilindri));
    // The block must exist because the lambda below indexes the table directly, without the guard
    // in Valori.
    if (!n || BloccoConfigurazione >= static_cast<int>(ModBlck::Blocchi.size())) return;
    // Only the lowest bit counts: a state of 5 is refused, a state of 4 goes on. A block 1 too
    // short to hold the state counts as 0 and goes on as well.
    if (Elemento(Valori(BloccoMisure), el::StatoEcu).value_or(0) & BitChiave) {
        // Refused, not asked: the list shows the count the unit keeps while the box says that nothing
        // changed and why.
        AggiornaSelezioni();
        prompt::show(ChangeNotices::Messaggio(ChangeNotices::Testo::CilindriChiaveAccesa), prompt::Buttons::Ok,
                     prompt::Icon::Critical, TitoloPrincipale());
        return;
    }
    // Worked out before posting, from the block as the unit holds it, since the match has to be
    // made with the old cylinder count.
    const std::optional<QString> giri = GiriTenuti();
    ModMain::PostChange(RicSequenzaBlocco3,
                        [&] {
                            // PreparaCilindri returns a changed copy and the table keeps the old
                            // block, so a refresh or a restore still shows the present count.
                            ModBlck::Blocco3Preparato = PreparaCilindri(ModBlck::Blocchi[BloccoConfigurazione], *n, giri);
                            ModBlck::SequenzaModo = 3;
                            ModBlck::SequenzaIndice = static_cast<uint8_t>(*n);
                            ModBlck::SequenzaTipo = 2;
                        },
                        Ripristino());
}

void FrmConfig::CmbTipoAlim_Click() {
    if (InAggiornamento) return;
    // The fuel chosen, as it is now: the list may be redrawn while the question is up.
    const int32_t codice = CmbTipoAlim->currentIndex() == 0 ? RicAlimentazioneGpl : RicAlimentazioneCng;
    // Asked before the question is put, so that the user does not confirm a change that could not
    // be posted. The ready-made answer to the question is No.
    if (!ModMain::ChangeAllowed(Ripristino())) return;
    const auto risposta = prompt::show(Lingue.Voce(13), prompt::Buttons::YesNo, prompt::Icon::None, TitoloPrincipale(),
                                       prompt::Answer::No);
    if (risposta != prompt::Answer::Yes) {
        AggiornaSelezioni();
        return;
    }
    // No preparing step is needed: the request code alone tells the unit which fuel was chosen.
    ModMain::PostChange(codice, nullptr, Ripristino());
}

// ---------------------------------------------------------------- level-sensor panel

void FrmConfig::CaricaComboSensori() {
    const QSignalBlocker b(CmbTipoLev);
    CmbTipoLev->clear();
    const int id = Lingue.IdLingua();
    for (const SensoreLivello& s : ModBlck::SensoriLivello) {
        // Items stand at their record's index; an unnamed record keeps its place with an empty item so
        // that the records after it are still reached by their index.
        CmbTipoLev->addItem(s.Nome.isEmpty() ? QString()
                                             : VoceSensore(s, Lingue.VoceDizionario(id, 93),
                                                           Lingue.VoceDizionario(id, 20), Lingue.VoceDizionario(id, 21)));
    }
    CmbTipoLev->setCurrentIndex(-1);
}

// Shows the record whose code block 3 holds. If none can be selected, a box names the setting and
// the caption of the page's tab; the tab part stays empty when the parent is not the main window.
void FrmConfig::SelezionaSensoreLivello() {
    InAggiornamentoLivello = true;
    const int32_t codice = Elemento(Valori(BloccoConfigurazione), el::CodiceSensoreLivello).value_or(-1);
    // The search works on signed 16-bit codes, so an element holding 65535 is looked up as -1, the
    // same code that stands for a missing element.
    const int s = ModBlck::CercaSensoreLivello(static_cast<int16_t>(codice));
    {
        const QSignalBlocker b(CmbTipoLev);
        CmbTipoLev->setCurrentIndex(s < CmbTipoLev->count() ? s : -1);
    }
    if (CmbTipoLev->currentIndex() < 0) {
        QString tab;
        if (auto* mdi = qobject_cast<MDIFrm*>(parentWidget()); mdi && mdi->frmSchermate)
            tab = mdi->frmSchermate->SSTab1->TabCaption(7);
        // InAggiornamentoLivello is still set while this box waits for its answer, so the handlers
        // of the level panel ignore what reaches them meanwhile.
        prompt::show(LblTipoLev->text() + QStringLiteral(" - ") + tab, prompt::Buttons::Ok, prompt::Icon::Critical);
    }
    InAggiornamentoLivello = false;
}

namespace {
// Null when the code matches no record. The pointer goes into the table of sensors and is good
// only until that table is changed, so callers use it at once and do not keep it.
const SensoreLivello* SensoreDi(int32_t codice) {
    const int s = ModBlck::CercaSensoreLivello(static_cast<int16_t>(codice));
    if (s < 0 || s >= static_cast<int>(ModBlck::SensoriLivello.size())) return nullptr;
    return &ModBlck::SensoriLivello[static_cast<size_t>(s)];
}
}  // namespace

// Spreads the four thresholds in el. 28 to 31 over the bars in the order the sensor's direction
// asks for. Without a known sensor that order is undefined, so bars and voltages stay as they are.
void FrmConfig::CaricaSoglieLivello() {
    // The setValue calls below emit valueChanged; without this flag each would reach
    // HScrLevel_Change and be written back as if the user had moved the bar.
    InAggiornamentoLivello = true;
    const auto& b3 = Valori(BloccoConfigurazione);
    const SensoreLivello* s = SensoreDi(Elemento(b3, el::CodiceSensoreLivello).value_or(-1));
    if (s) {
        for (int i = 0; i <= 3; ++i) {
            const auto v = Elemento(b3, 28 + i);
            if (!v) continue;
            const int b = BarraSoglia(i, s->Direzione);
            // A count outside the bar's range does not move it, but its voltage is still shown. A
            // count of 512 puts the bar in the middle and reads 2.5.
            if (*v >= 0 && *v <= 1023) HScrLevel[b]->setValue(*v);
            LblLevelVal[b]->setText(TestoVolt(*v, 2));
        }
    }
    InAggiornamentoLivello = false;
}

void FrmConfig::CaricaLivelliAttuale() {
    // Without a unit that answers, the levels in the table are an earlier reading: none is shown.
    if (!ModMain::ValoriLiveAttuali()) {
        LblSensValFiltrato->setText(QStringLiteral("- - -"));
        LblSensValNoFiltrato->setText(QStringLiteral("- - -"));
        return;
    }
    const auto& b1 = Valori(BloccoMisure);
    // The filtered level is shown only while the key bit is set, whereas the immediate one below
    // needs no more than a unit that answers. If the block is too short for a level, its label
    // keeps the earlier text.
    if (Elemento(b1, el::StatoEcu).value_or(0) & BitChiave) {
        if (auto v = Elemento(b1, el::LivelloFiltrato)) {
            LblSensValFiltrato->setText(Str_Filtrato + QStringLiteral(" ") + TestoVolt(*v, 3));
            QFont f = LblSensValFiltrato->font();
            f.setPointSizeF(ui::ResizeMyFont(LblSensValFiltrato, LblSensValFiltrato->text()));
            LblSensValFiltrato->setFont(f);
        }
    } else {
        LblSensValFiltrato->setText(QStringLiteral("- - -"));
    }
    if (auto v = Elemento(b1, el::LivelloImmediato)) {
        // Three decimals here against two at the thresholds: a count of 200 gives 0.9765625 V and
        // is shown as 0.977. The font is fitted again each time because the length of the text
        // varies with the value.
        LblSensValNoFiltrato->setText(Str_Immediato + QStringLiteral(" ") + TestoVolt(*v, 3));
        QFont f = LblSensValNoFiltrato->font();
        f.setPointSizeF(ui::ResizeMyFont(LblSensValNoFiltrato, LblSensValNoFiltrato->text()));
        LblSensValNoFiltrato->setFont(f);
    }
}

// Used for choosing a sensor and for its default thresholds. With a unit connected it does the
// same as PostaBlocco3.
void FrmConfig::PostaSensore(const ListaModifiche& l) {
    // Working offline the level panel changes the program's copy (the loaded file's) at once: there is no
    // unit to write it to.
    if (ModMain::StatoComunicazione == StatoScollegato) {
        if (BloccoConfigurazione < static_cast<int>(ModBlck::Blocchi.size())) {
            ModBlck::ApplicaModifiche(ModBlck::Blocchi[BloccoConfigurazione], l);
            // No change is posted on this path and so no restore follows: the bars have to be
            // reloaded here to show the new thresholds.
            CaricaSoglieLivello();
        }
        return;
    }
    ModMain::PostChange(RicScriviBlocco3, [&] { ModBlck::ModificheBlocco3 = l; }, Ripristino());
}

void FrmConfig::CmbTipoLev_Click() {
    if (InAggiornamentoLivello) return;
    const int i = CmbTipoLev->currentIndex();
    if (i < 0 || i >= static_cast<int>(ModBlck::SensoriLivello.size())) return;
    PostaSensore(EditSensore(ModBlck::SensoriLivello[static_cast<size_t>(i)]));
}

// Works on the sensor shown in the list, not on the code stored in block 3, and writes that
// record's default thresholds.
void FrmConfig::CmdLevDef_Click() {
    if (InAggiornamentoLivello) return;
    const int i = CmbTipoLev->currentIndex();
    if (i < 0 || i >= static_cast<int>(ModBlck::SensoriLivello.size())) return;
    PostaSensore(EditSoglieDefault(ModBlck::SensoriLivello[static_cast<size_t>(i)]));
}

// Holds a moved bar between its neighbours, shows the corrected position and voltage, and writes
// only the one threshold that belongs to it. The guards come first because block 3, the sensor's
// direction and the right to post are all needed before anything on the page is changed.
void FrmConfig::HScrLevel_Change(int index) {
    if (InAggiornamentoLivello || index < 0 || index > 3) return;
    if (CmbTipoLev->currentIndex() < 0) return;
    // The bar order needs the stored sensor; without one (its write failed) nothing is written.
    const SensoreLivello* s = SensoreDi(Elemento(Valori(BloccoConfigurazione), el::CodiceSensoreLivello).value_or(-1));
    if (!s) return;
    // Another change still being written: the bars go back to the unit's thresholds.
    if (!ModMain::ChangeAllowed(Ripristino())) return;
    // Setting the corrected position below emits valueChanged again; the flag keeps that from
    // entering this method a second time.
    InAggiornamentoLivello = true;
    HScrLevel[index]->setEnabled(false);
    // The bar moved against its neighbours' thresholds as the unit holds them.
    std::array<int32_t, 4> pos{};
    const auto& b3 = Valori(BloccoConfigurazione);
    // BarraSoglia turns a threshold into its bar, and here it is used the other way, from bar to
    // threshold. That holds only while the mapping is its own inverse, as with i to i or i to 3 -
    // i. A threshold missing from the block falls back on the bar's own position.
    for (int k = 0; k < 4; ++k)
        pos[k] = k == index ? HScrLevel[k]->value()
                            : Elemento(b3, 28 + BarraSoglia(k, s->Direzione)).value_or(HScrLevel[k]->value());
    // A bar dragged past a neighbour comes back to the limit that neighbour sets; the result also
    // names the block element, which differs with the sensor's direction.
    const Barra b = ClampBarra(pos, index, s->Direzione);
    HScrLevel[index]->setValue(b.Posizione);
    LblLevelVal[index]->setText(TestoVolt(b.Posizione, 2));
    HScrLevel[index]->setEnabled(true);
    // Disabling a widget that has the keyboard makes Qt move the focus away. Giving it to the bar
    // lets the arrow keys go on stepping it, and the event filter turns its title green.
    HScrLevel[index]->setFocus();
    PostaBlocco3(ListaModifiche{Modifica{b.Posizione, b.Elemento, 0}});
    InAggiornamentoLivello = false;
}

// Only watches: it ends in the base class and does not swallow the event, so the control still
// gets its key or focus change. Presses are recorded as well as releases because the gate judges a
// release by what was pressed before.
bool FrmConfig::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) rilasci_.pressed(*static_cast<QKeyEvent*>(e));
    if (e->type() == QEvent::KeyRelease) TastoRilasciato(static_cast<QKeyEvent*>(e));
    for (int k = 0; k < 4; ++k) {
        if (o != HScrLevel[k]) continue;
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            const bool verde = e->type() == QEvent::FocusIn;
            LblLevel[k]->setStyleSheet(verde ? QStringLiteral("background-color: rgb(0,255,0)")
                                             : QStringLiteral("background-color: rgb(255,255,255)"));
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- delay grid

void FrmConfig::EvidenziaCella() {
    GrdTemp->setCellBackColor(0x00FFFF);
    GrdTemp->setCellForeColor(0);
}

void FrmConfig::RipristinaCella() {
    GrdTemp->setCellBackColor(0);   // the grid's window-background colour
    GrdTemp->setCellForeColor(0);
}

// Builds a complete block-6 frame from the sixteen cells, with the block in the table as its base.
// One cell that is not a number stops the write altogether. The frame is captured by value because
// the edit may wait long after this method has returned.
void FrmConfig::ScriviBlocco6DaGriglia() {
    if (BloccoRitardoCommutazione >= static_cast<int>(ModBlck::Blocchi.size())) return;
    std::array<QString, 8> t, d;
    for (int k = 1; k <= 8; ++k) {
        t[k - 1] = GrdTemp->TextMatrix(0, k);
        d[k - 1] = GrdTemp->TextMatrix(1, k);
    }
    const auto r = Blocco6DaGriglia(ModBlck::Blocchi[BloccoRitardoCommutazione], t, d);
    if (!r) return;
    // The whole grid as it stands: an edit that joins one still waiting takes its place with every step.
    ModMain::PostEdit(RicScriviBlocco6, [trama = TramaScriviBlocco6(*r)] { ModBlck::TramaBlocco6 = trama; },
                      Ripristino());
}

// Gives all eight columns the chosen delay and leaves the temperatures alone, then writes the grid
// as one block. The index check keeps an empty text out of the cells.
void FrmConfig::CmbSwtchRitardo_Click() {
    if (InAggiornamento || CmbSwtchRitardo->currentIndex() < 0) return;
    for (int k = 1; k < GrdTemp->Cols(); ++k) GrdTemp->setTextMatrix(1, k, CmbSwtchRitardo->currentText());
    ScriviBlocco6DaGriglia();
}

// Row and column are fixed at the start, so all steps of a held key go to the same cell even if
// the current cell changes. The value runs on from step to step: with Shift, 105 goes to 115 and
// then stops at 120 in the temperature row. A cell that is not a number starts from 0.
bool FrmConfig::ModificaCella(int keyCode, int shift, int32_t lo, int32_t hi) {
    const int r = GrdTemp->Row(), c = GrdTemp->Col();
    int32_t v = NumeroIntero(GrdTemp->TextMatrix(r, c)).value_or(0);
    return TastoPremuto.hold(keyCode, AttesaPasso_usec, [&](int tasto) {
        v = Passo(v, tasto, shift, lo, hi);
        GrdTemp->setTextMatrix(r, c, QString::number(v));
    });
}

void FrmConfig::GrdTemp_KeyDown(int keyCode, int shift) {
    // A step is taken while the grid's own write waits or runs (it is written right after it); only while
    // another change waits with no room after it is the key refused, before anything changes.
    // The repeats of a key held are its loop's, whatever became of it.
    if (DirezioneTasto(keyCode) == 0 || TastoPremuto.held() || !ModMain::EditAllowed(RicScriviBlocco6)) return;
    // The row decides the limits: delays run from 0 to 180 s, temperatures from -20 to 120 °C.
    const bool ritardo = GrdTemp->RowSel() == 1;
    // The write follows the whole series of steps, not each one, so holding a key leads to a
    // single edit with the final value.
    if (ModificaCella(keyCode, shift, ritardo ? RitardoMin : TemperaturaMin, ritardo ? RitardoMax : TemperaturaMax))
        ScriviBlocco6DaGriglia();
}

// Ends the hold that ModificaCella started; GrdTemp_KeyDown then goes on to write the grid.
void FrmConfig::GrdTemp_KeyUp() { TastoPremuto.release(); }

// ---------------------------------------------------------------- panels and layout

void FrmConfig::ImpostaSpanner(QPushButton* b, bool aperto) {
    b->setIcon(QIcon(aperto ? spannerOff_ : spannerOn_));
    b->setProperty("spannerOff", aperto);
}

bool FrmConfig::MostraSpannerOff(const QPushButton* b) const { return b->property("spannerOff").toBool(); }

// The panels exclude one another: opening this one hides the other two and turns the other spanner
// grey. Pressing again closes it and leaves no panel open.
void FrmConfig::CmdLivelloPannello_Click() {
    FrmHiddenConfig->hide();
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // page is not on screen, and an open panel would then count as closed.
    if (!FrmLivello->isHidden()) {
        FrmLivello->hide();
        ImpostaSpanner(CmdLivelloPannello, false);
        return;
    }
    FrmFineGas->hide();
    ImpostaSpanner(CmdSensPressPannello, false);
    FrmLivello->show();
    ImpostaSpanner(CmdLivelloPannello, true);
}

void FrmConfig::CmdSensPressPannello_Click() {
    FrmHiddenConfig->hide();
    if (!FrmFineGas->isHidden()) {
        FrmFineGas->hide();
        ImpostaSpanner(CmdSensPressPannello, false);
        return;
    }
    FrmLivello->hide();
    ImpostaSpanner(CmdLivelloPannello, false);
    FrmFineGas->show();
    ImpostaSpanner(CmdSensPressPannello, true);
}

// The chord toggles the delay grid's panel. Opening it closes the two others with their spanners;
// closing it does not bring them back.
void FrmConfig::Form_KeyUp(int keyCode, int shift) {
    if (ui::panelKeyOf(keyCode, shift) == ui::PanelKey::Chord) {
        // A panel the chord hides leaves the keyboard it had to the page, so that the chord again reaches it.
        for (QGroupBox* pannello : {FrmHiddenConfig, FrmLivello, FrmFineGas})
            ui::keyboardToPageBeforeHiding(pannello, this);
        if (!FrmHiddenConfig->isHidden()) {
            FrmHiddenConfig->hide();
        } else {
            FrmLivello->hide();
            FrmFineGas->hide();
            ImpostaSpanner(CmdLivelloPannello, false);
            ImpostaSpanner(CmdSensPressPannello, false);
            FrmHiddenConfig->show();
        }
    }
    // Reached for the chord too, so the program's general key handling sees each release the gate
    // lets through.
    ModMain::GestisciTasto(static_cast<int16_t>(keyCode));
}

// The event filter sits on the child controls only, so a key pressed while the page itself has the
// keyboard is recorded here.
void FrmConfig::keyPressEvent(QKeyEvent* e) {
    rilasci_.pressed(*e);
    QWidget::keyPressEvent(e);
}

void FrmConfig::keyReleaseEvent(QKeyEvent* e) {
    TastoRilasciato(e);
    QWidget::keyReleaseEvent(e);
}

void FrmConfig::TastoRilasciato(QKeyEvent* e) {
    // The page sees a release before its controls; a release passed on from a control to the page is
    // the same event, and the gate counts it once.
    if (const auto r = rilasci_.released(*e)) Form_KeyUp(r->keyCode, r->shift);
}

void FrmConfig::resizeEvent(QResizeEvent*) { Form_Resize(); }

// Measures the page and the few controls whose size depends on style and font, lets CalcolaLayout
// work out the places in twips, and applies them by object name. Captions are fitted only after
// that, because their point size depends on the new boxes.
void FrmConfig::Form_Resize() {
    WaitCursor attesa;
    MisureLayout m;
    m.W = geom::widthTw(this);
    m.H = geom::heightTw(this);
    // One list stands for all those of its frame, so the lists within a frame are given a common
    // height.
    m.AltezzaListaComm = geom::twips(CmbNumCilindri->sizeHint().height());
    m.AltezzaListaSens = geom::twips(CmbTipoAlim->sizeHint().height());
    m.LarghezzaLblSens = geom::widthTw(LblSens);
    m.LarghezzaPulsante = geom::widthTw(CmdSensPressPannello);
    const auto posti = CalcolaLayout(m);
    const auto metti = [&](QWidget* w, const QString& nome) {
        const auto it = posti.find(nome);
        if (it != posti.end()) geom::place(w, it->second[0], it->second[1], it->second[2], it->second[3]);
    };
    // findChildren also returns Qt's own inner widgets, such as the parts of a combo box. They are
    // not in the map of places, so they stay where their owner puts them.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == GrdTemp || w->objectName().isEmpty()) continue;
        metti(w, w->objectName());
    }
    // Captions fitted to their new boxes.
    for (QLabel* l : {LblNumCil, LblNumBobine, LblBancata, LblDirSwtich, LblFineGas, LblRitardoCommutazione, LblSens,
                      LblSogliaMaxPower, LblSwitchSovra, LblSwtchBar, LblSwtchDelayPress, LblSwtchForce, LblSwtchRpm,
                      LblSwtchTemp, LblTempoSeqInj, LblTipoCarburante, LblTipoLev, LblTipoSensMap, LblBadBit,
                      LblDissuasore}) {
        QFont f = l->font();
        f.setPointSizeF(ui::ResizeMyFont(l, l->text()));
        l->setFont(f);
    }
}
