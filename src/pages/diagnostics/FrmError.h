// The error page (page 7): the methods and controls the main window uses.
#pragma once
#include <QWidget>

class QLabel;
class QTableWidget;

class FrmError : public QWidget {
    Q_OBJECT
public:
    explicit FrmError(QWidget* parent = nullptr);

    QTableWidget* GrdErr = nullptr;   // the error rows
    QTableWidget* GrdFrz = nullptr;   // the freeze frame

    void CaricaLingua();
    // The diagnosis check box and the freeze-frame button's caption.
    void AggiornaAbilitazioni();
    // Present and stored state of each error row from block 4.
    void VisualizzaErrori();
    // Asks for the freeze frame every six seconds and redraws it when block 10 changed.
    void AggiornaVisualizzazioniFreeze();

private:
    QLabel* titolo_ = nullptr;
    double ultimaRichiesta_usec_ = -1e300;
};
