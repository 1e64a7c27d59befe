// The data-logger page (page 12): the methods and controls the main window uses.
#pragma once
#include <QWidget>
#include <array>

class QLabel;
class QRadioButton;

class FrmLogger : public QWidget {
    Q_OBJECT
public:
    explicit FrmLogger(QWidget* parent = nullptr);

    // Run (0) and Stop (1) of the recording.
    std::array<QRadioButton*, 2> OptRun{};

    void CaricaLingua();
    // Loads and draws the log file named in FileLogger.
    void ApriFileLogger();
    // Draws the newest recorded frame (called by the decoder while this page is in view).
    void DrawLineeRunMode();
    void OptRun_Click(int index);

private:
    QLabel* titolo_ = nullptr;
};
