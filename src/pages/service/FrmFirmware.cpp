// The service page (page 8).
#include "pages/service/FrmFirmware.h"
#include "comm/BlockWriters.h"
#include "comm/ConfigFile.h"
#include "comm/FrmSelezAlim.h"
#include "comm/MDIFrm.h"
#include "comm/FrmSchermate.h"
#include "comm/PortChoice.h"
#include "comm/PortPanel.h"
#include "comm/StatusTexts.h"
#include "link/IdentitaCentralina.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/service/RecoveryMessages.h"
#include "platform/UserPrompt.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include "ui/FileDialogs.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include "ui/Shape.h"
#include "ui/TwoRowTabStrip.h"
#include "ui/WaitCursor.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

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

// Why the image cannot be written to the unit, or empty when it can.
QString MotivoImmagineNonScrivibile() {
    switch (Reflash::ControllaImmagine(ModMain::PathFirmware)) {
        case Reflash::StatoImmagine::Valida: return {};
        case Reflash::StatoImmagine::SenzaRecord: return Lingue.Voce(26);
        case Reflash::StatoImmagine::FuoriSettori: return Reflash::Messaggio(Reflash::Testo::ImmagineFuoriSettori);
        case Reflash::StatoImmagine::Cambiata: return Reflash::Messaggio(Reflash::Testo::ImmagineCambiata);
        case Reflash::StatoImmagine::NonCaricata: break;
    }
    return Reflash::Messaggio(Reflash::Testo::ImmagineNonValida);
}

// The unit connected, when the record of an unfinished update belongs to another one: nothing of that
// update may reach it.
std::optional<IdentitaCentralina> AltraCentralinaCollegata(const Reflash::Sospeso& sospeso) {
    if (ModMain::StatoComunicazione != StatoConnesso) return std::nullopt;
    const IdentitaCentralina collegata = IdentitaDaTabella();
    if (!sospeso.centralina.AltraCentralina(collegata)) return std::nullopt;
    return collegata;
}

// The unit's firmware reply as last read (empty before any read).
ByteString FirmwareLetto() {
    return ModBlck::Blocchi.empty() ? ByteString() : ModBlck::Blocchi[BloccoFirmware].Risposta;
}

// Where the unit runs its new firmware without all its data: all of them on factory settings (nothing, where
// the record does not say which are back, or none is: the production data, which the unit keeps through an
// update, are not given back), or the names of those not back yet (empty: all are back).
std::optional<QString> DatiNonRipristinati(const Reflash::Sospeso& sospeso) {
    const auto& dati = sospeso.daRipristinare;
    if (!dati) return std::nullopt;
    const auto& tutte = Reflash::SezioniDati();
    const bool qualcunaTornata = std::any_of(tutte.begin(), tutte.end(), [&dati](const std::string& s) {
        return s != "[COLL]" && std::find(dati->begin(), dati->end(), s) == dati->end();
    });
    if (!qualcunaTornata) return std::nullopt;
    return ConfigFile::NomiSezioni(*dati).join(QStringLiteral(", "));
}

// The data a unit running its new firmware is still without, as the record names them; nothing where all of
// them are on factory settings, or the record does not say which.
std::optional<QString> DatiAncoraDiFabbrica(const Reflash::Sospeso& sospeso) {
    const std::optional<QString> nonRipristinati = DatiNonRipristinati(sospeso);
    if (!nonRipristinati || nonRipristinati->isEmpty()) return std::nullopt;
    return nonRipristinati;
}

enum class Dimentica { Conferma, Fatto };
// What forgetting an unfinished update leaves, in the text chosen by its stage: where the unit runs its
// new firmware without its data, those stay factory settings (only those not back yet, where a restore the
// unit stored says which); the saved data stay in their file, which the service page's Open writes into a
// unit as any configuration file.
QString TestoDimentica(const Reflash::Sospeso& sospeso, Dimentica quando) {
    using Recupero::Testo;
    const bool conferma = quando == Dimentica::Conferma;
    Testo testo = conferma ? Testo::ConfermaDimenticaProgrammazione : Testo::DimenticatoProgrammazione;
    QString mancano;
    if (sospeso.ripresa == Reflash::Inizio::Ripristino && !sospeso.Danneggiato()) {
        const std::optional<QString> nonRipristinati = DatiNonRipristinati(sospeso);
        if (!nonRipristinati) {
            testo = conferma ? Testo::ConfermaDimenticaRipristino : Testo::DimenticatoRipristino;
        } else if (!nonRipristinati->isEmpty()) {
            testo = conferma ? Testo::ConfermaDimenticaParziale : Testo::DimenticatoParziale;
            mancano = *nonRipristinati;
        }
    }
    const QString backup = QDir::toNativeSeparators(sospeso.backup), apri = Lingue.VoceSezione(QStringLiteral("[FrmMisc]"), 5);
    return mancano.isEmpty() ? Recupero::Messaggio(testo).arg(backup, apri) : Recupero::Messaggio(testo).arg(backup, apri, mancano);
}

// The offer to finish an unfinished update, in the one shape of every recovery offer: Yes now, No not now,
// and Forget... (asking first) only where the unit surely runs a firmware. At start-up the Yes leads to
// the service page and the No to the search.
prompt::RecoveryQuestion OffertaRecupero(const Reflash::Sospeso& sospeso, bool avvio, bool dimenticabile, const QString& titolo) {
    using Reflash::Testo;
    const QString backup = QDir::toNativeSeparators(sospeso.backup);
    QString testo;
    if (sospeso.Danneggiato())
        testo = avvio ? Reflash::Messaggio(Testo::AnnuncioDanneggiato)
                            .arg(QDir::toNativeSeparators(Reflash::PathSospeso()), sospeso.danno, backup)
                      : Reflash::Messaggio(Testo::DomandaRecuperoDanneggiato).arg(backup);
    else if (avvio && sospeso.ripresa == Reflash::Inizio::Ripristino) {
        // What the unit runs without, as the record says: all its data, or those a restore it stored did not give back.
        const auto mancano = DatiAncoraDiFabbrica(sospeso);
        testo = mancano ? StatusTexts::Messaggio(StatusTexts::Testo::AnnuncioRipristinoParziale).arg(backup, *mancano)
                        : Reflash::Messaggio(Testo::AnnuncioRipristino).arg(backup);
    } else if (avvio)
        testo = Reflash::Messaggio(Testo::AnnuncioProgrammazione).arg(backup);
    else
        testo = Reflash::Messaggio(dimenticabile ? Testo::DomandaRecupero : Testo::DomandaRecuperoObbligato).arg(backup);
    testo += QLatin1Char(' ') + Reflash::Messaggio(avvio ? Testo::BottoniAvvio : Testo::BottoniPagina);
    prompt::RecoveryQuestion q;
    q.title = titolo;
    q.icon = avvio ? prompt::Icon::Warning : prompt::Icon::Question;
    if (dimenticabile) {
        q.forgetCaption = IdentitaCentralina::TestoDimentica();
        testo += QLatin1Char(' ') + Reflash::Messaggio(Testo::BottoneDimentica).arg(q.forgetCaption);
        q.confirmForget = TestoDimentica(sospeso, Dimentica::Conferma);
    }
    q.text = Reflash::ConCentralina(testo, sospeso);
    // Finishing is what Enter chooses where the unit may be left without something of its own until then: a
    // unit that may wait in its loader has no firmware (and the search No leads to cannot find it), one running
    // its new firmware has no data of its own. A unit connected at the programming stage runs a firmware and
    // holds its data, and a damaged record's backup may not be the unit's: there nothing is the default.
    const bool senzaQualcosa =
        avvio || sospeso.ripresa == Reflash::Inizio::Ripristino || ModMain::StatoComunicazione != StatoConnesso;
    q.predefinita = !sospeso.Danneggiato() && senzaQualcosa ? prompt::Answer::Yes : prompt::Answer::No;
    return q;
}

// What the page says of a damaged record: what is wrong, and what the update button does with it.
QString TestoDanneggiato(const Reflash::Sospeso& sospeso, const QString& aggiorna) {
    using Reflash::Testo;
    if (sospeso.backup.isEmpty()) return Reflash::Messaggio(Testo::PaginaDanneggiatoSenzaBackup).arg(sospeso.danno, aggiorna);
    return Reflash::Messaggio(Testo::PaginaDanneggiato).arg(sospeso.danno, QDir::toNativeSeparators(sospeso.backup), aggiorna);
}

// The progress display of the update: the bar drawn over the label that names the phase.
class VistaPagina : public Reflash::Vista {
public:
    explicit VistaPagina(FrmFirmware& p) : p_(p) {}
    void TestoFase(const QString& testo) override { p_.LblBackBar->setText(testo); }
    void TestoStato(const QString& testo) override { p_.LblMsg->setText(testo); }
    double LarghezzaBarra() const override { return geom::widthTw(p_.ShpBarUpDate); }
    void ImpostaLarghezzaBarra(double larghezza) override {
        p_.ShpBarUpDate->resize(std::max(0, geom::px(std::min(larghezza, LarghezzaPiena()))), p_.ShpBarUpDate->height());
    }
    double LarghezzaPiena() const override { return geom::widthTw(p_.LblBackBar) - 90; }
    bool BarraVisibile() const override { return p_.ShpBarUpDate->isVisible(); }
    void MostraBarra(bool visibile) override { p_.ShpBarUpDate->setVisible(visibile); }
    QString Titolo() const override { return p_.windowTitle(); }

private:
    FrmFirmware& p_;
};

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
    // The phase text stays readable over the bar that grows beneath it.
    LblBackBar = new QLabel(FrmFirmwareFrame);
    LblBackBar->setAttribute(Qt::WA_TranslucentBackground);
    LblBackBar->setAlignment(Qt::AlignCenter);
    LblBackBar->raise();
    CmdOk->setEnabled(false);
    CmdCancel->setEnabled(false);
    connect(CmdUpdate, &QPushButton::clicked, this, [this] { CmdUpdate_Click(); });
    connect(CmdOk, &QPushButton::clicked, this, [this] { CmdOk_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
    connect(CmdAbout, &QPushButton::clicked, this, [this] { CmdAbout_Click(); });

    CaricaLingua();
    LblMsg->setText(Lingue.Voce(29) + QStringLiteral(" ") + CmdUpdate->text());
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
    // The page's caption titles its warning boxes.
    setWindowTitle(ui::TestoTitoloPagina(PaginaServizio));
    // The unit-information page is opened from here, and its exit button takes its caption from here.
    if (MDIFrm* mdi = MDIFrm::Istanza(); mdi && mdi->frmAbout && mdi->frmAbout->CmdExitfromAbout)
        mdi->frmAbout->CmdExitfromAbout->setText(Lingue.Voce(57));
    ModMain::ImpostaFontForm(this);
}

void FrmFirmware::CaricaVersioneCentralina(const ByteString& Firmware, const ByteString& FirmwareFile) {
    using namespace ModMain;
    MostraFirmwareCentralina(Firmware);
    LblRelFle_Val->setText(FormattaVersioneFw(FirmwareFile));
    // The update panel open (ready to start, or after a run that failed) stays as it is when the page is
    // shown again, in another language too: only its message is said again, in the language shown.
    if (StatoComunicazione == StatoAggiornamentoFirmware) {
        if (!inCorso_) LblMsg->setText(TestoPannello());
        return;
    }
    const bool immagineMancante = ImmagineMancante(FirmwareFile);
    // An update that changed a unit and did not finish comes first: the page offers to finish it.
    if (const auto sospeso = Reflash::LeggiSospeso(); sospeso && !immagineMancante && !inCorso_) {
        // Another unit on the cable: the update waits for its own unit, and this one is offered nothing.
        const auto altra = AltraCentralinaCollegata(*sospeso);
        const QString backup = QDir::toNativeSeparators(sospeso->backup);
        QString testo;
        if (sospeso->Danneggiato())
            testo = TestoDanneggiato(*sospeso, CmdUpdate->text());
        else if (const Reflash::Legame legame = Reflash::LegameCollegata(*sospeso); legame == Reflash::Legame::Sua)
            testo = Reflash::Messaggio(Reflash::Testo::PaginaCentralinaCollegata).arg(backup, CmdUpdate->text());
        else if (legame == Reflash::Legame::Forse)
            testo = Recupero::Messaggio(Recupero::Testo::PaginaForse).arg(backup, CmdUpdate->text());
        else
            testo = Reflash::Messaggio(Reflash::Testo::AggiornamentoSospeso).arg(backup, CmdUpdate->text());
        LblMsg->setText(altra ? Reflash::TestoAltraCentralina(*sospeso, *altra) : Reflash::ConCentralina(testo, *sospeso));
        CmdUpdate->setEnabled(!altra);
        CmdOk->setEnabled(false);
        CmdCancel->setEnabled(false);
        return;
    }
    if (immagineMancante || Firmware.empty()) {
        if (immagineMancante) LblRelFle_Val->setText(QStringLiteral("---"));
        LblMsg->setText(immagineMancante ? MotivoSenzaAggiornamento() : QStringLiteral("---"));
        CmdUpdate->setEnabled(false);
        return;
    }
    if (StatoComunicazione == StatoScollegato) {
        MostraSenzaCentralina();
        return;
    }
    const int16_t Mu = LeggiFwVersione(Firmware), mu = LeggiFwRevisione(Firmware);
    const int16_t Mi = LeggiFwVersione(FirmwareFile), mi = LeggiFwRevisione(FirmwareFile);
    // An image that cannot be written offers nothing, and must not keep the installer on this page
    // waiting for an update that would be refused.
    auto nonScrivibile = [this] {
        const QString motivo = MotivoImmagineNonScrivibile();
        if (motivo.isEmpty()) return false;
        LblMsg->setText(motivo);
        CmdUpdate->setEnabled(false);
        CmdOk->setEnabled(false);
        CmdCancel->setEnabled(false);
        return true;
    };
    if (Mi > Mu || (Mi == Mu && mi > mu)) {
        if (nonScrivibile()) return;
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
        if (nonScrivibile()) return;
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

void FrmFirmware::LavoroScollegato() {
    if (!Reflash::LeggiSospeso()) MostraSenzaCentralina();
}

void FrmFirmware::MostraSenzaCentralina() {
    // Working without the unit nothing can be updated, and nothing holds the installer on this page for it:
    // the unit is to be connected first.
    LblMsg->setText(StatusTexts::Messaggio(StatusTexts::Testo::AggiornamentoSenzaCentralina));
    CmdUpdate->setEnabled(false);
    CmdOk->setEnabled(false);
    CmdCancel->setEnabled(false);
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->AbilitaNavigazione(true);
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
        mdi->LoadedFile = ConfigFile::TitoloFile(path);
        mdi->ImpostaCaption(ModMain::StatoComunicazione == StatoScollegato);
    }
}

void FrmFirmware::CmdApriTutto_Click() {
    const QString path = dialogs::openFile(this, RichiestaConfigurazione());
    if (path.isEmpty()) return;
    if (ModMain::PostChange(RicCaricaFile, [&] { ModMain::FileDaCaricare = path; }, nullptr))
        NominaFileNellaCaption(path);
}

void FrmFirmware::CmdSave_Click() {
    QCoreApplication::processEvents();
    const QString path = dialogs::saveFile(this, RichiestaConfigurazione());
    if (path.isEmpty()) return;
    // The caption names the file once the save has written it (the main window's request does).
    ModMain::PostChange(RicSalvaFile, [&] { ModMain::FileDaSalvare = path; }, nullptr);
}

void FrmFirmware::CmdRipristinaTutto_Click() {
    // The choice names its file in FileDaCaricare; a load already waiting in the slot keeps its own.
    const QString prima = ModMain::FileDaCaricare;
    FrmSelezAlim scelta(this);
    scelta.exec();
    const QString scelto = std::exchange(ModMain::FileDaCaricare, prima);
    if (scelto.isEmpty()) return;
    if (!ModMain::PostChange(RicCaricaFile, [&] { ModMain::FileDaCaricare = scelto; }, nullptr)) return;
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->LoadedFile.clear();
}

void FrmFirmware::CmdRun_Click() { ModMain::FlagLavoraScollegato = 1; }

void FrmFirmware::CmdUpdate_Click() {
    recupero_ = false;
    if (const auto sospeso = Reflash::LeggiSospeso()) {
        // Nothing is asked on another unit: no answer may finish the update on it, or forget it.
        if (const auto altra = AltraCentralinaCollegata(*sospeso)) {
            LblMsg->setText(Reflash::TestoAltraCentralina(*sospeso, *altra));
            return;
        }
        if (sospeso->backup.isEmpty()) {
            // A damaged record that names no saved data, and none was found: there is nothing to finish
            // with, and forgetting it is all that is left; asked first, as every forgetting is.
            if (prompt::show(Reflash::Messaggio(Reflash::Testo::ConfermaDimentica), prompt::Buttons::YesNo,
                             prompt::Icon::Question, windowTitle(), prompt::Answer::No) != prompt::Answer::Yes ||
                !DimenticaSospeso())
                return;
        } else {
            // Forgetting the update is offered only while the unit surely runs a firmware: it answered its
            // identification (connected), or its programming was finished. A unit that may wait in its
            // loader answers no identification, so without the record it could never be programmed again.
            const bool dimenticabile = ModMain::StatoComunicazione == StatoConnesso ||
                                       (sospeso->ripresa == Reflash::Inizio::Ripristino && !sospeso->Danneggiato());
            switch (prompt::askRecovery(OffertaRecupero(*sospeso, false, dimenticabile, windowTitle()))) {
                case prompt::Recovery::Now:
                    // A unit waiting in its loader cannot be connected: this is asked also while working unconnected.
                    ChiediRecupero();
                    return;
                case prompt::Recovery::NotNow: return;
                case prompt::Recovery::Forget:
                    // Nothing more: forgetting is no request for an update. The page says what was left
                    // behind, as the confirmation did.
                    if (DimenticaSospeso()) LblMsg->setText(TestoDimentica(*sospeso, Dimentica::Fatto));
                    return;
            }
        }
    }
    if (ModMain::StatoComunicazione == StatoScollegato) return;
    if (ImmagineMancante(ModMain::IdFirmwareImmagine)) return;   // nothing to write
    ModMain::FlagAggiornaFirmware = 1;
}

bool FrmFirmware::DimenticaSospeso() {
    if (QString motivo; !Reflash::CancellaSospeso(&motivo)) {
        prompt::show(Reflash::Messaggio(Reflash::Testo::DimenticaNonRiuscito)
                         .arg(QDir::toNativeSeparators(Reflash::PathSospeso()), motivo),
                     prompt::Buttons::Ok, prompt::Icon::Warning, windowTitle());
        return false;
    }
    // The page and the main window no longer say that an update waits.
    CaricaVersioneCentralina(FirmwareLetto(), ModMain::IdFirmwareImmagine);
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->AggiornaAvvisoAggiornamento();
    return true;
}

void FrmFirmware::ChiediRecupero() {
    recupero_ = true;
    ModMain::FlagAggiornaFirmware = 1;
}

bool FrmFirmware::AnnunciaAggiornamentoSospeso() {
    const auto sospeso = Reflash::LeggiSospeso();
    if (!sospeso) return false;
    // A damaged record without saved data to finish with: said, and the search goes on.
    if (sospeso->backup.isEmpty()) {
        prompt::show(Reflash::Messaggio(Reflash::Testo::AnnuncioDanneggiatoSenzaBackup)
                         .arg(QDir::toNativeSeparators(Reflash::PathSospeso()), sospeso->danno),
                     prompt::Buttons::Ok, prompt::Icon::Warning, Lingue.Voce(0));
        return false;
    }
    // Not connected yet: only a unit whose new firmware is surely in place may have its update forgotten.
    const bool dimenticabile = sospeso->ripresa == Reflash::Inizio::Ripristino && !sospeso->Danneggiato();
    switch (prompt::askRecovery(OffertaRecupero(*sospeso, true, dimenticabile, Lingue.Voce(0)))) {
        case prompt::Recovery::Now: break;
        case prompt::Recovery::NotNow: return false;
        case prompt::Recovery::Forget:
            DimenticaSospeso();
            return false;
    }
    // A unit that runs its new firmware answers the search as any unit does: it is connected, and every
    // page says so, before its update is asked for.
    if (sospeso->ripresa == Reflash::Inizio::Ripristino && !sospeso->Danneggiato()) {
        finireDopoCollegamento_ = true;
        return false;
    }
    // The service page's tab; its own handler brings the page up.
    if (MDIFrm* mdi = MDIFrm::Istanza(); mdi && mdi->frmSchermate) mdi->frmSchermate->SSTab1->setTab(8);
    ChiediRecupero();
    return true;
}

void FrmFirmware::FinisciDopoCollegamento() {
    if (!std::exchange(finireDopoCollegamento_, false)) return;
    // The search stopped: nothing to finish on now; the page says that the update waits. Where it ended on a
    // unit it could not read, the finish asks that unit who it is.
    if (ModMain::StatoComunicazione != StatoConnesso && !portaRecupero_) return;
    if (MDIFrm* mdi = MDIFrm::Istanza(); mdi && mdi->frmSchermate) mdi->frmSchermate->SSTab1->setTab(8);
    ChiediRecupero();
}

bool FrmFirmware::FinisciSuCentralinaIlleggibile(int32_t porta) {
    if (!finireDopoCollegamento_) return false;
    portaRecupero_ = porta;
    return true;
}

QString FrmFirmware::TestoAvvisoSospeso() const {
    const auto sospeso = Reflash::LeggiSospeso();
    if (!sospeso || sospeso->backup.isEmpty()) return {};
    const QString backup = QDir::toNativeSeparators(sospeso->backup);
    Reflash::Legame legame = Reflash::LegameCollegata(*sospeso);
    // Asked already and answered Yes, for the run the panel waits to start: it is that unit, as far as anyone
    // can say, and nothing is asked first any more.
    if (legame == Reflash::Legame::Forse && accettata_ && ModMain::StatoComunicazione == StatoAggiornamentoFirmware &&
        *accettata_ == IdentitaDaTabella())
        legame = Reflash::Legame::Sua;
    switch (legame) {
        case Reflash::Legame::Sua: {
            const bool ripristino = sospeso->ripresa == Reflash::Inizio::Ripristino && !sospeso->Danneggiato();
            // Where a restore the unit stored gave back part of its data, the strip names what is not back.
            const std::optional<QString> nonRipristinati = ripristino ? DatiNonRipristinati(*sospeso) : std::nullopt;
            if (nonRipristinati && !nonRipristinati->isEmpty())
                return Recupero::Messaggio(Recupero::Testo::AvvisoRipristinoParziale).arg(backup, *nonRipristinati);
            return Reflash::Messaggio(ripristino && !nonRipristinati ? Reflash::Testo::AvvisoRipristino
                                                                     : Reflash::Testo::AvvisoProgrammazione)
                .arg(backup);
        }
        case Reflash::Legame::Forse: return Recupero::Messaggio(Recupero::Testo::AvvisoForse).arg(backup);
        case Reflash::Legame::NessunaCollegata:
        case Reflash::Legame::Altra: break;
    }
    return {};
}

QString FrmFirmware::TestoRicercaSospeso() const {
    const auto sospeso = Reflash::LeggiSospeso();
    if (!sospeso) return {};
    const QString stop = Lingue.Voce(50);
    if (sospeso->backup.isEmpty())
        return Recupero::Messaggio(Recupero::Testo::RicercaSenzaBackup).arg(stop, CmdUpdate->text());
    const QString backup = QDir::toNativeSeparators(sospeso->backup);
    const QString unita = sospeso->centralina.Descrizione();
    // A damaged record's stage is not known: the unit may wait in its loader as well.
    if (sospeso->ripresa == Reflash::Inizio::Ripristino && !sospeso->Danneggiato()) {
        if (const auto mancano = DatiAncoraDiFabbrica(*sospeso))
            return StatusTexts::Messaggio(StatusTexts::Testo::RicercaRipristinoParziale).arg(backup, unita, *mancano);
        return Recupero::Messaggio(Recupero::Testo::RicercaRipristino).arg(backup, unita);
    }
    return Recupero::Messaggio(Recupero::Testo::RicercaProgrammazione).arg(backup, unita, stop, CmdUpdate->text());
}

void FrmFirmware::SpiegaChiusuraRifiutata() {
    // While the update runs, a box would hold it up between two of its exchanges: the page says it.
    if (inCorso_) {
        LblMsg->setText(Reflash::Messaggio(Reflash::Testo::ChiusuraInCorso));
        return;
    }
    const QString testo = ripresa_ != Reflash::Inizio::Backup
                              ? Reflash::Messaggio(Reflash::Testo::ChiusuraIncompiuta).arg(CmdOk->text(), CmdCancel->text())
                              : Reflash::Messaggio(Reflash::Testo::ChiusuraPannello).arg(CmdCancel->text());
    prompt::show(testo, prompt::Buttons::Ok, prompt::Icon::Information, Lingue.Voce(0));
}

bool FrmFirmware::PreparaRecupero(QString& motivo) {
    recupero_ = false;
    accettata_.reset();
    portaAperta_.reset();
    firmwarePorta_.reset();
    const auto sospeso = Reflash::LeggiSospeso();
    if (!sospeso) return false;
    if (sospeso->backup.isEmpty()) {
        motivo = TestoDanneggiato(*sospeso, CmdUpdate->text());
        return false;
    }
    Reflash::Backup letto;
    QString problema;
    if (!Reflash::CaricaFileBackup(sospeso->backup, letto, problema)) {
        motivo = Reflash::Messaggio(Reflash::Testo::BackupIlleggibile).arg(QDir::toNativeSeparators(sospeso->backup), problema);
        return false;
    }
    // Not connected: the unit waits in its loader on the port it was updated on, which the port
    // search left; open it again (the unit does not answer the identification there). A unit that
    // does answer runs a firmware, and may run its engine: it gets the permission a connected one gets.
    // Where the search ended on a unit it could not read, that unit's port is the one opened.
    const int32_t porta = std::exchange(portaRecupero_, std::nullopt).value_or(sospeso->porta);
    const bool risponde =
        ModMain::StatoComunicazione == StatoConnesso ||
        (ModPipe::InviaComando(LineaApriPorta, ByteString(1, char(porta)), ModBlck::AttesaPipe_usec) == EsitoOk &&
         ModPipe::RispostaStato == 1);
    // A unit that answers runs a firmware and says who it is: only the data's own unit, or one the
    // installer says is theirs where it cannot be told (its production data unreadable or blank), is
    // programmed and given them. Another is searched for and connected as usual when the program was not
    // connected yet. Only a unit that answers nothing there, waiting in its loader, goes on unasked: one
    // that answered and then says nothing of itself is an unknown unit too.
    std::optional<IdentitaCentralina> collegata;
    if (risponde) collegata = ChiediIdentita().value_or(IdentitaCentralina{});
    if (collegata) {
        const Reflash::Riconoscimento r = Reflash::RiconosciCentralina(*sospeso, *collegata, windowTitle());
        if (r != Reflash::Riconoscimento::Stessa) {
            motivo = r == Reflash::Riconoscimento::Altra
                         ? Reflash::TestoAltraCentralina(*sospeso, *collegata)
                         : Reflash::Messaggio(Reflash::Testo::CentralinaNonConfermata).arg(QDir::toNativeSeparators(sospeso->backup));
            if (ModMain::StatoComunicazione == StatoConnesso) return false;
            // A unit whose production data cannot be read cannot be connected either: a search would read them
            // for ever. It is asked nothing more, and the program works without a unit, saying why.
            if (!collegata->produzione) {
                motivo += QStringLiteral("\r\n\r\n") +
                          Recupero::Messaggio(Recupero::Testo::NonPiuInterrogata).arg(PortChoice::NomePorta(porta));
                return false;
            }
            ModMain::FlagCollegamentoPerso = 1;
            return false;
        }
        accettata_ = collegata;
    }
    if (ModMain::StatoComunicazione != StatoConnesso && risponde &&
        (BlockWriters::LeggiEDecodifica(BloccoMisure) != EsitoOk || !ModMain::MotoreFermoEChiaveSpenta())) {
        motivo = Lingue.Voce(25);
        return false;
    }
    backup_ = letto;
    ripresa_ = sospeso->ripresa;
    esito_ = Reflash::Esito();
    esito_.programmazioneIniziata = true;
    registro_ = *sospeso;
    registro_.porta = porta;
    if (ModMain::StatoComunicazione != StatoConnesso) {
        portaAperta_ = porta;
        if (collegata && !collegata->firmware.empty()) firmwarePorta_ = collegata->firmware;
    }
    return true;
}

void FrmFirmware::CmdOk_Click() {
    MDIFrm* mdi = MDIFrm::Istanza();
    if (inCorso_ || ModMain::StatoComunicazione != StatoAggiornamentoFirmware) return;
    // A click served inside one of the main window's own exchanges must not start a second user of the link.
    if (mdi && mdi->Timer1Occupato == 1) return;
    inCorso_ = true;
    // A new update notes the unit's port in its record; a run again keeps the record it has.
    if (ripresa_ == Reflash::Inizio::Backup) {
        registro_ = Reflash::Sospeso{};
        registro_.ripresa = Reflash::Inizio::Programmazione;
        registro_.porta = ModPipe::RispostaPorta;
    }
    // The update owns the link until it ends: the main window's tick, the only other place that
    // starts exchanges (reconnections included), stays out meanwhile.
    if (mdi) mdi->Timer1Occupato = 1;
    CmdOk->setEnabled(false);
    CmdUpdate->setEnabled(false);
    CmdCancel->setEnabled(false);
    if (mdi) mdi->AbilitaNavigazione(false);
    AbilitaRestoDellaPagina(false);

    // A run again after a failure says what it is about to do, not how the last one ended.
    if (ripresa_ != Reflash::Inizio::Backup) LblMsg->setText(TestoPronto());
    VistaPagina vista(*this);
    // A communication program that dies during the run is started again with the unit's port and the
    // link's settings before the next exchange, so the restore still reaches the unit, and a run
    // again after a failure goes straight on with the unit where the update left it.
    ModPipe::OperazioneLunga lunga;
    esito_ = Reflash::Esegui(vista, ripresa_, backup_, registro_,
                             esito_.programmazioneIniziata && ripresa_ != Reflash::Inizio::Backup, accettata_);
    // What the installer accepted holds for that run only: a run again asks again, and the strip says so.
    accettata_.reset();
    if (mdi) mdi->AggiornaAvvisoAggiornamento();
    esitoMostrato_ = true;
    LblMsg->setText(TestoPannello());
    // The firmware the unit runs now, as it said once its new firmware ran (or that it is not known).
    if (!esito_.firmwareDopo.empty()) firmwarePorta_ = esito_.firmwareDopo;
    MostraFirmwareCentralina(FirmwareLetto());
    if (esito_.classe == Reflash::NessunErrore) {
        ripresa_ = Reflash::Inizio::Backup;
        if (mdi) mdi->AbilitaNavigazione(true);
        AbilitaRestoDellaPagina(true);
        ModMain::FlagAggiornaFirmware = 2;
        // The reconnection that follows may bring up another page: the end of the update is said in a
        // notice that stays until the installer closes it, and holds nothing up meanwhile.
        QString avviso = Reflash::Messaggio(Reflash::Testo::AggiornamentoCompletato);
        if (const QString rimasto = Reflash::TestoRecordRimasto(esito_); !rimasto.isEmpty()) avviso += QStringLiteral("\n\n") + rimasto;
        prompt::notify(avviso, esito_.recordRimasto ? prompt::Icon::Warning : prompt::Icon::Information, windowTitle(),
                       ChiaveAvvisoFine());
    } else {
        // A unit the update has changed is finished by running it again, from where it failed;
        // a reconnection asked meanwhile (a communication program started again raises it) would only
        // search for a unit that cannot answer yet. The run again gives the new program the unit's
        // port itself. Another unit than the data's own is left as it is: the record waits for that one.
        ripresa_ = esito_.AltraONonConfermata() ? Reflash::Inizio::Backup : Reflash::RipresaDopo(esito_);
        CmdOk->setEnabled(ripresa_ != Reflash::Inizio::Backup);
        CmdCancel->setEnabled(true);
        ModMain::FlagCollegamentoPerso = 0;
    }
    if (mdi) mdi->Timer1Occupato = 0;
    inCorso_ = false;
}

void FrmFirmware::ApriPannello() {
    CmdCancel->setEnabled(true);
    CmdOk->setEnabled(true);
    CmdUpdate->setEnabled(false);
    esitoMostrato_ = false;
    LblMsg->setText(TestoPronto());
    MDIFrm* mdi = MDIFrm::Istanza();
    if (mdi) {
        mdi->AbilitaNavigazione(false);
        mdi->AggiornaAvvisoAggiornamento();   // a unit the installer has just said is the one
    }
    // A finish that opened the unit's port itself no longer works offline: it runs on that port.
    if (portaAperta_) {
        SettaPortaDiComunicazione(*portaAperta_);
        if (mdi) mdi->ImpostaCaption(false);
        CaricaVersioneCentralina(FirmwareLetto(), ModMain::IdFirmwareImmagine);
    }
}

QString FrmFirmware::TestoPannello() const {
    return esitoMostrato_ ? Reflash::MessaggioEsito(esito_, backup_, registro_, CmdOk->text()) : TestoPronto();
}

QString FrmFirmware::TestoPronto() const {
    QString pronto = Lingue.Voce(27);
    if (ripresa_ != Reflash::Inizio::Backup)
        pronto = Reflash::Messaggio(ripresa_ == Reflash::Inizio::Ripristino ? Reflash::Testo::ProntoRipristino
                                                                            : Reflash::Testo::ProntoProgrammazione)
                     .arg(QDir::toNativeSeparators(backup_.percorso));
    if (portaAperta_)
        pronto += QLatin1Char(' ') + Recupero::Messaggio(Recupero::Testo::PortaAggiornamento).arg(PortChoice::NomePorta(*portaAperta_));
    return pronto + QStringLiteral("\r\n\r\n") + Lingue.Voce(28);
}

void FrmFirmware::CmdCancel_Click() {
    // Leaving an update that changed the unit is asked, saying what the unit is left with: a
    // firmware that may not run, or a new firmware whose data are not all back.
    if (ripresa_ != Reflash::Inizio::Backup) {
        const auto domanda = ripresa_ == Reflash::Inizio::Ripristino ? Reflash::Testo::ConfermaUscitaRipristino
                                                                      : Reflash::Testo::ConfermaUscita;
        if (prompt::show(Reflash::Messaggio(domanda), prompt::Buttons::YesNo, prompt::Icon::Question, windowTitle(),
                         prompt::Answer::No) != prompt::Answer::Yes)
            return;
    }
    LasciaPannello();
    ModMain::FlagAggiornaFirmware = 2;
}

void FrmFirmware::MostraFirmwareCentralina(const ByteString& firmware) {
    const bool pannello = ModMain::StatoComunicazione == StatoAggiornamentoFirmware;
    QString testo;
    if (pannello && esitoMostrato_ && esito_.FirmwareIgnoto()) {
        // The run may have changed the unit's firmware, and the unit has not said which one it runs since.
        testo = QStringLiteral("---");
    } else if (pannello && portaAperta_) {
        // A finish that holds the unit's port without a connection shows what answered there, whatever a file
        // loaded for work without the unit holds; one waiting in its loader answers nothing.
        testo = firmwarePorta_ ? ModMain::FormattaVersioneFw(*firmwarePorta_)
                               : Recupero::Messaggio(Recupero::Testo::NessunaRisposta).arg(PortChoice::NomePorta(*portaAperta_));
    } else {
        // No unit has answered yet: no firmware of its own to show.
        testo = firmware.empty() ? Recupero::Messaggio(Recupero::Testo::NonCollegata) : ModMain::FormattaVersioneFw(firmware);
    }
    LblRelEcu_Val->setText(testo);
}

void FrmFirmware::LasciaPannello() {
    ripresa_ = Reflash::Inizio::Backup;
    esitoMostrato_ = false;
    accettata_.reset();
    portaAperta_.reset();
    firmwarePorta_.reset();
    MostraFirmwareCentralina(FirmwareLetto());
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->AbilitaNavigazione(true);
    AbilitaRestoDellaPagina(true);
    ShpBarUpDate->hide();
    LblBackBar->setText(QString());
}

void FrmFirmware::LasciaPannelloPerLavoroScollegato() {
    LasciaPannello();
    CmdOk->setEnabled(false);
    CmdCancel->setEnabled(false);
    // Update works without the unit only for an unfinished update, which finds its unit on its own port.
    const bool sospeso = Reflash::LeggiSospeso().has_value();
    CmdUpdate->setEnabled(sospeso);
    LblMsg->setText(Recupero::Messaggio(sospeso ? Recupero::Testo::ScollegatoRecupero : Recupero::Testo::ScollegatoAggiornamento)
                        .arg(CmdUpdate->text()));
}

void FrmFirmware::AbilitaRestoDellaPagina(bool abilita) {
    for (QWidget* w : std::initializer_list<QWidget*>{FrmLingua, FrmCom, Frmtasti}) w->setEnabled(abilita);
}

void FrmFirmware::CmdAbout_Click() {
    MDIFrm* mdi = MDIFrm::Istanza();
    if (!mdi || !mdi->frmAbout) return;
    PosizionaAbout();
    mdi->frmAbout->show();
    mdi->frmAbout->raise();
}

// The unit-information page covers the tab strip and this page together, down to this page's bottom.
void FrmFirmware::PosizionaAbout() {
    MDIFrm* mdi = MDIFrm::Istanza();
    if (!mdi || !mdi->frmAbout || !mdi->frmSchermate) return;
    const QWidget* tab = mdi->frmSchermate;
    mdi->frmAbout->setGeometry(tab->x(), tab->y(), tab->width(), geometry().bottom() + 1 - tab->y());
}

bool FrmFirmware::EraseAllFlash() {
    const Reflash::EsitoCancellazione esito = Reflash::CancellaFlash(ModMain::PathFirmware);
    if (esito == Reflash::EsitoCancellazione::NessunIndirizzo)
        prompt::show(Lingue.Voce(26), prompt::Buttons::Ok, prompt::Icon::Warning, windowTitle());
    return esito == Reflash::EsitoCancellazione::Riuscita;
}

QStringList FrmFirmware::CaricaAdrFlash(const QString& path) { return Reflash::CaricaAdrFlash(path); }

QString FrmFirmware::WriteMemoryToTab(int32_t indirizzo) { return Reflash::ScriviBloccoFlash(indirizzo); }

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
    // The progress row along the bottom of the frame; the message fills the space above it.
    const double altezzaBarra = geom::twips(FrmFirmwareFrame->fontMetrics().height() + 10);
    place(LblMsg, 300 + fw * 0.32, 400, fw * 0.4, std::max(0.0, fh - 400 - 450 - altezzaBarra));
    const double xb = fw * 0.76, wb = fw * 0.22;
    QPushButton* comandi[4] = {CmdUpdate, CmdOk, CmdCancel, CmdAbout};
    for (int i = 0; i < 4; ++i) place(comandi[i], xb, 400 + i * (altezzaBottone + 120), wb, altezzaBottone);
    // The bar keeps its width (the update sets it); the label it grows over spans the frame.
    place(LblBackBar, 300, fh - 300 - altezzaBarra, fw - 600, altezzaBarra);
    place(ShpBarUpDate, 300, fh - 300 - altezzaBarra, std::max(45.0, double(geom::widthTw(ShpBarUpDate))), altezzaBarra);
    LblBackBar->raise();
    PosizionaAbout();
}

namespace ModMain {

bool MotoreFermoEChiaveSpenta() {
    const auto& b = ModBlck::Blocchi;
    const bool chiave = b.size() > BloccoMisure && b[BloccoMisure].Val.size() > 37 && (b[BloccoMisure].Val[37] & 0x01) != 0;
    const bool motoreFermo = b.size() > BloccoMisure && b[BloccoMisure].Val.size() > 32 && b[BloccoMisure].Val[32] <= 0;
    return !chiave && motoreFermo;
}

namespace {
bool PermessoAggiornamento();
}

bool PredisponiUpdateFirmware() {
    if (PermessoAggiornamento()) return true;
    // Finishing an unfinished update was asked at start-up instead of the search for the unit: when it
    // cannot start, the program works unconnected, with the reason on the service page, rather than idle.
    if (StatoComunicazione == StatoNonConnesso && FlagCollegamentoPerso == 0) FlagLavoraScollegato = 1;
    return false;
}

namespace {

bool PermessoAggiornamento() {
    MDIFrm* mdi = MDIFrm::Istanza();
    // A refusal says why; and when the page holds the installer for the update, Cancel lets them
    // leave it, since pressing Update again may well be refused again.
    auto messaggio = [mdi](const QString& testo) {
        if (!mdi || !mdi->frmFirmware) return;
        mdi->frmFirmware->LblMsg->setText(testo);
        if (mdi->frmSchermate && !mdi->frmSchermate->isEnabled()) mdi->frmFirmware->CmdCancel->setEnabled(true);
    };
    try {
        // Finishing an update on a unit that is not connected: its port is opened again first, and the
        // unit, if it answers there, is asked for its key and engine then.
        const bool recupero = mdi && mdi->frmFirmware && mdi->frmFirmware->RecuperoRichiesto();
        const bool misureVive = !recupero || StatoComunicazione == StatoConnesso;
        if (misureVive && !MotoreFermoEChiaveSpenta()) {
            messaggio(Lingue.Voce(25));
            return false;
        }
        // A bad image is refused before anything is sent to the unit.
        if (const QString motivo = MotivoImmagineNonScrivibile(); !motivo.isEmpty()) {
            messaggio(motivo);
            return false;
        }
        if (QString motivo; recupero && !mdi->frmFirmware->PreparaRecupero(motivo)) {
            if (!motivo.isEmpty()) messaggio(motivo);
            return false;
        }
        // The link reports its own failures in its boxes; the page says the update did not start.
        if (ModPipe::InviaComando(LineaImpostaModo, ByteString(1, '\x02'), ModBlck::AttesaPipe_usec) != EsitoOk) {
            messaggio(Lingue.Voce(9));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ModGlobFunct::VisualizzaErrore(QStringLiteral("PredisponiUpdateFirmware_Err"),
                                       QStringLiteral("PredisponiUpdateFirmware_Err"), false, 1,
                                       QString::fromLocal8Bit(e.what()));
        return false;
    }
}

}  // namespace

}  // namespace ModMain
