// The fuel question asked before resetting the unit to a default configuration: LPG, CNG or cancel.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>

// The answer is left in ModMain::FileDaCaricare: the default LPG or CNG file, or the empty text.
class FrmSelezAlim : public QDialog {
    Q_OBJECT
public:
    explicit FrmSelezAlim(QWidget* parent = nullptr);

    QLabel* LblQuestion = nullptr;
    QPushButton* CmdGpl = nullptr;
    QPushButton* CmdCng = nullptr;
    QPushButton* CmdAnnulla = nullptr;

    void Form_Load();
    void CmdGpl_Click();
    void CmdCng_Click();
    void CmdAnnulla_Click();
};
