// The petrol-contribution parameter page (page 2): the high- and low-rpm strategies and their numbers,
// kept in bytes 10 to 15 of the map parameters and written with the map.
#pragma once
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class Shape;
namespace injectors {
struct SceltaFinestra;
}
namespace WriteNotices {
enum class Text : int;
}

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
    // What puts the page back on the unit's values where a change is not stored.
    std::function<void()> ripristino();
    void scriviByte(int indice, uint8_t valore);
    // One end of the rpm window chosen in `lista` (its byte `byte`): written as the window rule `s` says,
    // or refused with `perche` and the other end's value (byte `altroByte`).
    void finestra(QComboBox* lista, int byte, const injectors::SceltaFinestra& s, WriteNotices::Text perche,
                  int altroByte);
};
