// The petrol-contribution parameter page (page 2): the methods and controls the main window uses.
#pragma once
#include <QWidget>
#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QRadioButton;

class FrmParam : public QWidget {
    Q_OBJECT
public:
    explicit FrmParam(QWidget* parent = nullptr);

    // Controls the main window makes visible when it selects the page.
    std::array<QRadioButton*, 3> optionHigh{};
    QLabel* lblValoreContr = nullptr;
    QComboBox* cmbValoreContr = nullptr;

    uint8_t InAggiornamento = 0;

    void CaricaLingua();
    void AggiornaSelezioni();

private:
    QLabel* titolo_ = nullptr;
};
