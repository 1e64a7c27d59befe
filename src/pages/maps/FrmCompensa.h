// The compensation-tables page (page 3): the methods and controls the main window uses.
#pragma once
#include <QWidget>

class QGroupBox;
class QLabel;

class FrmCompensa : public QWidget {
    Q_OBJECT
public:
    explicit FrmCompensa(QWidget* parent = nullptr);

    QGroupBox* FrmGrdPres = nullptr;   // the pressure table's frame, shown when the page is selected

    void CaricaLingua();
    // Grids and enable boxes from blocks 8, 7 and 9.
    void AggiornaTabelledaVettori();
    void VisualizzaPuntoTabella();
    // The three write frames from the grids.
    void AggiornaVettoridaTabelle();

private:
    QLabel* titolo_ = nullptr;
};
