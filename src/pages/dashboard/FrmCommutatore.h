// The changeover-switch panel shown beside the editing pages: the switch picture with its seven LEDs;
// pressing it with the key on asks the unit to change fuel.
#pragma once
#include "pages/dashboard/SwitchControls.h"
#include "ui/ImageBox.h"
#include "ui/Shape.h"
#include <QWidget>

class FrmCommutatore : public QWidget {
    Q_OBJECT
public:
    explicit FrmCommutatore(QWidget* parent = nullptr);

    void CaricaImgCommutatore(const QString& PathImg);
    void VisualizzaStatoCommutatore();

    // The switch with this window's own blink state.
    dashboard::Commutatore Interruttore;
    ImageBox*& ImgLogoS = Interruttore.ImgLogoS;
    Shape*& ShpLevelS = Interruttore.ShpLevelS;
    std::array<Shape*, 7>& ShpLevAct = Interruttore.ShpLevAct;

    // The panel's client area, twips.
    static constexpr int LarghezzaProgetto = 1320, AltezzaProgetto = 1260;

protected:
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void Form_Load();
};
