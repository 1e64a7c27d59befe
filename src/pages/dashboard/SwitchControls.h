// The changeover switch as both dashboard windows carry it: the picture with its frame and seven LEDs,
// the window's own blink state, loading, the pressed look, the changeover request and the LED paint.
#pragma once
#include "pages/dashboard/DashboardLogic.h"
#include <QString>
#include <array>

class ImageBox;
class Shape;
class QWidget;

namespace dashboard {

struct Commutatore {
    ImageBox* ImgLogoS = nullptr;
    Shape* ShpLevelS = nullptr;
    std::array<Shape*, 7> ShpLevAct{};
    Lampeggio Stato;
    FinestraLed Finestra = FinestraLed::Commutatore;

    // Creates the frame, the picture (with the built-in switch picture) and the LEDs in `parent`,
    // back to front, the picture at (left, top) twips and the LEDs at their offsets on it.
    void Crea(QWidget* parent, FinestraLed finestra, double left, double top);
    // Loads a picture file into the picture; a missing or unreadable file changes nothing.
    void CaricaImgCommutatore(const QString& path);
    // The loading steps shared by both windows: blink period, picture file, frame fitted round the
    // picture, black frame and flat picture.
    void Carica(const QString& pathImmagine);
    // Places the LEDs at their offsets from the picture's top-left corner.
    void PiazzaLed();
    // Pressed look; with the key on, posts the changeover request.
    void Premi();
    // Resting look.
    void Rilascia();
    // Advances the blink phase when due and repaints the seven LEDs from the block table.
    void VisualizzaStatoCommutatore();
    // Paints the LEDs in the given colours, each in one colour (outline = interior).
    void ColoraLed(const std::array<uint32_t, 7>& colori);
};

// The system's button-face colour as a colour number.
uint32_t ColoreFacciaPulsante();

}  // namespace dashboard
