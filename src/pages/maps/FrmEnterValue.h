// The map editor's value dialog: one whole number and the operation to apply with it (add, percent, set).
#pragma once
#include "ui/StepKeys.h"
#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;

class FrmEnterValue : public QDialog {
    Q_OBJECT
public:
    explicit FrmEnterValue(QWidget* parent = nullptr);

    QLineEdit* TxtValue = nullptr;
    QPushButton* CmdRet = nullptr;
    std::array<QRadioButton*, 3> OptTipoOper{};

    // The confirm button's steps: when the number is acceptable, sets the result and closes.
    void CmdRet_Click();
    // Enter released in the text box.
    void TxtValue_KeyUp(int keyCode);
    // Esc, or the window's own close command: nothing to do.
    void reject() override;

private:
    bool VerificaValore();
    int OpzioneScelta() const;
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

    // Keys act when really let go, and only keys pressed while the dialog was open: a held Enter
    // confirms once, and the Enter that opened the dialog cannot confirm it.
    ui::KeyReleaseGate rilasci_;
};
