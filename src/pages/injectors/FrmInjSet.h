// The injector page (page 9): per-injector live times, modes and offsets, and the installation's
// injector type, minimum time, services, temperature sensor and deceleration hysteresis.
#pragma once
#include "ui/PanelChord.h"
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class Shape;

class FrmInjSet : public QWidget {
    Q_OBJECT
public:
    explicit FrmInjSet(QWidget* parent = nullptr);

    // The injector table: headers, then one member per injector (index = injector - 1).
    QLabel* LblInjNum = nullptr;
    QLabel* LblTime = nullptr;
    QLabel* LblTimePet = nullptr;
    QLabel* LblEnricht = nullptr;
    QLabel* LblInjSet = nullptr;
    std::array<QLabel*, 8> LblInj{};
    std::array<QLabel*, 8> LblTimeGas{};
    std::array<QLabel*, 8> LblTimeBenz{};
    std::array<QLabel*, 8> LblTimeCor{};
    std::array<QScrollBar*, 8> HScrTime{};
    std::array<QPushButton*, 8> CmdDefaultTime{};
    std::array<QComboBox*, 8> CmbSelect{};
    std::array<QLabel*, 8> LblStatoInj{};

    // The groups below the table.
    QGroupBox* FrmTipoInj = nullptr;
    QComboBox* CmbTipoInj = nullptr;
    QGroupBox* FrmCmbMinOn = nullptr;
    QComboBox* CmbMinOn = nullptr;
    QGroupBox* FrmAbilita = nullptr;
    QLabel* LblTipoSensTemp = nullptr;
    QComboBox* CmbTipoSensTemp = nullptr;
    QLabel* LblServizi = nullptr;
    QComboBox* CmbServizi = nullptr;
    QLabel* LblHysteresis = nullptr;
    QComboBox* CmbSwtchIsteresi = nullptr;
    Shape* Contorno = nullptr;

    // The hidden service panels.
    QGroupBox* FrmPilotaggioInj = nullptr;
    QLabel* LblMinTimePPG = nullptr;
    QLabel* LblPwmOff = nullptr;
    QLabel* LblPwmOn = nullptr;
    QLineEdit* TxtMinTimePPG = nullptr;
    QLineEdit* TxtPwmOff = nullptr;
    QLineEdit* TxtPwmOn = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QCheckBox*, 8> Check2{};
    std::array<QCheckBox*, 7> Check3{};

    // Set while a refresh (or the mode handler) sets the controls: the handlers then do nothing.
    uint8_t InAggiornamento = 0;
    // What the refresh last put into each mode list and offset bar (-1 until the first refresh).
    std::array<int32_t, 8> ModoVisualizzato{};
    std::array<int32_t, 8> OffsetVisualizzato{};
    // No re-read of block 3 is posted before this time (microseconds on the program's clock).
    double ProssimaRichiestaBlocco3_usec = 0;
    // The three mode texts from the dictionary.
    std::array<QString, 3> TestiModoIniettore;

    void CaricaLingua();
    // Redraws the per-injector controls and the check boxes, and every other setting too when `Tutte` is true.
    void AggiornaSelezioni(bool Tutte);
    void AggiornaTempiInj();
    // Asks for a fresh block 3 at most every two seconds, never while working unconnected.
    void RichiediAggiornamentoBlocco3();
    // Fills the hysteresis, temperature-sensor and services lists from the scale file's lines.
    void RiempiCmbSwtch(const QStringList& righe);
    void MostraParametriInj(bool Visibili);

    // Handlers of the installer's choices (connected to the controls; public for tests).
    void CmbSelect_Click(int i);
    void CmbTipoInj_Click();
    void CmbMinOn_Click();
    void CmbSwtchIsteresi_Click();
    void CmbServizi_Click();
    void CmbTipoSensTemp_Click();
    void HScrTime_Change(int i);
    void CmdDefaultTime_Click(int i);
    void Check2_Click(int i);
    void Check3_Click(int i);
    // A key let go on the page: the model's key code and modifier mask (1 Shift, 2 Ctrl, 4 Alt).
    void Form_KeyUp(int keyCode, int shift);
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // What puts the page back on the unit's values where a change is not stored.
    std::function<void()> ripristino();
    void postaModifiche3(int32_t valore, int32_t indice, int32_t maschera);
    // A key let go on the page or on one of its controls: the chord's panels, once per real release.
    void TastoRilasciato(const QKeyEvent& e);

    // The chord acts when its key is really let go, once, and only for a press seen on this page.
    ui::PageKeys rilasci_;
};
