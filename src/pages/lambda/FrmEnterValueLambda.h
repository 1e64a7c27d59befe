// The small modal dialog that asks for one operation and one value for the selected emulation-map cells.
#pragma once
#include "ui/StepKeys.h"
#include <QDialog>
#include <cstdint>

class QLineEdit;
class QPushButton;
class QRadioButton;

// The dialog's result, read by the lambda page after it closes: the operation (0 cancelled, 1 add,
// 2 per cent, 3 set) and the value (0 whenever the operation is 0).
inline int32_t OperazioneSceltaLambda = 0;
inline double ValoreSceltoLambda = 0;

class FrmEnterValueLambda : public QDialog {
    Q_OBJECT
public:
    explicit FrmEnterValueLambda(QWidget* parent = nullptr);

    QLineEdit* TxtValue = nullptr;
    QPushButton* CmdRet = nullptr;
    QRadioButton* OptTipoOper[3] = {nullptr, nullptr, nullptr};

    // Handlers, public so that the tests can drive them as the events would.
    void TxtValue_KeyUp(int keyCode);
    void CmdRet_Click();
    void Form_KeyUp(int keyCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool VerificaValore();
    int OpzioneScelta() const;
    void Disponi();
    bool chiusoDalProgramma_ = false;
    // Keys act when really let go, and only keys pressed while the dialog was open.
    ui::KeyReleaseGate rilasci_;
};
