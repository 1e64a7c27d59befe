// The injector page (page 9): builds the injector table and the settings groups, redraws them from
// the block table and turns each choice into one posted request.
#include "pages/injectors/FrmInjSet.h"
#include "comm/FrmSchermate.h"
#include "comm/MDIFrm.h"
#include "lingue/ClsLingue.h"
#include "pages/config/FrmConfig.h"
#include "pages/injectors/InjectorLogic.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "startup/WriteNotices.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

using namespace injectors;
using geom::place;

namespace {

// Background of each injector's name label (r, g, b).
constexpr uint8_t ColoriIniettori[8][3] = {{255, 255, 0}, {0, 255, 0},   {255, 0, 0},   {0, 0, 255},
                                           {255, 128, 255}, {255, 255, 255}, {255, 128, 0}, {128, 0, 255}};

const char* const CaptionCheck2[8] = {"NoFiloRpm",     "Acc/Dec",    "Abil. Temperat", "Abil. Servizi",
                                      "Part. Emergen", "Tipo Carb.", "Safety Car.",    "Abil. Fine Gas"};
const char* const CaptionCheck3[7] = {"Mode Slav/Mast",   "Taratura On/Off", "Obd Slav/Mast", "Abil. Adattività",
                                      "Abil. Emul Sonda", "Map Slav/Mast",   "Diag On/Off"};

QLabel* etichettaBordata(QWidget* parent, const QString& testo = QString()) {
    auto* l = new QLabel(testo, parent);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void impostaPunti(QWidget* w, double punti) {
    if (punti <= 0) return;
    QFont f = w->font();
    f.setPointSizeF(punti);
    w->setFont(f);
}

// The service panel's check boxes carry the unit's own short names in boxes drawn for a narrower face:
// their size gives way, in quarter points, until each caption fits its box whole.
void adattaCaselle(QWidget* pannello, double punti) {
    for (QCheckBox* c : pannello->findChildren<QCheckBox*>()) {
        for (double p = punti; p >= 6; p -= 0.25) {
            impostaPunti(c, p);
            if (c->sizeHint().width() <= c->width()) break;
        }
    }
}

// Sets a list's current item; an index the list does not hold selects nothing.
void selezionaVoce(QComboBox* c, int indice) {
    c->setCurrentIndex(indice >= 0 && indice < c->count() ? indice : -1);
}

QStringList vociDi(const QComboBox* c) {
    QStringList v;
    for (int k = 0; k < c->count(); ++k) v << c->itemText(k);
    return v;
}

void caricaCombo(QComboBox* c, const QString& testo) {
    c->clear();
    c->addItems(VociDaRiga(testo));
}

QString titoloPrincipale() {
    MDIFrm* mdi = MDIFrm::Istanza();
    return mdi ? mdi->windowTitle() : QString();
}

}  // namespace

FrmInjSet::FrmInjSet(QWidget* parent) : QWidget(parent) {
    QFont grassetto = font();
    grassetto.setBold(true);
    setFont(grassetto);

    Contorno = new Shape(this);
    Contorno->setBorderStyle(1);
    Contorno->setBackStyle(0);

    LblInjNum = etichettaBordata(this);
    LblTime = etichettaBordata(this);
    LblTimePet = etichettaBordata(this);
    LblEnricht = etichettaBordata(this);
    LblInjSet = etichettaBordata(this);

    for (int i = 0; i < 8; ++i) {
        LblInj[i] = etichettaBordata(this, QStringLiteral("INJ %1").arg(i + 1));
        LblInj[i]->setAutoFillBackground(true);
        QPalette p = LblInj[i]->palette();
        p.setColor(QPalette::Window, QColor(ColoriIniettori[i][0], ColoriIniettori[i][1], ColoriIniettori[i][2]));
        p.setColor(QPalette::WindowText, Qt::black);
        LblInj[i]->setPalette(p);
        LblTimeGas[i] = etichettaBordata(this, QStringLiteral("00"));
        LblTimeBenz[i] = etichettaBordata(this, QStringLiteral("00"));
        LblTimeCor[i] = etichettaBordata(this, QStringLiteral("00"));
        HScrTime[i] = new QScrollBar(Qt::Horizontal, this);
        HScrTime[i]->setRange(BarraMin, BarraMax);
        HScrTime[i]->setPageStep(8);
        HScrTime[i]->setValue(0);
        HScrTime[i]->setTracking(false);   // one write when the thumb is let go, not one per step
        CmdDefaultTime[i] = new QPushButton(QStringLiteral("X"), this);
        CmbSelect[i] = new QComboBox(this);
        CmbSelect[i]->setEnabled(i > 0);   // the design leaves the first one disabled until a refresh
        LblStatoInj[i] = new QLabel(this);
        QFont regolare = LblStatoInj[i]->font();
        regolare.setBold(false);
        regolare.setPointSizeF(8.25);
        LblStatoInj[i]->setFont(regolare);
        LblStatoInj[i]->hide();
        ModoVisualizzato[i] = -1;
        OffsetVisualizzato[i] = -1;

        connect(HScrTime[i], &QScrollBar::valueChanged, this, [this, i] { HScrTime_Change(i); });
        connect(CmdDefaultTime[i], &QPushButton::clicked, this, [this, i] { CmdDefaultTime_Click(i); });
        connect(CmbSelect[i], &QComboBox::activated, this, [this, i] { CmbSelect_Click(i); });
    }

    FrmTipoInj = new QGroupBox(this);
    CmbTipoInj = new QComboBox(FrmTipoInj);
    FrmCmbMinOn = new QGroupBox(this);
    CmbMinOn = new QComboBox(FrmCmbMinOn);
    FrmAbilita = new QGroupBox(this);
    auto etichettaGruppo = [this](QWidget* parent) {
        auto* l = new QLabel(parent);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    };
    LblTipoSensTemp = etichettaGruppo(FrmAbilita);
    CmbTipoSensTemp = new QComboBox(FrmAbilita);
    LblServizi = etichettaGruppo(FrmAbilita);
    CmbServizi = new QComboBox(FrmAbilita);
    LblHysteresis = etichettaGruppo(FrmAbilita);
    CmbSwtchIsteresi = new QComboBox(FrmAbilita);
    connect(CmbTipoInj, &QComboBox::activated, this, [this] { CmbTipoInj_Click(); });
    connect(CmbMinOn, &QComboBox::activated, this, [this] { CmbMinOn_Click(); });
    connect(CmbTipoSensTemp, &QComboBox::activated, this, [this] { CmbTipoSensTemp_Click(); });
    connect(CmbServizi, &QComboBox::activated, this, [this] { CmbServizi_Click(); });
    connect(CmbSwtchIsteresi, &QComboBox::activated, this, [this] { CmbSwtchIsteresi_Click(); });

    // Service panels, at their design places; the layout never moves them.
    FrmPilotaggioInj = new QGroupBox(this);
    place(FrmPilotaggioInj, 4200, 3000, 3795, 1455);
    QLabel** etichette[3] = {&LblMinTimePPG, &LblPwmOff, &LblPwmOn};
    QLineEdit** caselle[3] = {&TxtMinTimePPG, &TxtPwmOff, &TxtPwmOn};
    const char* const testi[3] = {"### MinTimePPG", "### PwmOff", "### PwmOn"};
    const int topEtichette[3] = {240, 630, 1020};
    const int topCaselle[3] = {180, 540, 960};
    for (int k = 0; k < 3; ++k) {
        *etichette[k] = new QLabel(QString::fromUtf8(testi[k]), FrmPilotaggioInj);
        place(*etichette[k], 90, topEtichette[k], 2400, 300);
        *caselle[k] = new QLineEdit(FrmPilotaggioInj);
        place(*caselle[k], 2610, topCaselle[k], 975, 360);
        impostaPunti(*etichette[k], 9.75);
        impostaPunti(*caselle[k], 9.75);
    }
    FrmPilotaggioInj->setAutoFillBackground(true);   // drawn over the table, so it must hide what lies below
    FrmPilotaggioInj->hide();

    Frame1 = new QGroupBox(this);
    place(Frame1, 240, 1560, 3885, 2355);
    const int topCheck3[7] = {450, 690, 930, 1170, 1410, 1665, 1920};
    for (int k = 0; k < 7; ++k) {
        Check3[k] = new QCheckBox(QString::fromUtf8(CaptionCheck3[k]), Frame1);
        place(Check3[k], 195, topCheck3[k], 1815, 255);
        connect(Check3[k], &QCheckBox::clicked, this, [this, k] { Check3_Click(k); });
    }
    for (int k = 0; k < 8; ++k) {
        Check2[k] = new QCheckBox(QString::fromUtf8(CaptionCheck2[k]), Frame1);
        place(Check2[k], 2070, 330 + 240 * k, 1575, 255);
        connect(Check2[k], &QCheckBox::clicked, this, [this, k] { Check2_Click(k); });
    }
    Frame1->setAutoFillBackground(true);
    Frame1->hide();
    ui::countAsServicePanel(Frame1);

    // Load: texts first, with the mode lists, then the other lists.
    CaricaLingua();
    CmbTipoInj->clear();
    for (const TipoIniettore& t : ModBlck::TipiIniettore) CmbTipoInj->addItem(t.Nome);
    const QStringList& righe = ModMain::RigheConfigScale;
    for (int r = 0; r < righe.size(); ++r) {
        if (righe[r] != QStringLiteral("[Piedistallo Tempo Inj minimo us]")) continue;
        if (r + 1 < righe.size()) {
            const QStringList pezzi = VociDaRiga(righe[r + 1]);
            if (pezzi.size() >= 2) {
                CmbMinOn->clear();
                CmbMinOn->addItems(VociMinimo(pezzi));
            }
        }
        break;
    }
    RiempiCmbSwtch(righe);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    ui::takeKeyboardWhenShown(this);
    // The minimum-time group takes its caption from the configuration page's text loader; when that page
    // was made first, it captions the group now.
    if (FrmConfig* config = parent ? parent->findChild<FrmConfig*>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
        config->CaricaLingua();
}

void FrmInjSet::CaricaLingua() {
    const QString inj = QStringLiteral("[Frm_InjSet]");
    const QString abil = QStringLiteral("[Frm_ConfigAbil]");
    LblInjNum->setText(Lingue.VoceSezione(inj, 1));
    LblTime->setText(Lingue.VoceSezione(inj, 2));
    LblEnricht->setText(Lingue.VoceSezione(inj, 3));
    LblInjSet->setText(Lingue.VoceSezione(inj, 4));
    for (int k = 0; k < 3; ++k) TestiModoIniettore[k] = Lingue.VoceSezione(inj, 5 + k);
    // The mode lists speak the language in view; retexting an item keeps each injector's choice.
    const QStringList modi{TestiModoIniettore[0], TestiModoIniettore[2], TestiModoIniettore[1]};
    for (QComboBox* c : CmbSelect) {
        if (c->count() != modi.size()) {
            c->clear();
            c->addItems(modi);
        }
        for (int k = 0; k < modi.size(); ++k) c->setItemText(k, modi[k]);
    }
    FrmTipoInj->setTitle(Lingue.VoceSezione(inj, 9));
    LblTimePet->setText(Lingue.VoceSezione(inj, 13));
    LblServizi->setText(Lingue.VoceSezione(abil, 7));
    LblTipoSensTemp->setText(Lingue.VoceSezione(abil, 15));
    LblHysteresis->setText(Lingue.VoceSezione(QStringLiteral("[Frm_Config]"), 15));
    // The page's caption titles its refusal boxes: its tab's, in the language in view.
    setWindowTitle(ui::TestoTitoloPagina(FrmSchermate::SchedaDellaPagina(PaginaIniettori)));
    ModMain::ImpostaFontForm(this);
    adattaCaselle(Frame1, 8.25);
}

void FrmInjSet::RiempiCmbSwtch(const QStringList& righe) {
    for (int r = 0; r < righe.size(); ++r) {
        QComboBox* lista = nullptr;
        if (righe[r] == QStringLiteral("[Isteresi rpm decelerazione]")) lista = CmbSwtchIsteresi;
        else if (righe[r] == QStringLiteral("[Tipo sensore temperatura]")) lista = CmbTipoSensTemp;
        if (!lista) continue;
        if (r + 1 >= righe.size()) {
            ModGlobFunct::VisualizzaErrore(QStringLiteral("RiempiCmbSwtch_Err"), QStringLiteral("Config error"), false, 9,
                                           QStringLiteral("Subscript out of range"));
            continue;
        }
        caricaCombo(lista, righe[r + 1]);
    }
    caricaCombo(CmbServizi, Lingue.Voce(19) + QStringLiteral("|") + Lingue.Voce(18));
}

void FrmInjSet::AggiornaSelezioni(bool Tutte) {
    InAggiornamento = 1;
    const int32_t cilindri = ValoreBlocco(BloccoConfigurazione, el::NumCilindri).value_or(0);
    for (int i = 0; i < 8; ++i) {
        // Each bar and mode list shows what the unit holds, whatever it showed before (a choice the unit
        // did not take included). A bar is set only when it shows something else, so that one held by
        // the installer is not pulled from under the mouse.
        if (const auto offset = ValoreBlocco(BloccoConfigurazione, el::OffsetIniettore0 - i)) {
            const int64_t pos = PosizioneBarra(*offset);
            OffsetVisualizzato[i] = static_cast<int32_t>(pos);
            if (pos >= BarraMin && pos <= BarraMax && HScrTime[i]->value() != pos)
                HScrTime[i]->setValue(static_cast<int>(pos));
        }
        if (const auto stato = ValoreBlocco(BloccoConfigurazione, el::StatoIniettore0 - i)) {
            ModoVisualizzato[i] = VoceDelModo(*stato);
            if (CmbSelect[i]->currentIndex() != ModoVisualizzato[i]) selezionaVoce(CmbSelect[i], ModoVisualizzato[i]);
        }
        const bool attivo = i < cilindri;
        CmbSelect[i]->setEnabled(attivo);
        CmdDefaultTime[i]->setEnabled(attivo);
        HScrTime[i]->setEnabled(attivo);
    }

    if (Tutte) {
        if (const auto tipo = ValoreBlocco(BloccoConfigurazione, el::TipoIniettori)) {
            // A type the table does not know shows no item, not the one shown before.
            const auto& tipi = ModBlck::TipiIniettore;
            int voce = -1;
            for (int k = 0; k < static_cast<int>(tipi.size()); ++k) {
                if (tipi[k].Codice == *tipo && !tipi[k].Nome.isEmpty()) {
                    if (k < CmbTipoInj->count()) voce = k;
                    break;
                }
            }
            CmbTipoInj->setCurrentIndex(voce);
        }
        const std::pair<QLineEdit*, int> caselle[3] = {
            {TxtMinTimePPG, el::MinTimePPG}, {TxtPwmOff, el::PwmOff}, {TxtPwmOn, el::PwmOn}};
        for (const auto& [casella, elemento] : caselle)
            if (const auto v = ValoreBlocco(BloccoConfigurazione, elemento)) casella->setText(QString::number(*v));
        if (const auto v = ValoreBlocco(BloccoConfigurazione, el::TempoInjMinimo))
            CmbMinOn->setCurrentIndex(VoceTenuta(vociDi(CmbMinOn), el::TempoInjMinimo, *v, InteroDellaVoce));
        if (const auto v = ValoreBlocco(BloccoConfigurazione, el::IsteresiGiriDecelerazione))
            CmbSwtchIsteresi->setCurrentIndex(
                VoceTenuta(vociDi(CmbSwtchIsteresi), el::IsteresiGiriDecelerazione, *v, InteroDellaVoce));
        const auto opzioni = ValoreBlocco(BloccoConfigurazione, el::OpzioniConfigurazione);
        if (opzioni) {
            CmbSwtchIsteresi->setEnabled((*opzioni & BitAccDec) == 0);
            selezionaVoce(CmbServizi, (*opzioni & BitAbilServizi) ? 1 : 0);
        }
        if (const auto v = ValoreBlocco(BloccoConfigurazione, el::TipoSensoreTemperatura))
            selezionaVoce(CmbTipoSensTemp, *v);
    }

    if (const auto v = ValoreBlocco(BloccoStato, el::OpzioniFunzionamento))
        for (int k = 0; k < 7; ++k) Check3[k]->setChecked((*v >> k) & 1);
    if (const auto v = ValoreBlocco(BloccoConfigurazione, el::OpzioniConfigurazione))
        for (int k = 0; k < 8; ++k) Check2[k]->setChecked((*v >> k) & 1);
    InAggiornamento = 0;
}

void FrmInjSet::AggiornaTempiInj() {
    // Without a unit that answers, the times in the table are an earlier reading: none is shown.
    const bool live = ModMain::ValoriLiveAttuali();
    for (int i = 0; i < 8; ++i) {
        const auto stato = ValoreBlocco(BloccoConfigurazione, el::StatoIniettore0 - i);
        if (!stato) continue;
        LblStatoInj[i]->setText(QString::number(*stato));
        if (!live) {
            LblTimeGas[i]->setText(QStringLiteral("---"));
            LblTimeBenz[i]->setText(QStringLiteral("---"));
        } else if (*stato != 0) {
            const auto gas = ValoreBlocco(BloccoMisure, el::TempoInjGas0 - i);
            const auto benz = ValoreBlocco(BloccoMisure, el::TempoInjBenzina0 - i);
            if (gas) LblTimeGas[i]->setText(ModGlobFunct::FormattaDecimali(*gas, 2));
            if (benz) LblTimeBenz[i]->setText(ModGlobFunct::FormattaDecimali(*benz, 2));
        } else {
            LblTimeGas[i]->setText(QStringLiteral("0"));
            LblTimeBenz[i]->setText(QStringLiteral("0"));
        }
        if (const auto offset = ValoreBlocco(BloccoConfigurazione, el::OffsetIniettore0 - i))
            LblTimeCor[i]->setText(TestoOffset(*offset));
    }
}

void FrmInjSet::RichiediAggiornamentoBlocco3() {
    if (ModMain::StatoComunicazione == StatoScollegato) return;
    if (ModGlobFunct::TempoAttuale_usec() <= ProssimaRichiestaBlocco3_usec) return;
    ModMain::RichiediComando(RicLeggiBlocco3);
    ProssimaRichiestaBlocco3_usec = ModGlobFunct::TempoAttuale_usec() + 2000000.0;
}

void FrmInjSet::MostraParametriInj(bool Visibili) {
    FrmPilotaggioInj->setVisible(Visibili);
    for (QLabel* l : LblStatoInj) l->setVisible(Visibili);
}

std::function<void()> FrmInjSet::ripristino() {
    return [this] { AggiornaSelezioni(true); };
}

void FrmInjSet::postaModifiche3(int32_t valore, int32_t indice, int32_t maschera) {
    ModMain::PostChange(RicScriviBlocco3, [&] { ModBlck::ModificheBlocco3 = UnaModifica(valore, indice, maschera); },
                        ripristino());
}

void FrmInjSet::CmbSelect_Click(int i) {
    if (InAggiornamento || i < 0 || i > 7 || !ModMain::ChangeAllowed(ripristino())) return;
    InAggiornamento = 1;
    const int32_t stato = ValoreBlocco(BloccoConfigurazione, el::StatoIniettore0 - i).value_or(0);
    const int32_t carburante = ValoreBlocco(BloccoStato, el::CarburanteAttivo).value_or(0);
    const bool chiave = (ValoreBlocco(BloccoMisure, el::StatoEcu).value_or(0) & BitChiave) != 0;
    const EsitoComandoIniettore esito = DecidiComando(i, CmbSelect[i]->currentIndex(), stato, carburante, chiave);
    // A choice that is not posted leaves the list on the unit's mode at once.
    if (esito.tipo != EsitoComandoIniettore::Comando) selezionaVoce(CmbSelect[i], VoceDelModo(stato));
    const QString iniettore = QString::number(i + 1);
    auto modo = [this, i](int voce) { return CmbSelect[i]->itemText(voce); };
    using WriteNotices::Message;
    using WriteNotices::Text;
    switch (esito.tipo) {
    case EsitoComandoIniettore::Comando:
        ModMain::PostChange(RicSequenzaBlocco3,
                            [&] {
                                ModBlck::SequenzaModo = esito.modo;
                                ModBlck::SequenzaIndice = static_cast<uint8_t>(i);
                                ModBlck::SequenzaTipo = 1;
                            },
                            ripristino());
        break;
    case EsitoComandoIniettore::RifiutoNonGas:
        prompt::show(Lingue.Voce(22), prompt::Buttons::Ok, prompt::Icon::Critical, windowTitle());
        break;
    case EsitoComandoIniettore::RifiutoSpegniPrimo:
        AggiornaSelezioni(true);
        ModBlck::SequenzaTipo = 0;
        prompt::show(Lingue.Voce(89));
        break;
    case EsitoComandoIniettore::RifiutoInCommutazione:
        WriteNotices::SayRefused(Message(Text::ModeWhileChangingOver).arg(iniettore));
        break;
    case EsitoComandoIniettore::RifiutoBenzinaSoloSuGas:
        WriteNotices::SayRefused(Message(Text::PetrolOnlyOnGas).arg(iniettore, modo(0)));
        break;
    case EsitoComandoIniettore::RifiutoSpegniInServizio:
        WriteNotices::SayRefused(
            Message(Text::OffWhileComingIntoService).arg(iniettore, QString::number(stato), modo(1), modo(2)));
        break;
    case EsitoComandoIniettore::Niente:
        break;
    }
    CmdDefaultTime[i]->setFocus();
    InAggiornamento = 0;
}

void FrmInjSet::CmbTipoInj_Click() {
    if (InAggiornamento) return;
    // The name chosen, as it is now: the periodic read may put the list back on the unit's type while the
    // question is up.
    const QString nome = CmbTipoInj->currentText();
    if (nome.isEmpty()) {
        AggiornaSelezioni(true);   // an empty item writes nothing: the list goes back to the unit's type
        return;
    }
    if (!ModMain::ChangeAllowed(ripristino())) return;
    if (prompt::show(Lingue.Voce(13), prompt::Buttons::YesNo, prompt::Icon::None, titoloPrincipale(),
                     prompt::Answer::No) != prompt::Answer::Yes) {
        AggiornaSelezioni(true);
        return;
    }
    const auto tipo = std::find_if(ModBlck::TipiIniettore.begin(), ModBlck::TipiIniettore.end(),
                                   [&](const TipoIniettore& t) { return t.Nome == nome; });
    if (tipo == ModBlck::TipiIniettore.end()) {
        AggiornaSelezioni(true);   // no type carries that name: nothing to write
        return;
    }
    const TipoIniettore t = *tipo;
    ModMain::PostChange(RicScriviBlocco3,
                        [&] {
                            ModBlck::ModificheBlocco3 = {Modifica{t.Codice, el::TipoIniettori, 0},
                                                         Modifica{t.ValEl6, el::MinTimePPG, 0},
                                                         Modifica{t.ValEl7, el::PwmOff, 0},
                                                         Modifica{t.ValEl8, el::PwmOn, 0},
                                                         Modifica{t.ValEl36, el::TempoInjMinimo, 0}};
                        },
                        ripristino());
}

void FrmInjSet::CmbMinOn_Click() {
    if (InAggiornamento) return;
    if (const auto v = InteroDellaVoce(CmbMinOn->currentText())) postaModifiche3(*v, el::TempoInjMinimo, 0);
}

void FrmInjSet::CmbSwtchIsteresi_Click() {
    if (InAggiornamento) return;
    if (const auto v = InteroDellaVoce(CmbSwtchIsteresi->currentText()))
        postaModifiche3(*v, el::IsteresiGiriDecelerazione, 0);
}

void FrmInjSet::CmbServizi_Click() {
    if (InAggiornamento) return;
    postaModifiche3(CmbServizi->currentIndex() != 0 ? 1 : 0, el::OpzioniConfigurazione, BitAbilServizi);
}

void FrmInjSet::CmbTipoSensTemp_Click() {
    if (InAggiornamento || CmbTipoSensTemp->currentIndex() < 0) return;
    postaModifiche3(CmbTipoSensTemp->currentIndex(), el::TipoSensoreTemperatura, 0);
}

void FrmInjSet::HScrTime_Change(int i) {
    if (InAggiornamento || i < 0 || i > 7) return;
    HScrTime[i]->setEnabled(false);
    const int32_t offset = OffsetDaBarra(HScrTime[i]->value());
    HScrTime[i]->setEnabled(true);
    postaModifiche3(offset, el::OffsetIniettore0 - i, 0);
}

void FrmInjSet::CmdDefaultTime_Click(int i) {
    if (InAggiornamento || i < 0 || i > 7) return;
    postaModifiche3(0, el::OffsetIniettore0 - i, 0);
}

void FrmInjSet::Check2_Click(int i) {
    if (InAggiornamento || i < 0 || i > 7) return;
    postaModifiche3(Check2[i]->isChecked() ? 1 : 0, el::OpzioniConfigurazione, 1 << i);
}

void FrmInjSet::Check3_Click(int i) {
    if (InAggiornamento || i < 0 || i > 6) return;
    const int32_t valore = Check3[i]->isChecked() ? 1 : 0;
    ModMain::PostChange(RicScriviBlocco2,
                        [&] { ModBlck::ModificheBlocco2 = UnaModifica(valore, el::OpzioniFunzionamento, 1 << i); },
                        ripristino());
}

// The chord opens the service panel when it is closed and closes it when it is open, whatever the
// unit-information page's panel does; any other key with the chord's three modifiers closes it.
void FrmInjSet::Form_KeyUp(int keyCode, int shift) {
    const ui::PanelKey tasto = ui::panelKeyOf(keyCode, shift);
    if (tasto != ui::PanelKey::None) {
        const bool apri = tasto == ui::PanelKey::Chord && Frame1->isHidden();
        if (!apri)
            for (QGroupBox* pannello : {Frame1, FrmPilotaggioInj}) ui::keyboardToPageBeforeHiding(pannello, this);
        MostraParametriInj(apri);
        Frame1->setVisible(apri);
        if (apri) {
            FrmPilotaggioInj->raise();
            Frame1->raise();
        }
    }
    ModMain::GestisciTasto(static_cast<int16_t>(keyCode));
}

// Most controls leave key releases to the page; the page's filter sees those of the controls that keep
// them (a text box of the service panel), and the gate counts each release once.
void FrmInjSet::keyReleaseEvent(QKeyEvent* e) {
    TastoRilasciato(*e);
    QWidget::keyReleaseEvent(e);
}

void FrmInjSet::TastoRilasciato(const QKeyEvent& e) {
    if (const auto r = rilasci_.released(e)) Form_KeyUp(r->keyCode, r->shift);
}

void FrmInjSet::keyPressEvent(QKeyEvent* e) {
    rilasci_.pressed(*e);
    QWidget::keyPressEvent(e);
}

// A control that keeps a key's press for itself still lets the page see it go down; a key of the chord
// goes no further, so that a box of the service panel types nothing of it.
bool FrmInjSet::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        rilasci_.pressed(*k);
        if (ui::isPanelKeyPress(*k)) return true;
    }
    if (e->type() == QEvent::KeyRelease) TastoRilasciato(*static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(o, e);
}

void FrmInjSet::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void FrmInjSet::Form_Resize() {
    WaitCursor attesa;
    const double W = geom::widthTw(this);
    const double H = geom::heightTw(this);
    if (W <= 0 || H <= 0) return;
    place(Contorno, 0, -15, W, H);

    const double A = H / 3;
    const double altezzaGruppo = A / 2 - 150;
    const double h = (H - A - 1500) / 9;
    if (h <= 0) return;
    const double c = (W - 1500) / 5;
    const double larghezzaNome = 2 * c / 3;
    const double larghezzaTasto = h;
    const double larghezzaCor = 2 * larghezzaTasto;
    // A page very tall for its width leaves the bars no room: they keep a minimum of one step.
    const double larghezzaBarra = std::max(2 * c - larghezzaCor - larghezzaTasto, 300.0);

    const double xNome = 300;
    const double xGas = xNome + larghezzaNome + 150;
    const double xBenz = xGas + larghezzaNome + 150;
    const double xCor = xBenz + larghezzaNome + 150;
    const double xBarra = xCor + larghezzaCor + 150;
    const double xTasto = xBarra + larghezzaBarra + 150;
    const double xModo = xTasto + larghezzaTasto + 150;

    place(LblInjNum, xNome, 150, larghezzaNome, h);
    place(LblTime, xGas, 150, larghezzaNome, h);
    place(LblTimePet, xBenz, 150, larghezzaNome, h);
    place(LblEnricht, xCor, 150, larghezzaCor + larghezzaTasto + larghezzaBarra + 300, h);
    place(LblInjSet, xModo, 150, c, h);
    for (int i = 0; i < 8; ++i) {
        const double top = 150 + (h + 150) * (i + 1);
        place(LblInj[i], xNome, top, larghezzaNome, h);
        place(LblTimeGas[i], xGas, top, larghezzaNome, h);
        place(LblTimeBenz[i], xBenz, top, larghezzaNome, h);
        place(LblTimeCor[i], xCor, top, larghezzaCor, h);
        place(HScrTime[i], xBarra, top, larghezzaBarra, h);
        place(CmdDefaultTime[i], xTasto, top, larghezzaTasto, h);
        // The mode list keeps the height its font gives it.
        CmbSelect[i]->setGeometry(geom::px(xModo), geom::px(top), geom::px(c), CmbSelect[i]->sizeHint().height());
        // The raw state sits in the name cell's right part, shown only with the service panel.
        place(LblStatoInj[i], xNome + larghezzaNome - 300, top, 270, h);
    }

    const double topGruppi = 150 + (h + 150) * 9;
    // Two groups side by side under the table, 300 twips apart, within the table's own margins.
    const double larghezzaGruppo = (W - 900) / 2;
    place(FrmTipoInj, 300, topGruppi, larghezzaGruppo, altezzaGruppo);
    place(FrmCmbMinOn, 300, topGruppi + altezzaGruppo + 150, larghezzaGruppo, altezzaGruppo);
    place(FrmAbilita, 300 + larghezzaGruppo + 300, topGruppi, larghezzaGruppo, A - 150);

    // Fonts: the headers of the three equal columns set the size S (at most 18 points) for the whole
    // table; the size that fits all three, so that a longer header in another language is not cut.
    double S = 18;
    for (QLabel* l : {LblInjNum, LblTime, LblTimePet}) S = std::min(S, ui::ResizeMyFont(l, l->text()));
    for (QWidget* w : std::initializer_list<QWidget*>{LblTime, LblTimePet, LblEnricht, LblInjSet, CmbSwtchIsteresi})
        impostaPunti(w, S);
    impostaPunti(LblInjNum, S);
    const double ridotto = static_cast<double>(ModGlobFunct::Arrotonda(S * 4 / 5));
    for (QWidget* w : std::initializer_list<QWidget*>{FrmTipoInj, FrmCmbMinOn, FrmAbilita, LblTipoSensTemp, LblServizi,
                                                      LblHysteresis})
        impostaPunti(w, ridotto);
    const double intero = static_cast<double>(ModGlobFunct::Arrotonda(S));
    for (QWidget* w : std::initializer_list<QWidget*>{CmbTipoInj, CmbMinOn, CmbTipoSensTemp, CmbServizi})
        impostaPunti(w, intero);
    for (int i = 0; i < 8; ++i)
        for (QWidget* w : std::initializer_list<QWidget*>{LblInj[i], LblTimeGas[i], LblTimeBenz[i], LblTimeCor[i],
                                                          CmdDefaultTime[i], CmbSelect[i]})
            impostaPunti(w, S);
    for (int i = 0; i < 8; ++i) {
        QRect g = CmbSelect[i]->geometry();
        g.setHeight(CmbSelect[i]->sizeHint().height());
        CmbSelect[i]->setGeometry(g);
    }

    // The two single-list groups: the list half the frame wide, centred.
    for (auto [gruppo, lista] : {std::pair<QGroupBox*, QComboBox*>{FrmTipoInj, CmbTipoInj}, {FrmCmbMinOn, CmbMinOn}}) {
        const int wl = gruppo->width() / 2;
        const int hl = lista->sizeHint().height();
        lista->setGeometry(gruppo->width() / 2 - wl / 2, gruppo->height() / 2 - hl / 2 + 4, wl, hl);
    }

    // The settings group: three rows of label and list. Each label gets room for two lines, centred
    // on its list, since the longer captions wrap.
    const double F = geom::widthTw(FrmAbilita);
    const double larghezzaCampo = F / 2 - 900;
    const double altezzaLista = geom::heightTw(CmbServizi) > 0 ? CmbServizi->sizeHint().height() * 15.0 : 300.0;
    const int64_t q = ModGlobFunct::Arrotonda(geom::heightTw(FrmAbilita)) / 9;
    const std::tuple<QLabel*, QComboBox*, double, double> righe[3] = {
        {LblTipoSensTemp, CmbTipoSensTemp, 2.0 * q, altezzaLista},
        {LblServizi, CmbServizi, 4.0 * q, altezzaLista},
        {LblHysteresis, CmbSwtchIsteresi, 6.0 * q, altezzaLista}};
    for (const auto& [etichetta, lista, top, altezza] : righe) {
        place(etichetta, 600, top - altezza / 2, larghezzaCampo, 2 * altezza);
        lista->setGeometry(geom::px(600 + larghezzaCampo + 600), geom::px(top), geom::px(larghezzaCampo),
                           lista->sizeHint().height());
    }
}
