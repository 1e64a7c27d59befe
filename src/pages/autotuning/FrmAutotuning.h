// The autotuning page (page 5): starts, cancels and confirms the calibration run, lets the installer
// choose the injector type, and shows what the run does: the phase, its message, the sampled petrol
// and gas times, the gas correction, a lamp that blinks while the run waits, and the result slider
// with its three bands. It holds no calibration logic: the run drives it through these members.
#pragma once
#include <QLabel>
#include <QString>
#include "platform/Timer.h"
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QGroupBox;
class QPushButton;
class QSlider;
class Shape;

// The step label: a change of its caption flashes it and beeps (the label's Change event).
class EtichettaPasso : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setText(const QString& testo);
signals:
    void Change();
};

class FrmAutotuning : public QWidget {
    Q_OBJECT
public:
    explicit FrmAutotuning(QWidget* parent = nullptr);

    // ---- Controls
    Shape* Contorno = nullptr;
    QGroupBox* FrmCalStatus = nullptr;
    EtichettaPasso* LblCalStep = nullptr;
    QLabel* LblCalMsg = nullptr;
    Shape* ShpLampa = nullptr;
    QPushButton* CmdCalStart = nullptr;
    QPushButton* CmdCalCancel = nullptr;
    QPushButton* CmdCalOk = nullptr;
    std::vector<QPushButton*> CmdJet;   // one per injector type; element 0 exists from the start

    QGroupBox* FrmStatoTara = nullptr;
    QLabel* LblTaraTbenz = nullptr;
    QWidget* PctTaraTbenz = nullptr;
    Shape* ShpTaraTbenz = nullptr;
    QLabel* LblTaraTbenzVal = nullptr;
    QLabel* LblTaraTGas = nullptr;
    QWidget* PctTaraTGas = nullptr;
    Shape* ShpTaraTGas = nullptr;
    QLabel* LblTaraTgasVal = nullptr;
    QLabel* LblTaraCorr = nullptr;
    QWidget* PctTaraCorr = nullptr;
    QLabel* LblTaraCorrVal = nullptr;

    QGroupBox* FrmINJMeas = nullptr;
    QSlider* SliIndicator = nullptr;
    QLabel* lblToobig = nullptr;
    QLabel* lblCorrect = nullptr;
    QLabel* lblToosmall = nullptr;

    platform::Timer* TmrLampeggio = nullptr;   // 100 ms, blinks the band the slider stands in
    platform::Timer* TimerFlash = nullptr;     // 50 ms, fades the step label back to white

    // ---- Texts the run reads
    QString Str_InizioTaratura, Str_StopTaratura, Str_VeicoloSpento, Str_TempBassaTaratura, Str_SelInj;

    // Sounds the step beep (frequency Hz, duration ms); tests count it.
    std::function<void(int, int)> Beep;

    // ---- Public methods
    void Resizethebar();
    void VisualizzaTempiCampionamentoBenzina(int32_t LocTBenz, bool Attivo);
    void VisualizzaTempiCampionamentoGas(int32_t LocTBenz, bool Attivo);
    void LampeggioInTaratura(bool Spento);
    void CaricaSceltaTipoIniettori();
    void CaricaLingua();
    // When the settings runs that did not finish left behind are offered: after a connection (every
    // file: those that may be this unit's offered, another unit's named) or at Start (only those that
    // may be this unit's: another unit's do not keep this one from being calibrated).
    enum class Occasione { Collegamento, Avvio };
    // What the offers left of the settings that may be this unit's: none were waiting, left for later,
    // one to be dealt with now (the main window's tick does it), or all forgotten.
    enum class Offerta { Nessuna, Rinviata, Richiesta, Dimenticata };
    // Each file as a recovery offer (Yes now, No not now, Forget... once confirmed). Settings of this
    // unit, or of one it cannot be told from (the box names both), are offered back; for a file that
    // cannot be read, the unit is offered to be taken out of calibration mode; another unit's settings
    // are named, to be kept for it or forgotten. Left for later or forgotten at Start, the page says
    // what is left: why nothing started and what to do, or the start prompt.
    Offerta OffriTaraturaSospesa(Occasione occasione);
    // Once Start found settings waiting, the page follows what is left of them for the unit connected
    // (after a write-back, a file forgotten, another unit connected): why no calibration starts, or,
    // none left, the start prompt.
    void MostraCosaResta();

    // ---- Event handlers
    void CmdCalStart_Click();
    void CmdCalCancel_Click();
    void CmdCalOk_Click();
    void CmdJet_Click(int index);
    void LblCalStep_Change();
    void TimerFlash_Timer();
    void TmrLampeggio_Timer();
    void Form_Resize();

    // The colours in force (for tests and the refresh): the step label's background and the bands'.
    uint32_t SfondoPasso() const { return sfondoPasso_; }
    uint32_t ColoreFascia(const QLabel* fascia) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void ImpostaSfondoPasso(uint32_t colore);
    void ImpostaColoreFascia(QLabel* fascia, uint32_t colore);
    void VisualizzaBarra(QWidget* pct, Shape* barra, QLabel* valore, int32_t us, uint32_t colore);
    void DisponiPulsantiIniettori();

    uint32_t sfondoPasso_ = 0xFFFFFF;
    bool motivoInVista_ = false;   // the message says why Start started nothing
    double ProssimoLampeggio_usec = 0;
    bool faseLampeggio_ = false;
};
