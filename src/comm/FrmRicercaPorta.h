// The window shown while the program looks for the unit: the port being tried, a bar that keeps
// moving while the search is alive, a Stop button that ends the search for unconnected work, and
// notes on ports that cannot be used.
#pragma once
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
namespace platform {
class Timer;
}
class Shape;

class FrmRicercaPorta : public QWidget {
    Q_OBJECT
public:
    explicit FrmRicercaPorta(QWidget* parent = nullptr);

    QFrame* FrmReading = nullptr;
    QLabel* LblTitolo = nullptr;
    QLabel* LblReading_n = nullptr;   // the track the bar moves in
    Shape* ShpReading = nullptr;      // the bar
    platform::Timer* Timer1 = nullptr;         // 100 ms: moves the bar while enabled
    QPushButton* CmdStop = nullptr;
    // Under the Stop button: what the search found wrong with a port it tried (held by another
    // program, a unit answering with damaged replies), so that the installer can act on it.
    QLabel* LblNote = nullptr;

    void Form_Load();
    // The Stop button's caption, in the current language (again after a language switch).
    void CaricaLingua();
    void Form_Resize();
    void Timer1_Timer();
    void CmdStop_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
