// The main window: page hosting, the communication state machine, connection, polling, the request
// dispatcher, the block writers and the page refresh (see MDIFrm.h).
#include "comm/MDIFrm.h"
#include "comm/BlockWriters.h"
#include "comm/CutWrites.h"
#include "comm/FrmRicercaPorta.h"
#include "comm/FrmSchermate.h"
#include "comm/PortChoice.h"
#include "comm/StatusTexts.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "pages/autotuning/EseguiTaratura.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "pages/config/FrmConfig.h"
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/dashboard/FrmGenerale.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/diagnostics/FrmError.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/injectors/FrmParam.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/lambda/ModEmula.h"
#include "pages/logger/FrmLogger.h"
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/service/FrmFirmware.h"
#include "platform/Timer.h"
#include "platform/UserPrompt.h"
#include "startup/ModLingue.h"
#include "startup/ModMain.h"
#include "startup/WriteNotices.h"
#include "ui/CloseRequests.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTranslations.h"
#include "ui/Shape.h"
#include "ui/StepKeys.h"
#include "ui/TwoRowTabStrip.h"
#include "ui/WaitCursor.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QResizeEvent>
#include <QGroupBox>
#include <QScreen>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTime>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <exception>
#include <utility>

using namespace ModMain;
using ModBlck::Blocchi;

namespace {

MDIFrm* g_istanza = nullptr;

// The layout counts in the window's outer size, as the frame of a desktop window adds it to the client
// area: a border on each side and the title bar.
constexpr double BordiOrizzontaliTw = 120;
constexpr double BordiVerticaliTw = 570;

// Runs a cleanup when the scope ends, also when it ends with an exception; a fault inside the
// cleanup itself is dropped (it runs while another one may be on its way out).
template <class F>
class AllUscita {
public:
    explicit AllUscita(F f) : f_(std::move(f)) {}
    ~AllUscita() {
        try {
            f_();
        } catch (const std::exception&) {
        }
    }
    AllUscita(const AllUscita&) = delete;
    AllUscita& operator=(const AllUscita&) = delete;

private:
    F f_;
};

int32_t& Elemento(int blocco, int indice) {
    static int32_t scarto = 0;
    if (blocco < 0 || blocco >= static_cast<int>(Blocchi.size())) return scarto = 0;
    auto& v = Blocchi[blocco].Val;
    if (indice < 0 || indice >= static_cast<int>(v.size())) return scarto = 0;
    return v[indice];
}

ByteString RispostaBlocco(int blocco) {
    return blocco >= 0 && blocco < static_cast<int>(Blocchi.size()) ? Blocchi[blocco].Risposta : ByteString();
}

void BoxTesto(int testo, prompt::Icon icona = prompt::Icon::None) {
    prompt::show(Lingue.Voce(testo), prompt::Buttons::Ok, icona, Lingue.Voce(0));
}

// Everything the connection reads before any of it is stored.
struct LettureCollegamento {
    std::array<ByteString, 12> risposte;
    Mappa mappa{};
    ParametriMappaT parametri{};
    Mappa obd{};
};

constexpr std::array<int, 9> BlocchiLettiPrima = {BloccoFirmware, BloccoMisure, BloccoStato, BloccoConfigurazione,
                                                  BloccoProduzione, BloccoRitardoCommutazione,
                                                  BloccoCompensazioneRiduttore, BloccoCompensazioneGas,
                                                  BloccoCompensazionePressione};
constexpr std::array<int, 9> BlocchiDecodificati = {BloccoMisure, BloccoStato, BloccoConfigurazione,
                                                    BloccoProduzione, BloccoRitardoCommutazione,
                                                    BloccoCompensazioneRiduttore, BloccoCompensazioneGas,
                                                    BloccoCompensazionePressione, BloccoEmulazioneLambda};

// Every read in order, stopping at the first that fails; `fallita` then names its configuration-file section.
int32_t LeggiTutto(LettureCollegamento& l, std::string& fallita) {
    auto blocco = [&l, &fallita](int b) {
        fallita = "[" + Blocchi[b].Nome.toStdString() + "]";
        return BlockWriters::LeggiRisposta(b, l.risposte[b]);
    };
    for (int b : BlocchiLettiPrima)
        if (const int32_t e = blocco(b); e != EsitoOk) return e;
    fallita = "[MAP_0]";
    if (const int32_t e = ModBlck::LeggiMappa(l.mappa, l.parametri); e != EsitoOk) return e;
    fallita = "[ADAT_0]";
    if (const int32_t e = ModBlck::LeggiMappaObd(l.obd); e != EsitoOk) return e;
    return blocco(BloccoEmulazioneLambda);
}

void MemorizzaLetture(const LettureCollegamento& l) {
    for (int b : BlocchiDecodificati) {
        Blocchi[b].Risposta = l.risposte[b];
        ModBlck::DecodificaMessaggio(l.risposte[b], Blocchi[b]);
    }
    // Block 0 keeps the identification alone: no reply header, no checksum.
    const ByteString& id = l.risposte[BloccoFirmware];
    Blocchi[BloccoFirmware].Risposta = id.size() > 6 ? id.substr(5, id.size() - 6) : ByteString();
    ModBlck::CostanteGiri = ModBlck::CalcolaCostanteGiri(Elemento(BloccoConfigurazione, 1), Elemento(BloccoConfigurazione, 0));
    Elemento(BloccoConfigurazione, 33) |= 0x40;
    ModBlck::CopiaMappa(l.mappa, ModBlck::MappaCorrezione);
    ModBlck::ParametriMappa = l.parametri;
    ModBlck::CopiaMappa(l.obd, ModBlck::MappaObd);
    // The maps are this unit's now (perhaps another car's than before): nothing of theirs to undo.
    mappe::DimenticaUndo();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window

MDIFrm::MDIFrm(QWidget* parent) : QWidget(parent) {
    g_istanza = this;
    resize(DimensioneProgetto);
    MDIForm_Load();
}

MDIFrm::~MDIFrm() {
    if (g_istanza == this) g_istanza = nullptr;
    ModBlck::DrawLineeRunMode = nullptr;
    ConfigFile::AggiornaPagineDopoCaricamento = nullptr;
}

MDIFrm* MDIFrm::Istanza() { return g_istanza; }

void MDIFrm::Traccia(const char* chiamata) {
    if (OsservatoreChiamate) OsservatoreChiamate(QString::fromLatin1(chiamata));
}

void MDIFrm::MDIForm_Load() {
    frmSchermate = new FrmSchermate(this);
    frmCommutatore = new FrmCommutatore(this);
    frmBar = new FrmBar(this);
    frmGenerale = new FrmGenerale(this);
    frmRicercaPorta = new FrmRicercaPorta(this);
    frmConfig = new FrmConfig(this);
    frmLogger = new FrmLogger(this);
    frmInjSet = new FrmInjSet(this);
    frmMatrix = new FrmMatrix(this);
    frmError = new FrmError(this);
    frmAbout = new FrmAbout(this);
    frmFirmware = new FrmFirmware(this);
    frmCompensa = new FrmCompensa(this);
    frmAutotuning = new FrmAutotuning(this);
    frmConfLambda = new FrmConfLambda(this);
    frmParam = new FrmParam(this);
    LblAggiornamentoSospeso = new QLabel(this);
    LblAggiornamentoSospeso->setWordWrap(true);
    LblAggiornamentoSospeso->setStyleSheet(
        QStringLiteral("QLabel { background-color: #FFC400; color: black; border: 1px solid #A07000; padding: 3px; }"));
    LblAggiornamentoSospeso->hide();

    for (QWidget* w : std::initializer_list<QWidget*>{
             frmSchermate, frmCommutatore, frmBar, frmGenerale, frmRicercaPorta, frmConfig, frmLogger, frmInjSet,
             frmMatrix, frmError, frmAbout, frmFirmware, frmCompensa, frmAutotuning, frmConfLambda, frmParam})
        w->hide();
    frmSchermate->show();
    frmCommutatore->show();
    frmBar->show();
    frmGenerale->show();

    // Values the pages can show before any contact with the unit.
    Elemento(BloccoConfigurazione, 1) = 4;
    Elemento(BloccoConfigurazione, 0) = 4;
    Elemento(BloccoConfigurazione, 42) = 1;
    Elemento(BloccoProduzione, 6) = 8;
    Elemento(BloccoConfigurazione, 25) = 20;
    ModBlck::CostanteGiri = ModBlck::CalcolaCostanteGiri(4, 4);

    FlagCollegamentoPerso = 1;
    LoadedFile.clear();

    ModBlck::DrawLineeRunMode = [this] { frmLogger->DrawLineeRunMode(); };
    ConfigFile::AggiornaPagineDopoCaricamento = [this] {
        Traccia("FrmError.VisualizzaErrori");
        frmError->VisualizzaErrori();
        Traccia("FrmInjSet.AggiornaSelezioni(True)");
        frmInjSet->AggiornaSelezioni(true);
    };
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The desktop session ending closes the window as the program's own exit does.
        connect(app, &QGuiApplication::commitDataRequest, this, [this] {
            chiusuraDalProgramma_ = true;
            close();
        });
    }

    ImpostaCaption(false);
    SelezioneScheda(PaginaGenerale);
    frmFirmware->ElencaSelezionaLingue();
    ModMain::ImpostaFontForm(this);
    MDIForm_Resize();

    Timer1 = new platform::Timer(this);
    Timer1->setInterval(50);
    connect(Timer1, &platform::Timer::timeout, this, [this] { Timer1_Timer(); });
    Timer2 = new platform::Timer(this);
    Timer2->setInterval(100);
    connect(Timer2, &platform::Timer::timeout, this, [this] { Timer2_Timer(); });
    Timer1->start();
    Timer2->start();
}

void MDIFrm::ImpostaCaption(bool scollegato) {
    setWindowTitle(CaptionWithVersion(Lingue.Voce(0)) + (scollegato ? Lingue.Voce(7) : QString()) + LoadedFile);
}

void MDIFrm::AbilitaNavigazione(bool abilita) {
    frmSchermate->setEnabled(abilita);
    frmCommutatore->setEnabled(abilita);
}

void MDIFrm::RicaricaLingua() {
    ui::UsaTraduzioniQt(Lingue.IdLingua());
    // The title of every box that has none of its own: the program's name in the language now chosen.
    prompt::setApplicationTitle(Lingue.Voce(0));
    frmAutotuning->CaricaLingua();
    frmBar->CaricaLingua();
    frmCompensa->CaricaLingua();
    frmConfig->CaricaLingua();
    frmConfig->RiempiCmbSwtch(RigheConfigScale);
    frmConfig->CaricaComboSensori();
    frmConfLambda->CaricaLingua();
    frmConfLambda->RiempiCmbSwtch(RigheConfigScale);
    frmError->CaricaLingua();
    frmFirmware->CaricaLingua();
    frmGenerale->CaricaLingua();
    frmInjSet->CaricaLingua();
    frmInjSet->RiempiCmbSwtch(RigheConfigScale);
    frmLogger->CaricaLingua();
    frmSchermate->CaricaLingua();
    frmMatrix->CaricaLingua();
    frmParam->CaricaLingua();
    frmRicercaPorta->CaricaLingua();
    ImpostaCaption(StatoComunicazione == StatoScollegato);
    AggiornaAvvisoAggiornamento();
    // The new texts are fitted to their controls as after a fresh start in this language: every window
    // lays itself out again, which chooses the font sizes anew.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        QResizeEvent daCapo(w->size(), w->size());
        QCoreApplication::sendEvent(w, &daCapo);
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

void MDIFrm::closeEvent(QCloseEvent* event) {
    const MotivoChiusura motivo = chiusuraDalProgramma_ ? MotivoChiusura::Programma : MotivoChiusura::Utente;
    if (MDIForm_QueryUnload(motivo)) {
        event->ignore();
        return;
    }
    Timer1->stop();
    Timer2->stop();
    event->accept();
}

bool MDIFrm::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (QApplication::activeModalWidget() && ui::IsCloseRequest(eventType, message)) chiusuraRimandata_ = true;
    return QWidget::nativeEvent(eventType, message, result);
}

bool MDIFrm::MDIForm_QueryUnload(MotivoChiusura motivo) {
    if (motivo == MotivoChiusura::Utente && ChiusuraDuranteTaratura()) return true;
    if (StatoComunicazione == StatoAggiornamentoFirmware) {
        frmFirmware->SpiegaChiusuraRifiutata();
        return true;
    }
    if (motivo == MotivoChiusura::Utente) {
        // A recording not saved yet is thrown away only when the user says so.
        if (!frmLogger->ScartoRegistrazioneConsentito()) return true;
        // A step key still held ends as if let go: its steps are written before the program ends.
        ui::HeldStepKey::FinishAll();
        // The tick in progress (a search, a request) must end first: the next tick unloads.
        FlagUscita = 1;
        Timer2->stop();
        return true;
    }
    // What a write the link cut left in the unit is said before the program goes.
    if (CutWrites::Aspetta()) DiScrittureInterrotte(CutWrites::DaDire(), true);
    ChiudiLinea();
    for (QWidget* w : std::initializer_list<QWidget*>{
             frmSchermate, frmCommutatore, frmBar, frmGenerale, frmRicercaPorta, frmConfig, frmParam, frmLogger,
             frmInjSet, frmMatrix, frmError, frmAbout, frmFirmware, frmCompensa, frmAutotuning, frmConfLambda})
        w->close();
    return false;
}

bool MDIFrm::ChiusuraDuranteTaratura() {
    if (StatoComunicazione != StatoTaratura && FlagAvviaTaratura != 1) return false;
    // Asked already: the run is ending, and the first tick after it closes the window.
    if (FlagUscita == 1) return true;
    // The window closes by itself after the run: a recording not saved yet is asked about before the run
    // is stopped, so that no box holds the unit in calibration mode between the stop and its restore.
    // Kept, the close is refused and the run goes on.
    if (!frmLogger->ScartoRegistrazioneConsentito()) return true;
    // The unit must not be left in calibration mode: the run is stopped and restores what it
    // changed, then the window closes. Cancel leaves the run going.
    if (prompt::show(ModTaratura::Messaggio(ModTaratura::Testo::ChiusuraInTaratura), prompt::Buttons::OkCancel,
                     prompt::Icon::Warning, Lingue.Voce(0), prompt::Answer::Cancel) != prompt::Answer::Ok)
        return true;
    ModTaratura::FlagAnnullaTaratura = true;
    FlagUscita = 1;
    return true;
}

void MDIFrm::ChiudiLinea() {
    // Nothing to close without a communication program (the user was told it could not run).
    if (ModPipe::Trasporto() == nullptr) return;
    // Closing asks the user at most once: the tries give up silently, and one box says they failed.
    for (int tentativo = 0; tentativo < 3 && ModPipe::Trasporto() != nullptr; ++tentativo)
        if (ModPipe::InviaComando(LineaChiudi, ByteString(), ModBlck::AttesaPipe_usec,
                                  ModPipe::AllaScadenza::Rinuncia) == EsitoOk)
            return;
    prompt::show(Lingue.Voce(9));
}

void MDIFrm::Scarica() {
    chiusuraDalProgramma_ = true;
    close();
}

// ---------------------------------------------------------------------------------------------
// The 50 ms tick

void MDIFrm::Timer1_Timer() {
    if (Timer1Occupato == 1) return;
    Timer1Occupato = 1;
    AllUscita rilascia([this] { Timer1Occupato = 0; });
    try {
        Tick();
    } catch (const std::exception& e) {
        // Leave a state from which the machine goes on by itself.
        switch (StatoComunicazione) {
            case StatoEsecuzioneRichiesta:
                RichiestaPendente = RicNessuna;
                StatoComunicazione = StatoConnesso;
                break;
            case StatoScollegato: RichiestaPendente = RicNessuna; break;
            case StatoTaratura: StatoComunicazione = StatoConnesso; break;
            case StatoNonConnesso: FlagLavoraScollegato = 1; break;
            default: break;
        }
        ModGlobFunct::VisualizzaErrore(QStringLiteral("Timer1_Timer_Err"), QString(), false, 1,
                                       QString::fromLocal8Bit(e.what()));
    }
}

void MDIFrm::Tick() {
    // A close asked while a box held the window (a question about a cut write, say) goes on once it is answered.
    if (chiusuraRimandata_ && !QApplication::activeModalWidget()) {
        chiusuraRimandata_ = false;
        close();
    }
    // An update an earlier run left unfinished is said before the first search, which cannot find a
    // unit waiting in its loader; finishing it then takes the place of the search.
    if (!sospesoAnnunciato_) {
        sospesoAnnunciato_ = true;
        if (frmFirmware->AnnunciaAggiornamentoSospeso()) FlagCollegamentoPerso = 0;
    }
    if (FlagCollegamentoPerso == 1) {
        FlagCollegamentoPerso = 0;
        const ModPipe::Perdita perdita = std::exchange(ModPipe::UltimaPerdita, ModPipe::Perdita::Nessuna);
        MotivoRiconnessione(perdita);
        // What waited to be written was made on what the pages showed of the unit as it was, and the search may
        // find another one: it is dropped, and said with what the unit found holds.
        CutWrites::Scartate(ModMain::DropWaitingChanges(), ui::HeldStepKey::DropAll(),
                            perdita == ModPipe::Perdita::ProcessoRiavviato, FileDaSalvare, FileDaCaricare);
        riscritturaPer_.reset();
        // A reconnection leaves the update panel, whoever asked for it (the panel's end, or a communication
        // program started again while the panel waited for Start): the tabs and the refresh come back.
        if (StatoComunicazione == StatoAggiornamentoFirmware) {
            frmFirmware->LasciaPannello();
            Timer2->start();
        }
        // A file only loaded while working unconnected is not what the unit about to be read holds.
        if (StatoComunicazione == StatoScollegato) LoadedFile.clear();
        ImpostaCaption(false);
        StatoComunicazione = StatoNonConnesso;
        AggiornaAvvisoAggiornamento();
        const bool letta = CollegaCentralina();
        if (letta) CutWrites::Riletta();
        VerificaVersioneFirmware(IdFirmwareImmagine, RispostaBlocco(BloccoFirmware), letta);
        taraturaDaOffrire_ = StatoComunicazione == StatoConnesso;
        AggiornaAvvisoAggiornamento();
        frmFirmware->FinisciDopoCollegamento();
        // A write the link cut, and no unit read again to say what it holds.
        if (StatoComunicazione != StatoConnesso) DiScrittureInterrotte(false);
    }
    if (FlagLavoraScollegato == 1) {
        FlagLavoraScollegato = 0;
        // No Start reaches a unit the program no longer works with: the update panel is left, saying so.
        const bool dalPannello = StatoComunicazione == StatoAggiornamentoFirmware;
        if (dalPannello) {
            frmFirmware->LasciaPannelloPerLavoroScollegato();
            Timer2->start();
        }
        StatoComunicazione = StatoScollegato;
        BlockWriters::ImpostaModo(2);
        // A write the link cut, with no unit read again since.
        DiScrittureInterrotte(false);
        ImpostaCaption(true);
        AggiornaAvvisoAggiornamento();
        if (!dalPannello && PaginaAttiva == PaginaServizio) frmFirmware->LavoroScollegato();
        if (PrimoAvvio == 1) {
            FileDaCaricare = PathXarGpl;
            // The default configuration is what the installer works on: it must not be lost to a
            // request left in the slot while the search ran (unconnected work drops those anyway).
            RichiestaPendente = RicCaricaFile;
            LoadedFile.clear();
        }
    }
    if (FlagAvviaTaratura == 1) {
        FlagAvviaTaratura = 0;
        StatoComunicazione = StatoTaratura;
    }
    ServiFlagAggiornaFirmware();
    if (FlagUscita == 1) {
        // The installer's last steps reach the unit first: a key held as the window was closed ends as after its
        // release, and its write, or a change waiting, runs before the program ends.
        const bool daScrivere = StatoComunicazione == StatoConnesso &&
                                (ui::HeldStepKey::AnyRunning() ||
                                 (RichiestaPendente != RicNessuna && !IsPeriodicRead(RichiestaPendente)));
        if (!daScrivere) {
            StatoComunicazione = StatoUscita;
            Scarica();
        }
    }
    ServiTaraturaSospesa();

    switch (StatoComunicazione) {
        case StatoConnesso:
            if (CutWrites::DaDire()) {
                // What a write the link cut left in the unit is said at the first poll after the reconnection, the
                // unit's values on the pages behind it, before any other request runs.
                LeggiBlocchiCiclici();
                DiScrittureInterrotte(true);
            } else if (RichiestaPendente != RicNessuna) {
                StatoComunicazione = StatoEsecuzioneRichiesta;
                {
                    WaitCursor attesa;
                    EseguiRichiesta();
                }
                StatoComunicazione = StatoConnesso;
            } else {
                LeggiBlocchiCiclici();
            }
            break;
        case StatoTaratura: EseguiTaratura(); break;
        case StatoScollegato: ServiScollegato(); break;
        default: break;
    }
}

void MDIFrm::DiScrittureInterrotte(bool collegata, bool chiusura) {
    const CutWrites::Giudizio g = CutWrites::Giudica(collegata, chiusura);
    // The unit holds the file whole: the caption names it again.
    if (!g.fileIntero.isEmpty()) {
        LoadedFile = ConfigFile::TitoloFile(g.fileIntero);
        ImpostaCaption(StatoComunicazione == StatoScollegato);
    }
    ScriviDiNuovo(g);
}

void MDIFrm::ScriviDiNuovo(const CutWrites::Giudizio& g) {
    if (!g.riscrivi) return;
    const ConfigFile::Riscrittura& file = *g.riscrivi;
    // As the file's own button does: the caption names the file the unit is about to hold. No unit was polled while
    // the question was up, so the write asks the cable first whether it still holds the unit the file is for.
    if (!ModMain::PostChange(file.codice, [&] { FileDaCaricare = file.path; }, nullptr)) return;
    riscritturaPer_ = Riscrittura{file.codice, g.riscriviPer};
    if (file.codice == RicCaricaFile) {
        LoadedFile = ConfigFile::TitoloFile(file.path);
        ImpostaCaption(false);
    }
}

void MDIFrm::MotivoRiconnessione(ModPipe::Perdita perdita) {
    // Only a unit the program works with can be lost; a reconnection asked for (a port chosen, a file written,
    // an update ended) needs no word and ends on the general page.
    const bool persa = perdita != ModPipe::Perdita::Nessuna && StatoComunicazione == StatoConnesso;
    mantieniPagina_ = persa;
    motivoRicerca_.clear();
    if (!persa) return;
    using StatusTexts::Testo;
    const QString ora = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    switch (perdita) {
        case ModPipe::Perdita::ProcessoRiavviato: motivoRicerca_ = StatusTexts::Messaggio(Testo::ProcessoRiavviato).arg(ora); break;
        case ModPipe::Perdita::ScritturaDaVerificare:
            motivoRicerca_ = StatusTexts::Messaggio(Testo::ScritturaDaVerificare).arg(ora);
            break;
        default:
            motivoRicerca_ = StatusTexts::Messaggio(Testo::UnitaMuta).arg(PortChoice::NomePorta(portaCollegata_), ora);
            break;
    }
}

void MDIFrm::ServiFlagAggiornaFirmware() {
    if (FlagAggiornaFirmware == 1) {
        FlagAggiornaFirmware = 0;
        WaitCursor attesa;
        if (PredisponiUpdateFirmware()) {
            StatoComunicazione = StatoAggiornamentoFirmware;
            frmFirmware->ApriPannello();
            Timer2->stop();
        }
    } else if (FlagAggiornaFirmware == 2) {
        FlagAggiornaFirmware = 0;
        FlagCollegamentoPerso = 1;
        frmFirmware->CmdCancel->setEnabled(false);
        frmFirmware->CmdOk->setEnabled(false);
        frmFirmware->CmdUpdate->setEnabled(true);
        Timer2->start();
    }
}

void MDIFrm::ServiTaraturaSospesa() {
    if (StatoComunicazione != StatoConnesso) return;
    // Offered once a connection has read the unit, its identity known; again only after a connection
    // to another unit (the installer may plug in the one the settings belong to). One question at a
    // time, the update first: not while an update waits to be finished on this unit, nor over the
    // notice that ends one.
    const bool primaAggiornamento = aggiornamentoInAttesa_ || ui::noticeOpen(FrmFirmware::ChiaveAvvisoFine());
    if (!primaAggiornamento && std::exchange(taraturaDaOffrire_, false)) {
        const IdentitaCentralina connessa = IdentitaDaTabella();
        if (taraturaOffertaA_ != connessa) {
            taraturaOffertaA_ = connessa;
            frmAutotuning->OffriTaraturaSospesa(FrmAutotuning::Occasione::Collegamento);
        }
    }
    if (TaraturaSospesa::FlagScrittura == TaraturaSospesa::NessunaScrittura) return;
    StatoComunicazione = StatoEsecuzioneRichiesta;
    {
        WaitCursor attesa;
        ScriviTaraturaSospesa();
    }
    StatoComunicazione = StatoConnesso;
}

void MDIFrm::ServiScollegato() {
    if (RichiestaPendente != RicNessuna) {
        Traccia("FrmMatrix.AbilitaTasti");
        frmMatrix->AbilitaTasti();
        switch (RichiestaPendente) {
            case RicCaricaFile: {
                const auto esito = CaricaFileScollegato(RicCaricaFile, FileDaCaricare);
                // A log's own configuration: the log's page says what was opened, once the log is shown.
                const bool delLog = ConfigFile::ConfigurazioneDelLog(FileDaCaricare, esito);
                if (esito == ConfigFile::Esito::Riuscito && PrimoAvvio != 1 && !delLog) BoxTesto(85);
                PrimoAvvio = 0;
                break;
            }
            case RicRipristinaMappe: {
                const auto esito = CaricaFileScollegato(RicRipristinaMappe, FileDaCaricare);
                Traccia("FrmMatrix.CambiaTipoGriglia");
                frmMatrix->CambiaTipoGriglia(PaginaAttiva);
                if (esito == ConfigFile::Esito::Riuscito) BoxTesto(85);
                break;
            }
            case RicSalvaFile: BoxTesto(86); break;
            default: break;   // nothing else is served without the unit
        }
        // The caption names the file the pages show now (none after a default configuration).
        ImpostaCaption(true);
        RichiestaPendente = RicNessuna;
    }
    if (FlagApriFileLogger == 1) {
        Traccia("FrmLogger.ApriFileLogger");
        frmLogger->ApriFileLogger();
        FlagApriFileLogger = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Connection

bool MDIFrm::CollegaCentralina() {
    // The hourglass is the main window's own, so that the Stop button keeps the arrow.
    setCursor(Qt::WaitCursor);
    frmSchermate->hide();
    frmGenerale->hide();
    frmBar->hide();
    frmCommutatore->hide();
    frmRicercaPorta->show();
    frmRicercaPorta->raise();
    frmRicercaPorta->Timer1->start();

    // Whatever happens, the pages come back and a page is selected.
    RicercaInCorso = true;
    AllUscita fine([this] {
        RicercaInCorso = false;
        unsetCursor();
        frmGenerale->show();
        frmSchermate->show();
        frmRicercaPorta->hide();
        frmRicercaPorta->Timer1->stop();
        if (std::exchange(mantieniPagina_, false)) {
            // Lost and looked for again: the installer goes on where they were.
            SelezioneScheda(PaginaAttiva);
        } else if (PaginaAttiva == PaginaMappaFasce) {
            SelezioneScheda(PaginaMappaFasce);
            frmSchermate->SSTab1->setTab(6);
        } else if (PaginaAttiva == PaginaMappaLibera) {
            SelezioneScheda(PaginaMappaLibera);
        } else {
            SelezioneScheda(PaginaGenerale);
            frmSchermate->SSTab1->setTab(0);
        }
    });

    FlagLavoraScollegato = 0;   // a stop asked before the search began is discarded
    // Without its communication program the program cannot reach any unit: it works without one
    // (the failure to start it has been reported) instead of searching for ever.
    if (!ModPipe::ProcessoComDisponibile()) {
        FlagLavoraScollegato = 1;
        return false;
    }

    PortChoice::SequenzaRicerca ricerca;
    ricerca.maxPorta = MaxPortaCom;
    ricerca.numeroImpostazioni = std::max<int32_t>(1, static_cast<int32_t>(ModBlck::ParametriLinea.size()));
    if (ModGlobFunct::FileEsiste(PathPortCom)) {
        if (const auto salvata = PortChoice::LeggiPortaSalvata(PathPortCom, MaxPortaCom)) {
            ricerca.porta = *salvata;
            ricerca.portaSalvata = true;
        }
    }
    frmFirmware->ElencaPorteDisponibili();

    int lettureFallite = 0;
    PortChoice::NoteRicerca note;
    note.ImpostaMotivo(std::exchange(motivoRicerca_, QString()));
    note.ImpostaPremessa(frmFirmware->TestoRicercaSospeso());
    // The port chosen for this connection is one whose device the search expects to find.
    const int32_t portaScelta = ricerca.portaSalvata ? ricerca.porta : -1;
    for (;;) {
        if (!frmRicercaPorta->Timer1->isActive()) frmRicercaPorta->Timer1->start();
        QString titolo;
        if (ricerca.passaggi < 6) {
            titolo = Lingue.Voce(48) + QStringLiteral(": ") + PortChoice::NomePorta(ricerca.porta);
        } else {
            titolo = Lingue.Voce(95);
            ricerca.passaggi = 6;
        }
        frmRicercaPorta->LblTitolo->setText(titolo);
        frmRicercaPorta->LblNote->setText(note.Testo());

        bool trovata = false;
        try {
            const size_t k = static_cast<size_t>(ricerca.impostazione);
            if (k < ModBlck::ParametriLinea.size())
                ModPipe::InviaComando(LineaParametri, ModBlck::ParametriLinea[k], ModBlck::AttesaPipe_usec);
            // The communication program waits for the unit as long as the settings allow, so a slow
            // unit is found (its default wait is shorter, and a restarted program forgets ours).
            BlockWriters::InviaAttesa(BlockWriters::AttesaNormaleMs());
            const int32_t esito = ModPipe::InviaComando(
                LineaApriPorta, ByteString(1, static_cast<char>(ricerca.porta)), ModBlck::AttesaPipe_usec);
            trovata = esito == EsitoOk && ModPipe::RispostaStato == 1;
            if (esito == EsitoOk)
                note.PortaProvata(ricerca.porta, ModPipe::RispostaPortaOccupata == 1,
                                  !trovata && ModPipe::RispostaDisturbata == 1);
        } catch (const std::exception&) {
            trovata = false;
        }

        if (FlagLavoraScollegato == 1 || FlagUscita == 1) return false;

        note.DispositivoProvato(ricerca.porta, trovata ? std::nullopt
                                                       : PortChoice::DispositivoMancante(ricerca.porta, portaScelta == ricerca.porta));
        if (!trovata) {
            note.NessunaRisposta(ricerca.porta);
            lettureFallite = 0;
            ricerca.Avanza();
            ModLingue::Attesa_usec(PausaTraTentativi_usec);
            continue;
        }

        frmRicercaPorta->LblTitolo->setText(Lingue.Voce(49));
        ModLingue::Attesa_usec(AttesaUnitaTrovata_usec);
        LettureCollegamento letture;
        int32_t esito = EsitoTimeout;
        std::string fallita;
        try {
            esito = LeggiTutto(letture, fallita);
        } catch (const std::exception&) {
            esito = EsitoTimeout;
        }
        if (esito != EsitoOk) {
            // A unit that answers but whose data cannot be read is said in words while the search goes on; an
            // update the installer asked to finish asks that unit who it is instead.
            note.LetturaFallita(ricerca.porta, fallita);
            frmRicercaPorta->LblNote->setText(note.Testo());
            if (const auto porta = note.PortaIlleggibile(); porta && frmFirmware->FinisciSuCentralinaIlleggibile(*porta)) return false;
            // A unit that answers the port but not the reads must not hold the search for ever.
            if (++lettureFallite >= MaxLettureFallitePerPorta) {
                lettureFallite = 0;
                ricerca.Avanza();
            }
            continue;
        }

        MemorizzaLetture(letture);
        frmRicercaPorta->LblTitolo->setText(Lingue.Voce(8));
        frmRicercaPorta->Timer1->stop();
        frmRicercaPorta->ShpReading->resize(
            geom::px(geom::widthTw(frmRicercaPorta->LblTitolo) - 90), frmRicercaPorta->ShpReading->height());
        for (int i = 0; i < 10; ++i) {
            frmRicercaPorta->ShpReading->setVisible(!frmRicercaPorta->ShpReading->isVisible());
            ModLingue::Attesa_usec(AttesaLampeggio_usec);
        }
        StatoComunicazione = StatoConnesso;
        PrimoAvvio = 0;
        portaCollegata_ = ricerca.porta;
        return true;
    }
}

void MDIFrm::VerificaVersioneFirmware(const ByteString& idImmagine, const ByteString& idCentralina, bool lettaOra) {
    // Without a usable image there is nothing to compare the unit with: its placeholder must not pass
    // for a newer or older firmware. The service page tells why no update is offered.
    if (idImmagine == IdFirmwareAssente) return;
    const int16_t Mi = LeggiFwVersione(idImmagine), mi = LeggiFwRevisione(idImmagine);
    const int16_t Mu = LeggiFwVersione(idCentralina), mu = LeggiFwRevisione(idCentralina);
    if (Mu < Mi || (Mu == Mi && mu < mi)) {
        // The tab's own handler brings up the service page, where the unit can be reflashed.
        frmSchermate->SSTab1->setTab(8);
        return;
    }
    if (Mu == Mi && mu == mi) return;
    // A search that ended without reading a unit (stopped, or the communication program gone) leaves the table
    // as it was: what it holds was not said by the unit on the cable now.
    if (!lettaOra) return;
    // The program closes for this unit: what a write the link cut left in the unit before it is said first.
    if (CutWrites::Aspetta()) DiScrittureInterrotte(CutWrites::DaDire(), true);
    prompt::show(Lingue.Voce(39) + QStringLiteral("\r\n") + Lingue.Voce(40), prompt::Buttons::Ok,
                 prompt::Icon::Critical, Lingue.Voce(0));
    FlagUscita = 1;
}

// ---------------------------------------------------------------------------------------------
// Polling, requests and writers

void MDIFrm::LeggiBlocchiCiclici() { BlockWriters::LeggiBlocchiCiclici(ContatorePolling); }

void MDIFrm::RichiestaFallita(WriteNotices::Text nonFatto) {
    // A request cut short by the communication program dying: the notice that says so names the change too,
    // one box for both.
    if (ModPipe::ProcessiTerminati != processiTerminatiPrima_ && !ModPipe::TestoRiavvio().isEmpty()) {
        ModPipe::AnnunciaRiavvio(WriteNotices::Message(nonFatto));
        return;
    }
    // The link's own words, then which change the unit did not get.
    prompt::show(Lingue.Voce(9) + QLatin1Char('\n') + WriteNotices::Message(nonFatto));
}

void MDIFrm::EseguiRichiesta() {
    int32_t codice = RichiestaPendente;
    AllUscita liberaSlot([&codice] {
        RunningRequest = RicNessuna;
        // A change left waiting behind a request the link cut stays in the slot: the reconnection drops it and says
        // so. Otherwise the slot is empty, and nothing of a waiting edit is handed over later.
        RichiestaPendente = codice;
        if (codice == RicNessuna) {
            ChangeAfterRead = RicNessuna;
            ModMain::ForgetWaitingEdits();
        }
    });
    // A change posted while a request ran is the next request: it runs right after it, before any read
    // can be posted in its place.
    while (codice != RicNessuna) {
        RunningRequest = codice;
        EseguiUna(codice);
        RunningRequest = RicNessuna;
        codice = RichiestaPendente = std::exchange(ChangeAfterRead, RicNessuna);
        // The link is lost: what waits was meant for the unit as it was, not for whichever the search finds.
        if (FlagCollegamentoPerso == 1) return;
    }
}

void MDIFrm::EseguiUna(int32_t codice) {
    processiTerminatiPrima_ = ModPipe::ProcessiTerminati;
    const int lavoro = ModBlck::SequenzaTipo;   // the sequence's parameters are used up by its run
    fallite_.clear();
    fileScritto_.reset();
    try {
        // An edit made with a page's keys hands over what it writes only now, all the steps made
        // while it waited included.
        ModMain::HandOverEdit(codice);
        if (!CutWrites::Scrive(codice)) {
            EseguiCodice(codice);
            for (int32_t parte : fallite_) RichiestaFallita(WriteNotices::NotDone(parte, lavoro));
            return;
        }
        // What the unit is to hold is taken before the write, which may leave the page's copy on what it
        // believes the unit took; a stop of the communication program meanwhile is said with what became of it.
        ModPipe::AvvisoRiavvioTrattenuto trattenuto;
        const CutWrites::Inizio inizio = CutWrites::Inizia(codice, lavoro);
        // The write is for the unit connected, or, offered again by a question, for the unit that question was about;
        // the link's gate keeps it from any other unit found on the cable.
        std::optional<Riscrittura> offerta;
        if (riscritturaPer_ && riscritturaPer_->codice == codice) offerta = std::exchange(riscritturaPer_, std::nullopt);
        ModPipe::CentralinaDellaScrittura cancello(ControlloStessaCentralina(offerta ? offerta->centralina : inizio.centralina),
                                                   offerta.has_value());
        EseguiCodice(codice);
        if (CutWrites::Fine(inizio, fallite_, fileScritto_, cancello.Rifiutata()) != CutWrites::Esito::DiOra) return;
        if (fileScritto_) prompt::show(Lingue.Voce(9));
        for (int32_t parte : fallite_) RichiestaFallita(WriteNotices::NotDone(parte, lavoro));
    } catch (const std::exception&) {
        // A fault ends the request at once, without a message; the slot is emptied all the same.
    }
}

void MDIFrm::EseguiCodice(int32_t codice) {
    // What failed of the request, said once it has run: now, or once the unit has been read again.
    auto fallita = [this, codice](int32_t parte = RicNessuna) { fallite_.push_back(parte != RicNessuna ? parte : codice); };
    switch (codice) {
        case RicLeggiBlocco3:
            // The rpm constant follows the cylinders and coils the unit now reports.
            if (BlockWriters::LeggiEDecodifica(BloccoConfigurazione) == EsitoOk) ModBlck::AggiornaCostanteGiri();
            // Every list shows what the unit holds after every read, whatever it showed before; not while
            // a change waits to run right after the read (the refresh after that change shows it).
            if (ChangeAfterRead == RicNessuna) {
                Traccia("FrmInjSet.AggiornaSelezioni(True)");
                frmInjSet->AggiornaSelezioni(true);
                if (PaginaAttiva == PaginaConfigurazione) {
                    Traccia("FrmConfig.AggiornaSelezioni");
                    frmConfig->AggiornaSelezioni();
                }
            }
            break;
        case RicCancellaErrori:
            if (!ModBlck::CancellaErrori()) fallita();
            break;
        case RicScriviBlocco3:
            if (!ScriviBlocco3()) fallita();
            break;
        case RicSalvaFile:
            // The caption names a file only once it holds the unit: a save that failed names nothing new.
            if (const QString salvato = ConfigFile::EseguiRichiestaSalvataggio(); !salvato.isEmpty()) {
                LoadedFile = ConfigFile::TitoloFile(salvato);
                ImpostaCaption(false);
            }
            break;
        case RicScriviMappa:
            if (ModBlck::ScriviMappa(ModBlck::MappaCorrezione, ModBlck::MappaCorrezioneUndo, ModBlck::ParametriMappa,
                                     ModBlck::ParametriMappaUndo))
                mappe::ParametriScritti();
            else
                fallita();
            RidisegnaMappa();
            break;
        case RicCommutazione:
            if (!ModBlck::EseguiCommutazione()) fallita();
            break;
        case RicSequenzaBlocco3:
            // The write's own gate (held by the dispatcher) keeps a restarted program from another car's unit.
            if (ModPipe::OperazioneLunga lunga; !ModBlck::EseguiSequenzaBlocco3()) fallita();
            if (PaginaAttiva == PaginaIniettori) {
                Traccia("FrmInjSet.AggiornaSelezioni(True)");
                frmInjSet->AggiornaSelezioni(true);
            } else if (PaginaAttiva == PaginaConfigurazione) {
                Traccia("FrmConfig.AggiornaSelezioni");
                frmConfig->AggiornaSelezioni();
            }
            break;
        case RicScriviBlocco6:
            if (!ModBlck::ScriviBlocco6()) fallita();
            // The page shows what the unit holds now (the grid keeps steps still waiting to be written).
            if (PaginaAttiva == PaginaConfigurazione) {
                Traccia("FrmConfig.AggiornaSelezioni");
                frmConfig->AggiornaSelezioni();
            }
            break;
        case RicScriviCompensazioni:
            if (!ModBlck::ScriviCompensazioni()) fallita();
            if (PaginaAttiva == PaginaCompensazioni) {
                Traccia("FrmCompensa.AggiornaTabelledaVettori");
                frmCompensa->AggiornaTabelledaVettori();
            }
            break;
        case RicScriviMappaObd:
            if (!ModBlck::ScriviMappaObd(ModBlck::MappaObd, ModBlck::MappaObdUndo)) fallita();
            Traccia("FrmMatrix.CaricaMatriceInGriglia(MappaObd)");
            frmMatrix->CaricaMatriceInGriglia(frmMatrix->GrdInj, ModBlck::MappaObd);
            Traccia("FrmMatrix.AbilitaTasti");
            frmMatrix->AbilitaTasti();
            break;
        case RicRipristinaMappe:
        case RicCaricaFile: {
            ModPipe::OperazioneLunga lunga;
            fileScritto_ = ConfigFile::EseguiRichiestaCaricamento(codice);
            if (fileScritto_->esito != ConfigFile::Esito::Riuscito && !LoadedFile.isEmpty()) {
                // The unit may not hold that file (or only part of it): the caption no longer names it.
                LoadedFile.clear();
                ImpostaCaption(false);
            }
            break;
        }
        case RicScriviBlocco5:
            if (!ScriviBlocco5(ModBlck::TramaBlocco5)) fallita();
            break;
        case RicScriviBlocco2:
            if (!ScriviBlocco2()) fallita();
            Traccia("FrmInjSet.AggiornaSelezioni(True)");
            frmInjSet->AggiornaSelezioni(true);
            if (PaginaAttiva == PaginaLambda) {
                Traccia("FrmConfLambda.AggiornaSelezioni");
                frmConfLambda->AggiornaSelezioni();
            } else if (PaginaAttiva == PaginaErrori) {
                // The diagnosis box shows what the unit now holds, also after a write it did not take.
                Traccia("FrmError.AggiornaAbilitazioni");
                frmError->AggiornaAbilitazioni();
            }
            break;
        case RicLeggiFreezeFrame:
            if (LeggiFreezeFrame() != EsitoOk) fallita();
            break;
        case RicAlimentazioneGpl:
        case RicAlimentazioneCng:
            if (CambiaAlimentazione(codice) == ConfigFile::Esito::Fallito) fallita();
            Traccia("FrmConfig.AggiornaSelezioni");
            frmConfig->AggiornaSelezioni();
            break;
        case RicScriviEmulazione:
            if (!ModEmula::ScriviModificheEmulazione()) fallita();
            Traccia("FrmConfLambda.AggiornaSelezioni");
            frmConfLambda->AggiornaSelezioni();
            break;
        case RicScriviBlocco3Emulazione:
            if (!ScriviBlocco3()) fallita();
            if (!ModEmula::ScriviModificheEmulazione()) fallita(RicScriviEmulazione);
            Traccia("FrmConfLambda.AggiornaSelezioni");
            frmConfLambda->AggiornaSelezioni();
            break;
        default: fallita(); break;
    }
}

void MDIFrm::RidisegnaMappa() {
    if (PaginaAttiva == PaginaParametri) {
        Traccia("FrmParam.AggiornaSelezioni");
        frmParam->AggiornaSelezioni();
    } else if (frmMatrix->ChkAbilitaAll->isChecked()) {
        // Both maps summed, in the band grid only; the free grid is left as it is.
        if (frmMatrix->TipoMat == 0) {
            Traccia("FrmMatrix.CaricaMatriceInGrigliaAll");
            frmMatrix->CaricaMatriceInGrigliaAll(frmMatrix->GrdInj, ModBlck::MappaCorrezione, ModBlck::MappaObd);
        }
    } else {
        Traccia("FrmMatrix.CaricaMatriceInGriglia(MappaCorrezione)");
        frmMatrix->CaricaMatriceInGriglia(frmMatrix->GrdInj, ModBlck::MappaCorrezione);
    }
    Traccia("FrmMatrix.AbilitaTasti");
    frmMatrix->AbilitaTasti();
}

bool MDIFrm::ScriviBlocco3() {
    const bool ok = BlockWriters::ScriviListaModifiche(BloccoConfigurazione, EcuScriviBlocco3, ModBlck::ModificheBlocco3);
    // The rpm constant follows the table's block 3 also after a write that failed late: the table
    // then holds what the unit read back.
    ModBlck::CostanteGiri =
        ModBlck::CalcolaCostanteGiri(Elemento(BloccoConfigurazione, 1), Elemento(BloccoConfigurazione, 0));
    if (ok) Elemento(BloccoConfigurazione, 33) |= 0x40;
    // Also after a failure: the page then shows the unit's values rather than the edit it did not take.
    RidisegnaDopoBlocco3();
    return ok;
}

void MDIFrm::RidisegnaDopoBlocco3() {
    if (PaginaAttiva == PaginaIniettori) {
        Traccia("FrmInjSet.AggiornaSelezioni(True)");
        frmInjSet->AggiornaSelezioni(true);
    } else if (PaginaAttiva == PaginaConfigurazione) {
        Traccia("FrmConfig.AggiornaSelezioni");
        frmConfig->AggiornaSelezioni();
        Traccia("FrmConfig.SelezionaSensoreLivello");
        frmConfig->SelezionaSensoreLivello();
        Traccia("FrmConfig.CaricaSoglieLivello");
        frmConfig->CaricaSoglieLivello();
    }
}

bool MDIFrm::ScriviBlocco2() {
    return BlockWriters::ScriviListaModifiche(BloccoStato, EcuScriviBlocco2, ModBlck::ModificheBlocco2);
}

bool MDIFrm::ScriviBlocco5(const ByteString& trama) {
    return BlockWriters::ScriviBlocco5(trama, [this] {
        Traccia("FrmAbout.VisualizzaDatiCentralina");
        frmAbout->VisualizzaDatiCentralina(RispostaBlocco(BloccoFirmware), IdFirmwareImmagine);
    });
}

int32_t MDIFrm::LeggiFreezeFrame() { return BlockWriters::LeggiFreezeFrame(); }

ConfigFile::Esito MDIFrm::CaricaFileScollegato(int32_t codice, const QString& path) {
    return ConfigFile::CaricaFileScollegato(codice, path);
}

ConfigFile::Esito MDIFrm::CambiaAlimentazione(int32_t codice) { return ConfigFile::CambiaAlimentazione(codice); }

// ---------------------------------------------------------------------------------------------
// Pages

void MDIFrm::SelezioneScheda(int32_t pagina) {
    PaginaAttiva = pagina;
    TwoRowTabStrip* tab = frmSchermate->SSTab1;
    tab->setTabsPerRow(6);
    tab->setTabs(11);
    for (int i = 0; i <= 10; ++i) tab->setTabVisible(i, true);
    frmSchermate->MostraPagina(pagina);   // the strip always shows the page in view
    const bool scollegato = StatoComunicazione == StatoScollegato;

    if (pagina == PaginaGenerale) {
        frmGenerale->show();
        Traccia("FrmGenerale.AggiornaSelezioni");
        frmGenerale->AggiornaSelezioni();
    } else {
        frmGenerale->hide();
    }

    if (pagina == PaginaLogger) {
        frmLogger->show();
        frmLogger->OptRun[0]->setEnabled(!scollegato);
        frmLogger->OptRun[1]->setEnabled(!scollegato);
        if (scollegato) frmLogger->OptRun[1]->setChecked(true);
    } else {
        frmLogger->hide();
    }

    if (pagina == PaginaConfigurazione) {
        if (!scollegato) RichiediComando(RicLeggiBlocco3);
        Traccia("FrmConfig.CaricaLingua");
        frmConfig->CaricaLingua();
        Traccia("FrmConfig.AggiornaSelezioni");
        frmConfig->AggiornaSelezioni();
        Traccia("FrmConfig.SelezionaSensoreLivello");
        frmConfig->SelezionaSensoreLivello();
        Traccia("FrmConfig.CaricaSoglieLivello");
        frmConfig->CaricaSoglieLivello();
        frmConfig->LblTempoSeqInj->setVisible(true);
        frmConfig->CmbTempoSeqInj->setVisible(true);
        frmConfig->CmbTipoSensMap->setEnabled(true);
        frmConfig->CmbDissuasore->setVisible(true);
        frmConfig->LblDissuasore->setVisible(true);
        frmConfig->show();
    } else {
        frmConfig->hide();
    }

    if (pagina == PaginaParametri) {
        Traccia("FrmParam.CaricaLingua");
        frmParam->CaricaLingua();
        Traccia("FrmParam.AggiornaSelezioni");
        frmParam->AggiornaSelezioni();
        frmParam->optionHigh[2]->setVisible(true);
        frmParam->lblValoreContr->setVisible(true);
        frmParam->cmbValoreContr->setVisible(true);
        frmParam->show();
    } else {
        frmParam->hide();
    }

    if (pagina == PaginaIniettori) {
        Traccia("FrmInjSet.CaricaLingua");
        frmInjSet->CaricaLingua();
        if (!scollegato) RichiediComando(RicLeggiBlocco3);
        frmInjSet->show();
        Traccia("FrmInjSet.AggiornaSelezioni(True)");
        frmInjSet->AggiornaSelezioni(true);
        frmInjSet->FrmCmbMinOn->setVisible(true);
        frmInjSet->FrmAbilita->setVisible(true);
        frmInjSet->FrmTipoInj->setVisible(true);
        for (int i = 0; i < 8; ++i) {
            frmInjSet->CmbSelect[i]->setVisible(true);
            frmInjSet->LblTimeCor[i]->setVisible(true);
            frmInjSet->HScrTime[i]->setVisible(true);
            frmInjSet->CmdDefaultTime[i]->setVisible(true);
        }
        frmInjSet->LblEnricht->setVisible(true);
    } else {
        frmInjSet->hide();
    }

    if (pagina == PaginaServizio) {
        frmFirmware->show();
        Traccia("FrmFirmware.SettaPortaDiComunicazione");
        frmFirmware->SettaPortaDiComunicazione(ModPipe::RispostaPorta);
        Traccia("FrmFirmware.CaricaVersioneCentralina");
        frmFirmware->CaricaVersioneCentralina(RispostaBlocco(BloccoFirmware), IdFirmwareImmagine);
        Traccia("FrmAbout.VisualizzaDatiCentralina");
        frmAbout->VisualizzaDatiCentralina(RispostaBlocco(BloccoFirmware), IdFirmwareImmagine);
    } else {
        frmFirmware->hide();
    }

    if (pagina == PaginaErrori) {
        frmError->GrdErr->setVisible(true);
        frmError->GrdFrz->setVisible(false);
        frmError->show();
        Traccia("FrmError.AggiornaAbilitazioni");
        frmError->AggiornaAbilitazioni();
    } else {
        frmError->hide();
    }

    if (pagina == PaginaMappaFasce || pagina == PaginaMappaLibera) {
        Traccia("FrmMatrix.CambiaTipoGriglia");
        frmMatrix->CambiaTipoGriglia(pagina);
        frmMatrix->show();
    } else {
        frmMatrix->hide();
    }

    if (pagina == PaginaCompensazioni) {
        frmCompensa->FrmGrdPres->setVisible(true);
        Traccia("FrmCompensa.CaricaLingua");
        frmCompensa->CaricaLingua();
        Traccia("FrmCompensa.AggiornaTabelledaVettori");
        frmCompensa->AggiornaTabelledaVettori();
        frmCompensa->show();
    } else {
        frmCompensa->hide();
    }

    if (pagina == PaginaTaratura) frmAutotuning->show();
    else frmAutotuning->hide();

    if (pagina == PaginaLambda) {
        frmConfLambda->show();
        Traccia("FrmConfLambda.AggiornaSelezioni");
        frmConfLambda->AggiornaSelezioni();
    } else {
        frmConfLambda->hide();
    }

    const bool conBarra = (pagina >= PaginaConfigurazione && pagina <= PaginaMappaFasce) || pagina == PaginaMappaLibera;
    if (conBarra) {
        frmBar->show();
        frmCommutatore->show();
        frmBar->raise();
        frmCommutatore->raise();
        // The lambda page shows the two lambda outputs where the other pages show the temperatures.
        const bool lambda = pagina == PaginaLambda;
        for (QWidget* w : std::initializer_list<QWidget*>{frmBar->TxtBarLamOut, frmBar->TxtBarLamOut1,
                                                          frmBar->LblBarLamOut, frmBar->LblBarLamOut1})
            w->setVisible(lambda);
        for (QWidget* w : std::initializer_list<QWidget*>{frmBar->TxtBarlTGa, frmBar->TxtBarlTVa, frmBar->LblBarlTGa,
                                                          frmBar->LblBarlTVa})
            w->setVisible(!lambda);
    } else {
        frmBar->hide();
        frmCommutatore->hide();
    }
}

void MDIFrm::Timer2_Timer() {
    if (Timer2Occupato == 1) return;
    Timer2Occupato = 1;
    AllUscita rilascia([this] { Timer2Occupato = 0; });
    // The refresh runs no message loop of its own: a 50 ms tick dispatched from inside it would hold this
    // guard (and the toolkit's own hold on this timer) for as long as the tick lasts, and an autotuning
    // run started by such a tick would leave the status bar and the switch panel frozen for the whole run.
    auto barraECommutatore = [this] {
        frmBar->VisulizzaBarraVariabili();
        frmCommutatore->VisualizzaStatoCommutatore();
    };
    switch (PaginaAttiva) {
        case PaginaGenerale:
            frmGenerale->VisualizzazioneBarreTempoInj();
            frmGenerale->AggiornaStatoEcu();
            frmGenerale->VisualizzaStatoCommutatore();
            break;
        case PaginaConfigurazione:
            barraECommutatore();
            frmConfig->CaricaLivelliAttuale();
            break;
        case PaginaParametri: barraECommutatore(); break;
        case PaginaCompensazioni:
            frmCompensa->VisualizzaPuntoTabella();
            barraECommutatore();
            break;
        case PaginaLambda:
            frmConfLambda->AggiornaVisualizzazioni();
            frmCommutatore->VisualizzaStatoCommutatore();
            frmBar->VisulizzaBarraVariabili();
            break;
        case PaginaTaratura:
            frmCommutatore->VisualizzaStatoCommutatore();
            frmBar->VisulizzaBarraVariabili();
            break;
        case PaginaMappaFasce:
        case PaginaMappaLibera:
            frmMatrix->VisualizzaPuntoMatrice(Elemento(BloccoMisure, 49), Elemento(BloccoMisure, 48));
            barraECommutatore();
            break;
        case PaginaErrori:
            frmError->VisualizzaErrori();
            frmError->AggiornaVisualizzazioniFreeze();
            break;
        case PaginaIniettori:
            frmInjSet->AggiornaTempiInj();
            frmInjSet->RichiediAggiornamentoBlocco3();
            break;
        default: break;
    }
}

void MDIFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    MDIForm_Resize();
}

void MDIFrm::MDIForm_Resize() {
    using geom::place;
    const double W = geom::widthTw(this) + BordiOrizzontaliTw;
    const double H = geom::heightTw(this) + BordiVerticaliTw;
    if (W < 11700 || H < 8700) return;   // a smaller window keeps the last layout

    auto sinistra = [](const QWidget* w) { return static_cast<double>(geom::twips(w->x())); };
    auto alto = [](const QWidget* w) { return static_cast<double>(geom::twips(w->y())); };
    auto largo = [](const QWidget* w) { return static_cast<double>(geom::widthTw(w)); };
    auto altezza = [](const QWidget* w) { return static_cast<double>(geom::heightTw(w)); };

    // The strip about an unfinished update runs along the top: the tab strip, the pages and the
    // unit-information page laid over them all start below it.
    const double larghezzaSchermate = W - 30 - 225;
    place(frmSchermate, 30, 30 + PostoPerAvviso(larghezzaSchermate), larghezzaSchermate, FrmSchermate::AltezzaProgetto);
    // The pages end 60 twips above the client area's bottom; so does the status bar, whose border would
    // otherwise touch the window's edge, and the switch beside it.
    const double fondoPagine = H - BordiVerticaliTw - 60;
    const double larghezzaCommutatore = largo(frmCommutatore);
    const double sinistraCommutatore = W - larghezzaCommutatore - 285;
    place(frmBar, 90, fondoPagine - altezza(frmBar), W - larghezzaCommutatore - 570, altezza(frmBar));
    place(frmCommutatore, sinistraCommutatore, alto(frmBar) + 150, larghezzaCommutatore, altezza(frmCommutatore));

    const double sS = sinistra(frmSchermate), tS = alto(frmSchermate), wS = largo(frmSchermate), hS = altezza(frmSchermate);
    const double sG = sS + 60, tG = tS + hS, wG = wS - 120;
    const double hG = fondoPagine - tG;
    const double hConBarra = alto(frmBar) - 30 - (hS + tS + 30);
    place(frmGenerale, sG, tG, wG, hG);
    for (QWidget* w : std::initializer_list<QWidget*>{frmConfig, frmMatrix, frmCompensa, frmAutotuning, frmConfLambda,
                                                      frmParam})
        place(w, sG, tG, wG, hConBarra);
    for (QWidget* w : std::initializer_list<QWidget*>{frmLogger, frmInjSet, frmError, frmAbout, frmFirmware})
        place(w, sG, tG, wG, hG);
    place(frmRicercaPorta, 30, tG, W - 210, hG);
    frmFirmware->PosizionaAbout();
}

void MDIFrm::AggiornaAvvisoAggiornamento() {
    // The record's own unit, or one that cannot be told from it: it may run without its own data until
    // the update is finished.
    QString testo = frmFirmware->TestoAvvisoSospeso();
    aggiornamentoInAttesa_ = !testo.isEmpty();
    // Settings an unfinished autotuning run saved, waiting for the unit connected.
    if (const QString taratura = TaraturaSospesa::Avviso(); !taratura.isEmpty())
        testo += (testo.isEmpty() ? QString() : QStringLiteral("\n")) + taratura;
    if (testo == LblAggiornamentoSospeso->text() && LblAggiornamentoSospeso->isHidden() == testo.isEmpty()) return;
    LblAggiornamentoSospeso->setText(testo);
    LblAggiornamentoSospeso->setVisible(!testo.isEmpty());
    MDIForm_Resize();
}

double MDIFrm::PostoPerAvviso(double larghezza) {
    if (!LblAggiornamentoSospeso || LblAggiornamentoSospeso->isHidden()) return 0;
    const int altezza = LblAggiornamentoSospeso->heightForWidth(geom::px(larghezza)) + 2;
    geom::place(LblAggiornamentoSospeso, 30, 30, larghezza, geom::twips(altezza));
    LblAggiornamentoSospeso->raise();
    // The pages below it end where they did: the window keeps its size.
    return geom::twips(altezza) + 30;
}

QMargins MDIFrm::CorniceStimata() {
    // A title bar a little taller than most desktops draw, and thin borders.
    return {4, 32, 4, 4};
}

QRect MDIFrm::GeometriaNelloSchermo(const QRect& libero, const QMargins& cornice) {
    const QRect interno = libero.marginsRemoved(cornice);
    const QSize dimensione = DimensioneProgetto.boundedTo(interno.size());
    // Centred in the room the frame leaves (at its top left where there is no room to spare).
    const QPoint angolo(interno.left() + (interno.width() - dimensione.width()) / 2,
                        interno.top() + (interno.height() - dimensione.height()) / 2);
    return {angolo, dimensione};
}

void MDIFrm::MostraNelloSchermo() {
    const QScreen* schermo = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!schermo) {
        show();
        return;
    }
    const QRect g = GeometriaNelloSchermo(schermo->availableGeometry(), CorniceStimata());
    setGeometry(g);
    if (g.size() == DimensioneProgetto) show();
    else showMaximized();
}
