// The language chooser shown at the first start: one option per dictionary language; a click stores it.
#pragma once
#include <QDialog>
#include <QRadioButton>
#include <vector>

class FrmLingua : public QDialog {
    Q_OBJECT
public:
    explicit FrmLingua(QWidget* parent = nullptr);

    // One option per language, in dictionary order, laid out two per row.
    std::vector<QRadioButton*> Option1;

    // Designed place of option 0 and the spacing between options, in twips.
    static constexpr int Option0Left = 360;
    static constexpr int Option0Top = 360;
    static constexpr int OptionWidth = 2760;
    static constexpr int OptionHeight = 495;
    static constexpr int Spazio = 120;
    static constexpr int MargineInferiore = 750;
    static constexpr int LarghezzaFinestra = 2 * Option0Left + 2 * OptionWidth + Spazio;

    void Form_Load();
    // Stores the clicked language as the current one and closes the chooser.
    void Option1_MouseUp(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool chiusuraConsentita_ = false;
};
