// The service page (page 8).
#include "pages/service/FrmFirmware.h"
#include "comm/BlockWriters.h"
#include "comm/FrmSelezAlim.h"
#include "comm/MDIFrm.h"
#include "comm/PortPanel.h"
#include "pages/diagnostics/FrmAbout.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include "ui/FileDialogs.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString IdImmagineMancante = QString(36, QLatin1Char('0'));

bool ImmagineMancante(const ByteString& id) { return QString::fromLatin1(id.data(), static_cast<int>(id.size())) == IdImmagineMancante; }

// Where the configuration dialogs start: the CNG folder when the unit is set up for CNG.
QString CartellaConfigurazioni() {
    const auto& b = ModBlck::Blocchi;
    const bool cng = b.size() > BloccoConfigurazione && b[BloccoConfigurazione].Val.size() > 33 &&
                     (b[BloccoConfigurazione].Val[33] & 0x20) != 0;
    return cng ? ModMain::CartellaConfigCng : ModMain::CartellaConfigGpl;
}

dialogs::FileRequest RichiestaConfigurazione() {
    dialogs::FileRequest r;
    r.folder = CartellaConfigurazioni();
    r.filter = QStringLiteral("Mod Files (*.var)");
    r.suffix = QStringLiteral("var");
    return r;
}

// Why no firmware update is offered when the image could not be loaded: the file and its fault.
QString MotivoSenzaAggiornamento() {
    const QString problema = ModMain::DescriviProblema(ModMain::ProblemaImmagine);
    if (problema.isEmpty()) return QStringLiteral("---");
    return ModMain::AggiornamentoNonDisponibile() + QStringLiteral("\r\n\r\n") + problema;
}

QString TitoloFile(const QString& path) { return QStringLiteral(" [") + QFileInfo(path).fileName() + QStringLiteral("] "); }

}  // namespace

FrmFirmware::FrmFirmware(QWidget* parent) : QWidget(parent) {
    FrmLingua = new QGroupBox(this);
    for (auto& o : OptLng) {
        o = new QRadioButton(FrmLingua);
        o->hide();
    }
    for (int i = 0; i < 7; ++i)
        connect(OptLng[i], &QRadioButton::clicked, this, [this, i] { OptLng_Click(i); });

    FrmCom = new PortPanel(InAggiornamento, this);

    Frmtasti = new QGroupBox(this);
    CmdSave = new QPushButton(Frmtasti);
    CmdApriTutto = new QPushButton(Frmtasti);
    CmdRipristinaTutto = new QPushButton(Frmtasti);
    CmdRun = new QPushButton(Frmtasti);
    connect(CmdSave, &QPushButton::clicked, this, [this] { CmdSave_Click(); });
    connect(CmdApriTutto, &QPushButton::clicked, this, [this] { CmdApriTutto_Click(); });
    connect(CmdRipristinaTutto, &QPushButton::clicked, this, [this] { CmdRipristinaTutto_Click(); });
    connect(CmdRun, &QPushButton::clicked, this, [this] { CmdRun_Click(); });

    FrmFirmwareFrame = new QGroupBox(this);
    LblRelEcu = new QLabel(FrmFirmwareFrame);
    LblRelEcu_Val = new QLabel(FrmFirmwareFrame);
    LblRelFle = new QLabel(FrmFirmwareFrame);
    LblRelFle_Val = new QLabel(FrmFirmwareFrame);
    LblMsg = new QLabel(FrmFirmwareFrame);
    LblMsg->setWordWrap(true);
    LblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblMsg->setFrameShape(QFrame::StyledPanel);
    CmdUpdate = new QPushButton(FrmFirmwareFrame);
    CmdOk = new QPushButton(FrmFirmwareFrame);
    CmdCancel = new QPushButton(FrmFirmwareFrame);
    CmdAbout = new QPushButton(FrmFirmwareFrame);
    ShpBarUpDate = new Shape(FrmFirmwareFrame);
    ShpBarUpDate->setBackStyle(1);
    ShpBarUpDate->setBackColor(geom::Green);
    ShpBarUpDate->hide();
    LblBackBar = new QLabel(FrmFirmwareFrame);
    CmdOk->setEnabled(false);
    CmdCancel->setEnabled(false);
    connect(CmdUpdate, &QPushButton::clicked, this, [this] { CmdUpdate_Click(); });
    connect(CmdOk, &QPushButton::clicked, this, [this] { CmdOk_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });

    CaricaLingua();
}

void FrmFirmware::CaricaLingua() {
    const QString m = QStringLiteral("[FrmMisc]");
    FrmLingua->setTitle(Lingue.VoceSezione(m, 1));
    FrmCom->setTitle(Lingue.VoceSezione(m, 2));
    Frmtasti->setTitle(Lingue.VoceSezione(m, 3));
    CmdSave->setText(Lingue.VoceSezione(m, 4));
    CmdApriTutto->setText(Lingue.VoceSezione(m, 5));
    CmdRipristinaTutto->setText(Lingue.VoceSezione(m, 6));
    FrmCom->CmdSearchCom->setText(Lingue.VoceSezione(m, 7));
    CmdRun->setText(Lingue.VoceSezione(m, 8));
    FrmFirmwareFrame->setTitle(Lingue.VoceSezione(m, 9));
    LblRelEcu->setText(Lingue.VoceSezione(m, 10));
    LblRelFle->setText(Lingue.VoceSezione(m, 11));
    CmdUpdate->setText(Lingue.VoceSezione(m, 12));
    CmdOk->setText(Lingue.VoceSezione(m, 13));
    CmdCancel->setText(Lingue.VoceSezione(m, 14));
    CmdAbout->setText(Lingue.VoceSezione(m, 15));
    // The unit-information page is opened from here, and its exit button takes its caption from here.
    if (MDIFrm* mdi = MDIFrm::Istanza(); mdi && mdi->frmAbout && mdi->frmAbout->CmdExitfromAbout)
        mdi->frmAbout->CmdExitfromAbout->setText(Lingue.Voce(57));
    ModMain::ImpostaFontForm(this);
}

void FrmFirmware::CaricaVersioneCentralina(const ByteString& Firmware, const ByteString& FirmwareFile) {
    using namespace ModMain;
    LblRelEcu_Val->setText(FormattaVersioneFw(Firmware));
    LblRelFle_Val->setText(FormattaVersioneFw(FirmwareFile));
    const bool immagineMancante = ImmagineMancante(FirmwareFile);
    if (immagineMancante || Firmware.empty()) {
        if (immagineMancante) LblRelFle_Val->setText(QStringLiteral("---"));
        LblMsg->setText(immagineMancante ? MotivoSenzaAggiornamento() : QStringLiteral("---"));
        CmdUpdate->setEnabled(false);
        return;
    }
    const int16_t Mu = LeggiFwVersione(Firmware), mu = LeggiFwRevisione(Firmware);
    const int16_t Mi = LeggiFwVersione(FirmwareFile), mi = LeggiFwRevisione(FirmwareFile);
    if (Mi > Mu || (Mi == Mu && mi > mu)) {
        LblMsg->setText(QStringLiteral("\r\n") + Lingue.Voce(41));
        CmdUpdate->setEnabled(true);
        CmdOk->setEnabled(false);
        CmdCancel->setEnabled(false);
        if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->AbilitaNavigazione(false);
        return;
    }
    if (Mi != Mu || mi != mu) return;   // the unit's firmware is newer than the image's

    const int16_t gu = LeggiFwGiorno(Firmware), meu = LeggiFwMese(Firmware), au = LeggiFwAnno(Firmware);
    const int16_t gi = LeggiFwGiorno(FirmwareFile), mei = LeggiFwMese(FirmwareFile), ai = LeggiFwAnno(FirmwareFile);
    auto piuVecchia = [](int16_t g1, int16_t m1, int16_t a1, int16_t g2, int16_t m2, int16_t a2) {
        return (m1 == m2 && a1 == a2 && g1 < g2) || (a1 == a2 && m1 < m2) || (a1 < a2);
    };
    if (piuVecchia(gu, meu, au, gi, mei, ai)) {
        LblMsg->setText(Lingue.Voce(37) + QStringLiteral("\r\n\r\n") + Lingue.Voce(29) + QStringLiteral(" ") +
                        CmdUpdate->text());
        CmdUpdate->setEnabled(true);
        CmdOk->setEnabled(false);
    } else if (piuVecchia(gi, mei, ai, gu, meu, au)) {
        LblMsg->setText(Lingue.Voce(94));
        CmdUpdate->setEnabled(false);
        CmdOk->setEnabled(false);
    } else {
        LblMsg->setText(QStringLiteral("\r\n") + Lingue.Voce(38));
        CmdUpdate->setEnabled(false);
        CmdOk->setEnabled(false);
    }
    CmdCancel->setEnabled(false);
}

void FrmFirmware::ElencaSelezionaLingue() {
    for (auto* o : OptLng) o->hide();
    const int corrente = Lingue.IdLingua();
    for (int j = 0; j <= Lingue.UboundLingue() && j < static_cast<int>(OptLng.size()); ++j) {
        OptLng[j]->setText(Lingue.NomeLingua(j));
        OptLng[j]->show();
        if (j == corrente) {
            InAggiornamento = 1;
            OptLng[j]->setChecked(true);
            InAggiornamento = 0;
        }
    }
}

void FrmFirmware::OptLng_Click(int Index) {
    if (InAggiornamento == 1) return;
    MDIFrm* mdi = MDIFrm::Istanza();
    if (!mdi) return;
    WaitCursor attesa;
    Lingue.SetIdLingua(Index);
    mdi->RicaricaLingua();
    mdi->SelezioneScheda(ModMain::PaginaAttiva);
}

void FrmFirmware::ElencaPorteDisponibili() { FrmCom->ElencaPorteDisponibili(); }
void FrmFirmware::SettaPortaDiComunicazione(int32_t QualeCom) { FrmCom->SettaPortaDiComunicazione(QualeCom); }
void FrmFirmware::CmdSearchCom_Click() { FrmCom->CmdSearchCom_Click(); }
void FrmFirmware::OptCom_MouseDown(int index) { FrmCom->OptCom_MouseDown(index); }

// The main window's caption names the configuration file last opened or saved.
static void NominaFileNellaCaption(const QString& path) {
    if (MDIFrm* mdi = MDIFrm::Istanza()) {
        mdi->LoadedFile = TitoloFile(path);
        mdi->ImpostaCaption(ModMain::StatoComunicazione == StatoScollegato);
    }
}

void FrmFirmware::CmdApriTutto_Click() {
    const QString path = dialogs::openFile(this, RichiestaConfigurazione());
    if (path.isEmpty()) return;
    ModMain::FileDaCaricare = path;
    ModMain::RichiediComando(RicCaricaFile);
    NominaFileNellaCaption(path);
}

void FrmFirmware::CmdSave_Click() {
    QCoreApplication::processEvents();
    const QString path = dialogs::saveFile(this, RichiestaConfigurazione());
    if (path.isEmpty()) return;
    ModMain::FileDaSalvare = path;
    ModMain::RichiediComando(RicSalvaFile);
    NominaFileNellaCaption(path);
}

void FrmFirmware::CmdRipristinaTutto_Click() {
    FrmSelezAlim scelta(this);
    scelta.exec();
    if (ModMain::FileDaCaricare.isEmpty()) return;
    ModMain::RichiediComando(RicCaricaFile);
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->LoadedFile.clear();
}

void FrmFirmware::CmdRun_Click() { ModMain::FlagLavoraScollegato = 1; }

void FrmFirmware::CmdUpdate_Click() {
    if (ModMain::StatoComunicazione == StatoScollegato) return;
    if (ImmagineMancante(ModMain::IdFirmwareImmagine)) return;   // nothing to write
    ModMain::FlagAggiornaFirmware = 1;
}

void FrmFirmware::CmdOk_Click() {}

void FrmFirmware::CmdCancel_Click() {
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->AbilitaNavigazione(true);
    ShpBarUpDate->hide();
    LblBackBar->setText(QString());
    ModMain::FlagAggiornaFirmware = 2;
}

bool FrmFirmware::EraseAllFlash() {
    const ByteString trama = ModBlck::CreaTrama(0x41, 0x02, EcuCancellaFlash, ByteString());
    const int32_t esito = ModPipe::InviaComando(LineaTrama, trama, 2.0 * ModBlck::AttesaPipe_usec);
    return esito == EsitoOk && ModPipe::RispostaStato == 1;
}

void FrmFirmware::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FrmFirmware::Form_Resize() {
    using geom::place;
    const double W = geom::widthTw(this), H = geom::heightTw(this);
    const double larghezza = (W - 600) / 3, altezza = (H - 450) / 2;
    place(FrmLingua, 150, 150, larghezza, altezza);
    place(FrmCom, 150 + (larghezza + 150), 150, larghezza, altezza);
    place(Frmtasti, 150 + 2 * (larghezza + 150), 150, larghezza, altezza);
    place(FrmFirmwareFrame, 150, 300 + altezza, W - 300, altezza);

    // Language options stacked with equal gaps.
    const double altezzaOpzione = geom::twips(FrmLingua->fontMetrics().height() + 6);
    const double spazio = std::max(0.0, (altezza - 195 - 7 * altezzaOpzione) / 8);
    for (int i = 0; i < 7; ++i)
        place(OptLng[i], 150, i * altezzaOpzione + 195 + (i + 1) * spazio, larghezza - 300, altezzaOpzione);

    // Files frame: four buttons one under the other.
    const double altezzaBottone = geom::twips(Frmtasti->fontMetrics().height() + 14);
    const double passo = (altezza - 300) / 4;
    QPushButton* tasti[4] = {CmdApriTutto, CmdSave, CmdRipristinaTutto, CmdRun};
    for (int i = 0; i < 4; ++i)
        place(tasti[i], 300, 300 + i * passo + (passo - altezzaBottone) / 2, larghezza - 600, altezzaBottone);

    // Firmware frame: the two stamps on the left, the message in the middle, the buttons on the right.
    const double fw = W - 300, fh = altezza;
    const double riga = geom::twips(FrmFirmwareFrame->fontMetrics().height() + 8);
    place(LblRelEcu, 300, 400, fw * 0.3, riga);
    place(LblRelEcu_Val, 300, 400 + riga, fw * 0.3, riga);
    place(LblRelFle, 300, 500 + 2 * riga, fw * 0.3, riga);
    place(LblRelFle_Val, 300, 500 + 3 * riga, fw * 0.3, riga);
    place(LblMsg, 300 + fw * 0.32, 400, fw * 0.4, fh - 800);
    const double xb = fw * 0.76, wb = fw * 0.22;
    QPushButton* comandi[4] = {CmdUpdate, CmdOk, CmdCancel, CmdAbout};
    for (int i = 0; i < 4; ++i) place(comandi[i], xb, 400 + i * (altezzaBottone + 120), wb, altezzaBottone);
    place(ShpBarUpDate, 300, fh - 500, 45, 240);
    place(LblBackBar, 300, fh - 800, fw * 0.7, 260);
}

namespace ModMain {

bool PredisponiUpdateFirmware() {
    const auto& b = ModBlck::Blocchi;
    const bool chiave = b.size() > BloccoMisure && b[BloccoMisure].Val.size() > 37 && (b[BloccoMisure].Val[37] & 0x01) != 0;
    const bool motoreFermo = b.size() > BloccoMisure && b[BloccoMisure].Val.size() > 32 && b[BloccoMisure].Val[32] <= 0;
    if (!chiave && motoreFermo) {
        BlockWriters::ImpostaModo(2);
        return true;
    }
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->frmFirmware->LblMsg->setText(Lingue.Voce(25));
    return false;
}

}  // namespace ModMain
