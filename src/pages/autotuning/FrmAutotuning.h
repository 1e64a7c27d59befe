// The autotuning page (page 5): the methods and controls the main window uses.
#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

class FrmAutotuning : public QWidget {
    Q_OBJECT
public:
    explicit FrmAutotuning(QWidget* parent = nullptr);

    QPushButton* CmdCalStart = nullptr;

    // Texts from "[Frm_AutoTuning]", entries +3 to +18.
    void CaricaLingua();
    // Starts a run (not while working unconnected): the main window's next tick takes it over; the
    // tab strip and the switch panel stay disabled until the run ends.
    void CmdCalStart_Click();

private:
    QLabel* titolo_ = nullptr;
};
