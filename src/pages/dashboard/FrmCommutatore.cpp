// The changeover-switch panel: loading and the key handler; the switch itself is shared with the general page.
#include "pages/dashboard/FrmCommutatore.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include <QKeyEvent>

// Wraps one Interruttore in a frameless window and passes picture changes and state refreshes
// straight to it; key releases go to ModMain. Crea must run before Form_Load, which hands the
// created switch the path of lng/switch.bmp under CartellaRadice. No switch state is kept here.
FrmCommutatore::FrmCommutatore(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCommutatore"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(geom::px(LarghezzaProgetto), geom::px(AltezzaProgetto));
    Interruttore.Crea(this, dashboard::FinestraLed::Commutatore, 60, 60);
    Form_Load();
}

void FrmCommutatore::Form_Load() { Interruttore.Carica(ModMain::CartellaRadice + QStringLiteral("/lng/switch.bmp")); }

void FrmCommutatore::CaricaImgCommutatore(const QString& PathImg) { Interruttore.CaricaImgCommutatore(PathImg); }

void FrmCommutatore::VisualizzaStatoCommutatore() { Interruttore.VisualizzaStatoCommutatore(); }

void FrmCommutatore::keyReleaseEvent(QKeyEvent* e) { ModMain::GestisciTasto(static_cast<int16_t>(e->key())); }
