// The lambda page (page 4): the methods and controls the main window uses.
#pragma once
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QLabel;

class FrmConfLambda : public QWidget {
    Q_OBJECT
public:
    explicit FrmConfLambda(QWidget* parent = nullptr);

    QComboBox* CmbSondaSel = nullptr;
    uint8_t InAggiornamento = 0;

    void CaricaLingua();
    // Redraws the page from blocks 3, 2 and 11.
    void AggiornaSelezioni();
    // Moves the working-point marker over the emulation map.
    void AggiornaVisualizzazioni();
    // Fills the page's value lists from the scale file's lines.
    void RiempiCmbSwtch(const QStringList& righe);

private:
    QLabel* titolo_ = nullptr;
};
