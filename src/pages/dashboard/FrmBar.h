// The status bar of live values shown under the editing pages: engine speed, pressures, the first
// injector's times, the two lambda values with their scales, and the temperatures or lambda outputs.
#pragma once
#include "pages/dashboard/DashboardLogic.h"
#include "ui/ImageBox.h"
#include "ui/Shape.h"
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cstdint>

class FrmBar : public QWidget {
    Q_OBJECT
public:
    explicit FrmBar(QWidget* parent = nullptr);

    void VisulizzaBarraVariabili();
    void CaricaLingua();

    // The frame that fills the window (the window's own name is taken by the class).
    QFrame* FrmBarCornice = nullptr;
    QLineEdit *TxtBarRpm = nullptr, *TxtBarPre = nullptr, *TxtBarVac = nullptr, *TxtBarIpt = nullptr,
              *TxtBarIGa = nullptr, *TxtBarLam = nullptr, *TxtBarLam1 = nullptr, *TxtBarlTVa = nullptr,
              *TxtBarlTGa = nullptr, *TxtBarLamOut = nullptr, *TxtBarLamOut1 = nullptr;
    QLabel *LblBarRpm = nullptr, *LblBarPre = nullptr, *LblBarVac = nullptr, *LblBarIpt = nullptr,
           *LblBarIGa = nullptr, *LblBarLam = nullptr, *LblBarLam1 = nullptr, *LblBarlTVa = nullptr,
           *LblBarlTGa = nullptr, *LblBarLamOut = nullptr, *LblBarLamOut1 = nullptr;
    ImageBox *ImgLanda1 = nullptr, *ImgLanda2 = nullptr;
    Shape *shpLambda1 = nullptr, *shpLambda2 = nullptr;

    // Designed height of the window, twips (the main window docks it with this height).
    static constexpr int AltezzaProgetto = 1425;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void Form_Resize();
    void AdattaDidascalie();
    void MuoviCursoreLambda(int32_t v, ImageBox* I, Shape* S, int32_t m, int32_t M);
    std::array<QLineEdit*, dashboard::NumBoxBarra> Box() const;
    std::array<QLabel*, dashboard::NumBoxBarra> Label() const;
};
