// The installation-configuration page (page 1): the methods and controls the main window uses.
#pragma once
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QLabel;

class FrmConfig : public QWidget {
    Q_OBJECT
public:
    explicit FrmConfig(QWidget* parent = nullptr);

    // Controls the main window shows or enables when it selects the page.
    QLabel* LblTempoSeqInj = nullptr;
    QComboBox* CmbTempoSeqInj = nullptr;
    QComboBox* CmbTipoSensMap = nullptr;
    QLabel* LblDissuasore = nullptr;
    QComboBox* CmbDissuasore = nullptr;

    // 1 while the page redraws its controls from the block table (their handlers then do nothing).
    uint8_t InAggiornamento = 0;

    void CaricaLingua();
    void AggiornaSelezioni();
    void SelezionaSensoreLivello();
    void CaricaSoglieLivello();
    void CaricaLivelliAttuale();
    // Fills the page's value lists from the scale file's lines.
    void RiempiCmbSwtch(const QStringList& righe);
    void CaricaComboSensori();

private:
    QLabel* titolo_ = nullptr;
};
