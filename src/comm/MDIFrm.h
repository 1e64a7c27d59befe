// The main window: it hosts every page, and its two timers drive the whole program. Timer1 (50 ms)
// is the communication state machine (connection, polling, requests, unconnected work, autotuning,
// firmware update, exit); Timer2 (100 ms) refreshes the page in view from the block table.
#pragma once
#include "comm/ConfigFile.h"
#include "comm/CutWrites.h"
#include "link/IdentitaCentralina.h"
#include "link/ModPipe.h"
#include "platform/Timer.h"
#include "startup/ModGlobFunct.h"
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class FrmAbout;
class FrmAutotuning;
class FrmBar;
class FrmCommutatore;
class FrmCompensa;
class FrmConfLambda;
class FrmConfig;
class FrmError;
class FrmFirmware;
class FrmGenerale;
class FrmInjSet;
class FrmLogger;
class FrmMatrix;
class FrmParam;
class FrmRicercaPorta;
class FrmSchermate;
class QLabel;
namespace WriteNotices {
enum class Text : int;
}

class MDIFrm : public QWidget {
    Q_OBJECT
public:
    // Builds the window and everything in it (MDIForm_Load) and starts both timers.
    explicit MDIFrm(QWidget* parent = nullptr);
    ~MDIFrm() override;

    // The one main window, or null before it exists and after it is gone.
    static MDIFrm* Istanza();

    // " [" & title of the configuration file last opened or saved & "] ", or empty; ends the caption.
    QString LoadedFile;

    // The sixteen page windows, created once and kept for the whole run.
    FrmSchermate* frmSchermate = nullptr;
    FrmCommutatore* frmCommutatore = nullptr;
    FrmBar* frmBar = nullptr;
    FrmGenerale* frmGenerale = nullptr;
    FrmRicercaPorta* frmRicercaPorta = nullptr;
    FrmConfig* frmConfig = nullptr;
    FrmLogger* frmLogger = nullptr;
    FrmInjSet* frmInjSet = nullptr;
    FrmMatrix* frmMatrix = nullptr;
    FrmError* frmError = nullptr;
    FrmAbout* frmAbout = nullptr;
    FrmFirmware* frmFirmware = nullptr;
    FrmCompensa* frmCompensa = nullptr;
    FrmAutotuning* frmAutotuning = nullptr;
    FrmConfLambda* frmConfLambda = nullptr;
    FrmParam* frmParam = nullptr;

    // A strip above the tab strip and the pages, on every page, while the unit connected is (or cannot be
    // told from) the one an unfinished firmware update belongs to: it says the unit waits for its data
    // until the update is finished.
    QLabel* LblAggiornamentoSospeso = nullptr;
    // Shows or hides that strip for the unit connected now and the record on disk.
    void AggiornaAvvisoAggiornamento();

    platform::Timer* Timer1 = nullptr;   // 50 ms
    platform::Timer* Timer2 = nullptr;   // 100 ms
    // Re-entry guards: 1 while the handler runs (the waits inside it let timers fire again).
    uint8_t Timer1Occupato = 0;
    uint8_t Timer2Occupato = 0;
    // Polls since the start: block 2 at 0 and 5, block 4 after 9 (never reset by a reconnection).
    uint8_t ContatorePolling = 0;

    // ---- The state machine and the page refresh
    void Timer1_Timer();
    void Timer2_Timer();

    // Why the window is asked to close: the user (close box, system menu) or the program itself.
    enum class MotivoChiusura { Utente, Programma };
    // True when the close is refused.
    bool MDIForm_QueryUnload(MotivoChiusura motivo);

    // ---- Pages
    // The only way to change the page in view.
    void SelezioneScheda(int32_t pagina);
    // Docks the tab strip, the status bar, the switch panel and the pages in the client area.
    void MDIForm_Resize();
    // The designed client size, taken on a screen with room for it and its frame.
    static constexpr QSize DimensioneProgetto{1100, 820};
    // The frame (title bar and borders) a desktop puts around a window, as the layout counts it
    // before the window manager has framed the window.
    static QMargins CorniceStimata();
    // The client area of the window on a screen whose free area (the screen less its taskbar) is
    // `libero`, framed by `cornice`: the designed size where it fits with its frame, else as much as the
    // free area leaves; placed so that the whole frame lies inside the free area.
    static QRect GeometriaNelloSchermo(const QRect& libero, const QMargins& cornice);
    // Shows the window on its screen as above; maximized where the designed size does not fit (a window
    // manager that maximizes then fills the free area exactly, one that does not keeps the fitted size).
    void MostraNelloSchermo();
    // Dictionary text 0, the version text, text 7 while unconnected, LoadedFile.
    void ImpostaCaption(bool scollegato);
    // Enables or disables leaving the page: the tab strip's tabs and the switch panel.
    void AbilitaNavigazione(bool abilita);
    // Re-texts the windows after a language change, in the order the language switch needs.
    void RicaricaLingua();

    // ---- What the tick runs
    // The port search and the reading of the unit found; true once the unit has been read and connected.
    bool CollegaCentralina();
    // Compares the unit's firmware with the image's after a connection: an older unit brings up the service page,
    // a newer one closes the program. `lettaOra`: the identification was read from the unit by the connection
    // that just ran. One left in the table from before (the last unit's, or a file's opened offline) still
    // brings up the service page, but never closes the program: no unit said it now.
    void VerificaVersioneFirmware(const ByteString& idImmagine, const ByteString& idCentralina, bool lettaOra);
    void LeggiBlocchiCiclici();
    void EseguiRichiesta();
    bool ScriviBlocco3();
    bool ScriviBlocco2();
    bool ScriviBlocco5(const ByteString& trama);
    int32_t LeggiFreezeFrame();
    ConfigFile::Esito CaricaFileScollegato(int32_t codice, const QString& path);
    ConfigFile::Esito CambiaAlimentazione(int32_t codice);
    // The calibration run; always ends in StatoConnesso.
    void EseguiTaratura();

    // Consecutive failed reads on one port and line setting after which the search moves on.
    static constexpr int MaxLettureFallitePerPorta = 3;
    // Pauses of the port search, microseconds (tests shorten them): after a port that did not answer
    // (so that a search over absent ports does not spin), after the unit answered, and per blink of
    // the bar once everything was read.
    double PausaTraTentativi_usec = 20000;
    double AttesaUnitaTrovata_usec = 500000;
    double AttesaLampeggio_usec = 100000;

    // Told the name of every page method the main window calls ("FrmConfig.AggiornaSelezioni"),
    // just before the call; tests watch the refresh order with it.
    std::function<void(const QString&)> OsservatoreChiamate;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MDIForm_Load();
    void Tick();
    // What the reconnection about to run says first, and where it ends, by why the link asked for it.
    void MotivoRiconnessione(ModPipe::Perdita perdita);
    // Says what the writes the link cut left in the unit (`collegata`: it has been read again); names a file the
    // unit holds whole in the caption again, and writes a file again where the installer chose so.
    // `chiusura`: the program ends, so all is said in one box and nothing is offered.
    void DiScrittureInterrotte(bool collegata, bool chiusura = false);
    void ScriviDiNuovo(const CutWrites::Giudizio& g);
    void ServiFlagAggiornaFirmware();
    void ServiScollegato();
    void Scarica();
    // A close asked by the user while an autotuning run is armed or running: said, then the run is
    // stopped and restores the unit before the window closes. True: the close waits (or was refused).
    bool ChiusuraDuranteTaratura();
    void ChiudiLinea();
    // Runs one request and says how it ended: at once, or, where the unit may hold any part of a write, once the
    // unit has been read again.
    void EseguiUna(int32_t codice);
    void EseguiCodice(int32_t codice);
    // The failure box of a request: the link's words, then what the unit did not get.
    void RichiestaFallita(WriteNotices::Text nonFatto);
    void RidisegnaDopoBlocco3();
    void RidisegnaMappa();
    // Lays the strip about an unfinished update along the top of the window; the height (twips) it takes
    // from what lies below it, 0 when it is hidden.
    double PostoPerAvviso(double larghezza);
    void Traccia(const char* chiamata);

    // A reconnection because the link lost the unit: what the search says first of why it looks again, and
    // whether the page the installer was on comes back afterwards (else the general page, as after any
    // connection). The port the unit was last connected on names it.
    QString motivoRicerca_;
    bool mantieniPagina_ = false;
    int32_t portaCollegata_ = 0;

    // What failed of the request running (the request, or the part of it that failed), and the configuration
    // file it wrote, if it wrote one.
    std::vector<int32_t> fallite_;
    std::optional<ConfigFile::ScritturaFile> fileScritto_;

    // A configuration file the installer chose, in a question, to write again, and the unit it is for.
    struct Riscrittura {
        int32_t codice;
        IdentitaCentralina centralina;
    };
    std::optional<Riscrittura> riscritturaPer_;

    bool chiusuraDalProgramma_ = false;
    // The window manager asked the window to close while a box held it (the toolkit drops that request): the
    // close goes on once no box does.
    bool chiusuraRimandata_ = false;
    int processiTerminatiPrima_ = 0;   // ModPipe::ProcessiTerminati when the request began
    bool sospesoAnnunciato_ = false;   // an unfinished firmware update has been looked for at start-up

    // The settings an unfinished autotuning saved: offered once a unit is connected, and written back
    // here when the installer asks for it.
    void ServiTaraturaSospesa();
    bool taraturaDaOffrire_ = false;                       // a connection has just read a unit
    bool aggiornamentoInAttesa_ = false;                   // the strip says an update waits on the unit connected
    std::optional<IdentitaCentralina> taraturaOffertaA_;   // the unit they were last offered to
};
