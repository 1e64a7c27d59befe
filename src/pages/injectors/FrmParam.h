// The petrol-contribution parameter page (page 2): the high- and low-rpm strategies and their numbers,
// kept in bytes 10 to 15 of the map parameters and written with the map.
#pragma once
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class Shape;

class FrmParam : public QWidget {
    Q_OBJECT
public:
    explicit FrmParam(QWidget* parent = nullptr);

    Shape* Contorno = nullptr;
    QGroupBox* FrmAltiRPM = nullptr;
    std::array<QRadioButton*, 3> optionHigh{};
    QLabel* lblGiriDaA = nullptr;
    QLabel* lblGiriDa = nullptr;
    QComboBox* cmbGiriDa = nullptr;
    QLabel* lblGiriA = nullptr;
    QComboBox* cmbGiriA = nullptr;
    QLabel* lblTempoInjBen = nullptr;
    QComboBox* cmbTempoInjBen = nullptr;
    QLabel* lblValoreContr = nullptr;
    QComboBox* cmbValoreContr = nullptr;
    QGroupBox* FrmBassiRPM = nullptr;
    std::array<QRadioButton*, 3> optionLow{};
    QLabel* lblGiriMinimo = nullptr;
    QComboBox* cmbGiriMinimo = nullptr;

    // Set while the refresh sets the controls: the handlers then do nothing.
    uint8_t InAggiornamento = 0;

    void CaricaLingua();
    // Redraws every option and list from the map parameters.
    void AggiornaSelezioni();
    // Fills the five lists from the scale file's lines.
    void RiempiCmbSwtch(const QStringList& righe);

    // Handlers of the installer's choices (connected to the controls; public for tests).
    void optionHigh_Click();
    void optionLow_Click();
    void cmbGiriMinimo_Click();
    void cmbGiriDa_Click();
    void cmbGiriA_Click();
    void cmbTempoInjBen_Click();
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool bloccato() const;
    void scriviByte(int indice, uint8_t valore);
};
