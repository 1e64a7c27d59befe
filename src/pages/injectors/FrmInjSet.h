// The injector page (page 9): the methods and controls the main window uses.
#pragma once
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;

class FrmInjSet : public QWidget {
    Q_OBJECT
public:
    explicit FrmInjSet(QWidget* parent = nullptr);

    // Controls the main window makes visible when it selects the page.
    QGroupBox* FrmCmbMinOn = nullptr;
    QGroupBox* FrmAbilita = nullptr;
    QGroupBox* FrmTipoInj = nullptr;
    std::array<QComboBox*, 8> CmbSelect{};
    std::array<QLabel*, 8> LblTimeCor{};
    std::array<QScrollBar*, 8> HScrTime{};
    std::array<QPushButton*, 8> CmdDefaultTime{};
    QLabel* LblEnricht = nullptr;

    uint8_t InAggiornamento = 0;

    void CaricaLingua();
    // Redraws the per-injector controls, and every other setting too when `Tutte` is true.
    void AggiornaSelezioni(bool Tutte);
    void AggiornaTempiInj();
    // Asks for a fresh block 3 at most every two seconds, never while working unconnected.
    void RichiediAggiornamentoBlocco3();
    // Fills the page's value lists from the scale file's lines.
    void RiempiCmbSwtch(const QStringList& righe);

private:
    QLabel* titolo_ = nullptr;
    double ultimaRichiesta_usec_ = -1e300;
};
