// The changeover switch shared by the general page and the switch panel.
#include "pages/dashboard/SwitchControls.h"
#include "pages/dashboard/DashboardPictures.h"
#include "link/ModBlck.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include "ui/ImageBox.h"
#include "ui/Shape.h"
#include <QApplication>
#include <QPalette>

namespace dashboard {

namespace {
constexpr double PeriodoLampeggioIniziale_usec = 200000;
constexpr uint32_t VerdeProgetto = 65280;
}  // namespace

uint32_t ColoreFacciaPulsante() { return geom::number(QApplication::palette().color(QPalette::Button)); }

void Commutatore::Crea(QWidget* parent, FinestraLed finestra, double left, double top) {
    Finestra = finestra;
    ShpLevelS = new Shape(parent, Shape::Rectangle);
    ShpLevelS->setObjectName(QStringLiteral("ShpLevelS"));
    ShpLevelS->setBackStyle(1);
    ShpLevelS->setBackColor(ColoreFacciaPulsante());
    ShpLevelS->setBorderColor(0);

    ImgLogoS = new ImageBox(parent);
    ImgLogoS->setObjectName(QStringLiteral("ImgLogoS"));
    ImgLogoS->setBorderStyle(1);
    ImgLogoS->setAppearance(1);
    ImgLogoS->setPicture(ImmagineCommutatore());
    ImgLogoS->move(geom::px(left), geom::px(top));
    ImgLogoS->setCursor(Qt::PointingHandCursor);
    ShpLevelS->setGeometry(0, 0, ImgLogoS->width() + 7, ImgLogoS->height() + 7);

    for (int i = 0; i < 7; ++i) {
        Shape* led = new Shape(parent, Shape::Circle);
        led->setObjectName(QStringLiteral("ShpLevAct%1").arg(i));
        led->setBackStyle(1);
        led->setBackColor(VerdeProgetto);
        led->setBorderColor(VerdeProgetto);
        ShpLevAct[static_cast<size_t>(i)] = led;
    }
    PiazzaLed();

    QObject::connect(ImgLogoS, &ImageBox::pressed, parent, [this](Qt::MouseButton) { Premi(); });
    QObject::connect(ImgLogoS, &ImageBox::released, parent, [this](Qt::MouseButton) { Rilascia(); });
}

void Commutatore::CaricaImgCommutatore(const QString& path) { ImgLogoS->loadPicture(path); }

void Commutatore::Carica(const QString& pathImmagine) {
    Stato.PeriodoLampeggio_usec = PeriodoLampeggioIniziale_usec;
    CaricaImgCommutatore(pathImmagine);
    // The frame shows 60 twips of margin at the left and top of the picture and 45 at the right and bottom.
    const double w = geom::widthTw(ImgLogoS) + 105, h = geom::heightTw(ImgLogoS) + 105;
    const double top = geom::twips(ImgLogoS->y()) - 60, left = geom::twips(ImgLogoS->x()) - 60;
    geom::place(ShpLevelS, left, top, w, h);
    ShpLevelS->setBackColor(0);
    ImgLogoS->setAppearance(0);
}

void Commutatore::PiazzaLed() {
    const double left = geom::twips(ImgLogoS->x()), top = geom::twips(ImgLogoS->y());
    for (size_t i = 0; i < ShpLevAct.size(); ++i)
        geom::place(ShpLevAct[i], left + OffsetLed[i][0], top + OffsetLed[i][1], LatoLed, LatoLed);
}

void Commutatore::Premi() {
    ImgLogoS->setAppearance(1);
    ShpLevelS->setBackColor(ColoreFacciaPulsante());
    // A block 1 too short to hold the state cannot say the key is on: nothing is posted then.
    if (ModBlck::Blocchi.size() <= static_cast<size_t>(BloccoMisure)) return;
    const auto stato = Elemento(ModBlck::Blocchi[BloccoMisure].Val, el::StatoEcu);
    if (stato && (*stato & BitChiave) != 0) ModMain::PostChange(RicCommutazione, nullptr, nullptr);
}

void Commutatore::Rilascia() {
    ImgLogoS->setAppearance(0);
    ShpLevelS->setBackColor(0);
}

void Commutatore::ColoraLed(const std::array<uint32_t, 7>& colori) {
    for (size_t i = 0; i < ShpLevAct.size(); ++i) {
        ShpLevAct[i]->setBackColor(colori[i]);
        ShpLevAct[i]->setBorderColor(colori[i]);
    }
}

void Commutatore::VisualizzaStatoCommutatore() {
    Stato.Avanza([] { return ModGlobFunct::TempoAttuale_usec(); });
    std::optional<int32_t> led, stato;
    // Without a unit that answers (the link lost or searched, or work without the unit), the LEDs show
    // nothing: every one is black.
    if (ModMain::ValoriLiveAttuali() && ModBlck::Blocchi.size() > static_cast<size_t>(BloccoMisure)) {
        const auto& val = ModBlck::Blocchi[BloccoMisure].Val;
        led = Elemento(val, el::LedCommutatore);
        stato = Elemento(val, el::StatoEcu);
    }
    ColoraLed(ColoriLed(led, stato, Stato.FaseLampeggio, Finestra));
}

}  // namespace dashboard
