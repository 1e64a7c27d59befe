// The data-logger page (page 12): recording with a live sweep, a saved or opened log shown page by
// page with its cursor, the eight traces' controls, and saving and opening logs.
#pragma once
#include "lingue/ClsLingue.h"
#include "pages/logger/LoggerLogic.h"
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <array>
#include <vector>

class ImageBox;
class QFrame;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class Shape;
namespace platform {
class Timer;
}

// The plot: a black picture the page draws on in twips, kept off screen and shown as it stands, with
// the cursor line over it. Reports the mouse moving over it (x in twips).
class PlotLogger : public QWidget {
    Q_OBJECT
public:
    explicit PlotLogger(QWidget* parent = nullptr);

    // Sizes the picture (cleared) to the widget's size.
    void Dimensiona();
    double LarghezzaTw() const;
    double AltezzaTw() const;

    void Cls();
    // Drawing in twips; each call marks what it changed, Mostra() repaints just that.
    void Linea(double x1, double y1, double x2, double y2, uint32_t colore);
    // Many lines of one colour at once (x1, y1, x2, y2 each).
    void Linee(const std::vector<std::array<double, 4>>& linee, uint32_t colore);
    void Punto(double x, double y, uint32_t colore);
    void Riempi(double x1, double x2, uint32_t colore);   // a band across the whole height
    void Mostra();

    // The cursor line LneCursor (x in twips), drawn over the picture.
    double CursoreX() const { return cursoreX_; }
    void SetCursoreX(double x);
    void SetCursoreVisibile(bool visibile);
    bool CursoreVisibile() const { return cursoreVisibile_; }

    const QImage& Immagine() const { return canvas_; }

signals:
    void movimento(double xTw);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void Segna(const QRectF& r);

    QImage canvas_;
    QRect sporco_;
    double cursoreX_ = 0;
    bool cursoreVisibile_ = true;
};

// A trace label: reports which mouse button went down on it.
class EtichettaTraccia : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void premuta(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class FrmLogger : public QWidget {
    Q_OBJECT
public:
    explicit FrmLogger(QWidget* parent = nullptr);
    // The dictionary's section of the page's own messages.
    static SezioneLetta SezioneMessaggiPropri();

    // ---- Controls
    QFrame* Frame1 = nullptr;   // the buttons; disabled while a page is drawn or a file read or written
    std::array<QRadioButton*, 2> OptRun{};   // Run (0) and Stop (1)
    QPushButton* CmdOpen = nullptr;
    QPushButton* CmdSaveLogOsc = nullptr;
    QPushButton* CmdEsporta = nullptr;   // always hidden
    QPushButton* CmdPrev = nullptr;
    QPushButton* CmdNext = nullptr;
    QPushButton* CmdZin = nullptr;
    QPushButton* CmdZOut = nullptr;
    QPushButton* CmdZoomIn = nullptr;
    QPushButton* CmdZoomOut = nullptr;
    QPushButton* CmdUp = nullptr;
    QPushButton* CmdDw = nullptr;
    QPushButton* CmdReset = nullptr;
    QLabel* LblTime = nullptr;
    PlotLogger* Pct = nullptr;
    std::array<QLabel*, logger::NumTracce> LblFreccia{};
    std::vector<QLabel*> LblRifTempo;
    std::array<EtichettaTraccia*, logger::NumTracce> LblSignal{};
    std::array<ImageBox*, logger::NumTracce> PctMostra{};
    QListWidget* LstVar = nullptr;
    QScrollBar* ScrlTime = nullptr;
    QLabel* LblTempoScroll = nullptr;
    QLabel* LblBarra = nullptr;
    Shape* ShpBarra = nullptr;
    Shape* Shape1 = nullptr;

    // ---- State
    logger::Tracce TracceOscillo{};
    std::vector<GrandezzaOscillo> ListaGrandezze;
    CampioniLogger Campioni{0};
    int32_t ScalaTempi = 100;
    int32_t TempoInizioPagina = 0;
    int32_t IndiceInizioPagina = 0;
    int32_t LimiteDestroPagina = 0;
    logger::StatoSweep Sweep;
    std::vector<int32_t> PosizioniPagina{logger::MargineSinistro};
    int16_t TracciaSelezionata = 0;
    int IndiceSezione = 0;
    bool InAggiornamentoLista = false;
    bool InAggiornamentoScroll = false;
    int32_t IndiceScroll = 0;
    int32_t ValoreScrollPrecedente = 0;
    // Longest wait for another page's request to leave the slot before a log is opened, ms.
    int AttesaMassimaRichiesta_ms = 10000;

    // ---- Called by the main window and the decoder
    void DrawLineeRunMode();
    void CaricaLingua();
    void ApriFileLogger();
    // Whether a recording not saved yet (running, or stopped with Save enabled) may be thrown away:
    // true when there is none, else the user's answer to the same question Run and Open ask.
    bool ScartoRegistrazioneConsentito();

    // ---- The page
    void PlottaPuntiniRunTime(int32_t inizioBanda);
    void DisegnaPagina();
    void AggiornaCursore(double x);
    // The labels name their traces without a value, and no cursor time shows: nothing read yet.
    void SenzaLetture();
    void SelezionaTraccia(int n);
    // Writes the set-up file; says so once when it cannot.
    void SalvaSetUpOscillo();
    void Form_Resize();

    // ---- Handlers
    void OptRun_Click(int index);
    void CmdSaveLogOsc_Click();
    void CmdOpen_Click();
    void CmdNext_Click();
    void CmdPrev_Click();
    void CmdZin_Click();
    void CmdZOut_Click();
    void CmdZoomIn_Click();
    void CmdZoomOut_Click();
    void CmdUp_Click();
    void CmdDw_Click();
    void CmdReset_Click();
    void PctMostra_Click(int k);
    void LblSignal_MouseDown(int k, Qt::MouseButton button);
    void LstVar_Click();
    void ScrlTime_Scroll(int valore);
    void ScrlTime_Change(int valore);
    void ScrlTime_KeyUp();

    // Whether a page drawing is under way (the sweep waits for it).
    bool DisegnoInCorso() const { return disegnoInCorso_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Load();
    void CreaControlli();
    void LayoutPannello();
    void LayoutEtichette();
    void Stop();
    void CambiaScalaTempi(const logger::CambioScala& c);
    void CambiaZoom(int32_t (*regola)(int32_t grandezza, int32_t zoom));
    void SpostaBase(int32_t (*regola)(int32_t offset));
    void DisegnaPaginaUnaVolta();
    void MostraEtichetteTempo(const std::vector<logger::EtichettaTempo>& etichette);
    void ColoraEtichetta(int k, bool selezionata);
    void ColoraFreccia(int k);
    void AggiornaOcchio(int k);
    void MostraPagina(int32_t inizio, int32_t indice);
    void ImpostaScroll(int32_t valore);
    void MostraBarra(bool visibile);
    ModOscillo::Avanzamento Barra();
    // Reads the log into the samples: whether the file was a log, and whether it ends early (cut short).
    ModOscillo::LogLetto LeggiLog(const QString& path);
    void MostraLogLetto(double xCursore);
    void CompletaApertura();
    // One box for what loading the trace set-up and the quantity list found wrong; `tracceSenzaNome` are the
    // traces (0 to 7) whose quantity the list lacks.
    void SegnalaProblemiCaricamento(bool setUpCompleto, const std::vector<ModOscillo::ProblemaGrandezza>& problemi,
                                    const std::vector<int>& tracceSenzaNome);
    QString Messaggio(int n) const;
    int32_t TempoPrimoCampione() const;

    // Marks a handler that reads or writes a log for as long as it runs; a log opened meanwhile is
    // loaded once the outermost one has finished.
    class OperazioneLog;

    bool disegnoInCorso_ = false;
    bool ridisegnoRichiesto_ = false;
    bool fileInCorso_ = false;      // a log is read or written (the message loop runs inside)
    bool letturaInCorso_ = false;   // a log is read
    bool rileggi_ = false;          // the read under way must start again: a quantity changed
    int operazioniLog_ = 0;
    bool aperturaInAttesa_ = false;
    bool avvisoSetUpMostrato_ = false;
    QString fileDaAprire_;
    platform::Timer* attesaRichiesta_ = nullptr;
    int attesaTrascorsa_ms_ = 0;
    int larghezzaBarra_ = -1;
    QImage occhio_;
};
